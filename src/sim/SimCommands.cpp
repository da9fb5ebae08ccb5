// What the simulated receiver does with the packets it receives: requests
// are answered at once, set commands change the settings that later
// reports show, resets restart parts of the model. Each request the
// receiver knows is one row of a table keyed as the route table keys
// reports: id, sub-code (0x8E) or class (0x3F), and the second-level code
// (8E-AF, 0x3F). A packet whose key has no row, or whose length or
// contents its handler refuses, is ignored.
#include <cmath>

#include "sim/SimReceiver.h"
#include "zelk/Codec.h"
#include "zelk/PortChannel.h"
#include "zelk/Routes.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

bool ValidMode(uint8_t m) { return m == 0 || m == 1 || m == 3 || m == 4 || m == 7; }

// A single from the wire replaces `field` only when it is a number in range.
void SetSingle(float& field, float v, double lo, double hi)
{
    if (std::isfinite(v) && v >= lo && v <= hi)
        field = v;
}

// Whether a request's row applies: every part of the key that is set
// matches the packet (the sub-code is the first payload byte, the code the second).
bool Matches(const RouteKey& key, int id, const uint8_t* p, int n)
{
    return key.id == id && (key.sub < 0 || (n >= 1 && p[0] == key.sub)) &&
           (key.code < 0 || (n >= 2 && p[1] == key.code));
}
} // namespace

template <void (SimReceiver::*Send)()>
bool SimReceiver::bareRequest(const uint8_t*, int n)
{
    if (n != 0)
        return false;
    (this->*Send)();
    return true;
}

SimReceiver::Handler SimReceiver::handlerFor(int id, const uint8_t* p, int n)
{
    struct Request {
        RouteKey key;
        Handler handle;
    };
    using R = SimReceiver;
    static const Request kRequests[] = {
        // resets and position (this file)
        {{0x1E}, R::Member<&R::resetCommand>},
        {{0x25}, R::Member<&R::hotReset>},
        {{0x32}, R::Member<&R::positionCommand>},
        {{0x34}, R::Member<&R::singleSatCommand>},
        // settings: a request of the report, or a set command (this file)
        {{0x24}, R::Member<&R::bareRequest<&R::sendSatelliteSelection>>},
        {{0x27}, R::Member<&R::bareRequest<&R::sendSignalLevels>>},
        {{0x35}, R::Member<&R::ioOptionsCommand>},
        {{0xBB}, R::Member<&R::receiverConfigCommand>},
        {{0xBC}, R::Member<&R::portConfigCommand>},
        {{0x8E, 0x15}, R::Member<&R::datumCommand>},
        {{0x8E, 0x26}, R::Member<&R::saveCommand>},
        {{0x8E, 0x4A}, R::Member<&R::ppsOutputCommand>},
        {{0x8E, 0x4E}, R::Member<&R::byteSettingCommand>},
        {{0x8E, 0xA2}, R::Member<&R::byteSettingCommand>},
        {{0x8E, 0xA5}, R::Member<&R::packetMasksCommand>},
        {{0x8E, 0xA9}, R::Member<&R::surveyCommand>},
        {{0x8E, 0xA6}, R::Member<&R::storedPositionCommand>},
        {{0x8E, 0xAB}, R::Member<&R::timingRequest>},
        {{0x8E, 0xAC}, R::Member<&R::timingRequest>},
        // disciplining (this file)
        {{0x8E, 0xA8}, R::Member<&R::discParamsCommand>},
        {{0x8E, 0xA0}, R::Member<&R::dacCommand>},
        {{0x8E, 0xA3}, R::Member<&R::discCommand>},
        // product information, satellite selection (SimInfoCommands.cpp)
        {{0x1F}, R::Member<&R::versionRequest>},
        {{0x8E, 0x41}, R::Member<&R::productRequest>},
        {{0x8E, 0x42}, R::Member<&R::productRequest>},
        {{0x39}, R::Member<&R::svCommand>},
        // information requests (SimInfoReports.cpp)
        {{0x38}, R::Member<&R::systemDataRequest>},
        {{0x3A}, R::Member<&R::rawMeasurementRequest>},
        {{0x3C}, R::Member<&R::trackingStatusRequest>},
        {{0x3F, 0x01, 0x09}, R::Member<&R::ppsDiagRequest>},
        {{0x8E, 0xAF, 0x00}, R::Member<&R::diagStatusCommand>},
        // the RF front end (SimFrontEnd)
        {{0x3F, 0x01, 0x19}, R::Member<&R::frontEndCommand>},
        {{0x3F, 0x01, 0x1D}, R::Member<&R::frontEndCommand>},
        // the engineering channel (SimDiagnostics.cpp)
        {{0x3F, 0x01, 0x02}, R::Member<&R::memoryAccess>},
        {{0x3F, 0x01, 0x03}, R::Member<&R::firmwareRequest>},
        {{0x3F, 0x01, 0x12}, R::Member<&R::serialEcho>},
        {{0x3F, 0x01, 0x14}, R::Member<&R::antennaFeedCommand>},
        {{0x3F, 0x01, 0x17}, R::Member<&R::forceTrackingCommand>},
        {{0x3F, 0x01, 0x1A}, R::Member<&R::diagFlagCommand>},
        {{0x3F, 0x01, 0x1B}, R::Member<&R::bitDensityRequest>},
        {{0x8E, 0xAF, 0x64}, R::Member<&R::fpgaUpload>},
        {{0x8E, 0xAF, 0x69}, R::Member<&R::diagFlagCommand>},
        {{0x8E, 0xAF, 0x6B}, R::Member<&R::diagFlagCommand>},
        {{0xC0}, R::Member<&R::diagC0Command>},
    };
    for (const Request& r : kRequests)
        if (Matches(r.key, id, p, n))
            return r.handle;
    return nullptr;
}

void SimReceiver::receive(const uint8_t* bytes, size_t n)
{
    if (!bytes)
        return;
    m_customer->receive(bytes, n);
    while (n > 0) {
        const uint32_t chunk = n > 0x7FFFFFFFu ? 0x7FFFFFFFu : uint32_t(n);
        FeedBytes(*m_rx, bytes, chunk, [this](PortChannel& ch) {
            // A port switched to the customer protocol alone hears no ZELK.
            if (m_customer->zelkIn())
                handlePacket(ch.packetId & 0xFF, ch.packetBuffer, ch.packetLength);
        });
        bytes += chunk;
        n -= chunk;
    }
}

void SimReceiver::handlePacket(int id, const uint8_t* p, int n)
{
    // A receiver in the middle of a reset hears nothing.
    if (m_status.pauseSeconds > 0) {
        ++m_ignored;
        return;
    }
    if (m_aiding && m_aiding->handle(id, p, n)) {
        ++m_handled;
        return;
    }
    const Handler handle = handlerFor(id, p, n);
    if (handle && handle(*this, p, n)) {
        ++m_handled;
        updateDerived();
    } else {
        ++m_ignored;
    }
}

bool SimReceiver::frontEndCommand(const uint8_t* p, int n)
{
    return m_frontEnd.command(p, n, [this](const uint8_t* packet, int length) { send(packet, length); });
}

bool SimReceiver::resetCommand(const uint8_t* p, int n)
{
    if (n != 1)
        return false;
    switch (p[0]) {
    case 0x0E: reset(Reset::Warm); return true;
    case 0x4B: reset(Reset::Cold); return true;
    case 0x46: reset(Reset::Factory); return true;
    default: return false;
    }
}

bool SimReceiver::hotReset(const uint8_t*, int n)
{
    if (n != 0)
        return false;
    reset(Reset::Hot);
    return true;
}

bool SimReceiver::positionCommand(const uint8_t* p, int n)
{
    double lat, lon, alt;
    if (n == 24) {
        lat = GetDouble(p), lon = GetDouble(p + 8), alt = GetDouble(p + 16);
    } else if (n == 12) {
        lat = GetSingle(p), lon = GetSingle(p + 4), alt = GetSingle(p + 8);
    } else {
        return false;
    }
    // A position that is no place on earth is refused.
    if (!(std::abs(lat) <= kPi / 2) || !(std::abs(lon) <= 2 * kPi) || !(std::abs(alt) <= 100000))
        return false;
    if (lon > kPi)
        lon -= 2 * kPi;
    setPosition(lat, lon, alt);
    m_status.positionKnown = true;
    m_status.surveyActive = false;
    // More than 100 m from where the antenna is: the receiver doubts it.
    const double dn = (lat - m_trueLat) * 6371000.0;
    const double de = (lon - m_trueLon) * 6371000.0 * std::cos(m_trueLat);
    m_status.positionQuestionable = std::sqrt(dn * dn + de * de + (alt - m_trueAlt) * (alt - m_trueAlt)) > 100;
    return true;
}

bool SimReceiver::singleSatCommand(const uint8_t* p, int n)
{
    if (n != 1 || p[0] > 32)
        return false;
    m_settings.singleSatPrn = p[0];
    return true;
}

bool SimReceiver::ioOptionsCommand(const uint8_t* p, int n)
{
    if (n == 0)
        sendIoOptions();
    else if (n == 4)
        for (int i = 0; i < 4; ++i)
            m_settings.io[i] = p[i];
    else
        return false;
    return true;
}

bool SimReceiver::receiverConfigCommand(const uint8_t* p, int n)
{
    if (n == 1 && p[0] == 0x00) {
        sendReceiverConfig();
        return true;
    }
    if (n != 40 || p[0] != 0x00)
        return false;
    // Out-of-range codes (0xFF among them) leave their field as it was.
    SimReceiverConfig& c = m_settings.config;
    if (ValidMode(p[1]))
        c.mode = p[1];
    if (p[3] >= 1 && p[3] <= 5)
        c.dynamics = p[3];
    if (p[22] <= 2)
        c.foliage = p[22];
    SetSingle(c.elevationMask, GetSingle(p + 5), 0, kPi / 2);
    SetSingle(c.signalMask, GetSingle(p + 9), 0, 100);
    SetSingle(c.dopMask, GetSingle(p + 13), 0, 1000);
    SetSingle(c.dopSwitch, GetSingle(p + 17), 0, 1000);
    return true;
}

bool SimReceiver::portConfigCommand(const uint8_t* p, int n)
{
    if (n == 1 && p[0] == 0xFF)
        sendPortConfig();
    else if (n == 10)
        for (int i = 0; i < 10; ++i)
            m_settings.portConfig[i] = p[i];
    else
        return false;
    return true;
}

bool SimReceiver::datumCommand(const uint8_t* p, int n)
{
    if (n == 1)
        sendDatum();
    else if (n == 3)
        m_settings.datum = GetU16(p + 1);
    else
        return false;
    return true;
}

bool SimReceiver::saveCommand(const uint8_t*, int n)
{
    if (n != 1)
        return false;
    m_saved = true;
    return true;
}

bool SimReceiver::ppsOutputCommand(const uint8_t* p, int n)
{
    SimPpsOutput& pps = m_settings.pps;
    if (n == 1) {
        sendPpsOutput();
    } else if (n == 16) {
        pps.enable = p[1] ? 1 : 0;
        pps.edge = p[3] ? 1 : 0;
        const double offset = GetDouble(p + 4);
        if (std::isfinite(offset) && std::abs(offset) < 1.0)
            pps.offset = offset;
        const float tail = GetSingle(p + 12);
        if (std::isfinite(tail))
            pps.tail = tail;
    } else {
        return false;
    }
    return true;
}

// 8E-4E PPS qualifier and 8E-A2 UTC/GPS timing: one byte each, reported in 8F of the same sub-code.
bool SimReceiver::byteSettingCommand(const uint8_t* p, int n)
{
    uint8_t& value = p[0] == 0x4E ? m_settings.ppsQualifier : m_settings.timing;
    if (n == 1)
        sendByte8F(p[0], value);
    else if (n == 2)
        value = p[1];
    else
        return false;
    return true;
}

bool SimReceiver::packetMasksCommand(const uint8_t* p, int n)
{
    if (n == 1) {
        sendPacketMasks();
    } else if (n == 5) {
        m_settings.mask0 = GetU16(p + 1);
        m_settings.mask1 = GetU16(p + 3);
    } else {
        return false;
    }
    return true;
}

bool SimReceiver::surveyCommand(const uint8_t* p, int n)
{
    SimSettings& st = m_settings;
    if (n == 1) {
        sendSurveyParams();
        return true;
    }
    if (n != 11)
        return false;
    st.surveyEnable = p[1] ? 1 : 0;
    st.surveySave = p[2] ? 1 : 0;
    st.surveyLength = GetU32(p + 3);
    // Enabling starts a survey where no position is known; disabling stops one.
    if (!st.surveyEnable)
        m_status.surveyActive = false;
    else if (!m_status.positionKnown)
        m_status.surveyActive = true;
    return true;
}

// 8E-A6: 0 restarts the self-survey, 1 stores the position, 2 deletes the stored one.
bool SimReceiver::storedPositionCommand(const uint8_t* p, int n)
{
    if (n != 2)
        return false;
    if (p[1] == 0) {
        m_status.positionKnown = false;
        m_status.positionQuestionable = false;
        m_status.surveyActive = true;
        m_status.surveyProgress = 0;
        m_surveyFixes = 0;
        m_sumLat = m_sumLon = m_sumAlt = 0;
    } else if (p[1] == 1) {
        if (!m_status.positionKnown)
            return false;
        m_status.savedPosition = true;
        m_savedLat = m_status.latitude, m_savedLon = m_status.longitude, m_savedAlt = m_status.altitude;
    } else if (p[1] == 2) {
        m_status.savedPosition = false;
    } else {
        return false;
    }
    return true;
}

// The diagnostics window asks for a timing report out of turn.
bool SimReceiver::timingRequest(const uint8_t* p, int n)
{
    if (n > 2)
        return false;
    if (p[0] == 0xAB)
        sendPrimaryTiming();
    else
        sendSupplementalTiming();
    return true;
}

bool SimReceiver::discParamsCommand(const uint8_t* p, int n)
{
    if (n == 2) {
        if (p[1] > 4)
            return false;
        sendDiscParams(p[1]);
        return true;
    }
    if (n < 2)
        return false;
    SimDiscParams& d = m_settings.disc;
    const float a = n >= 6 ? GetSingle(p + 2) : 0;
    const float b = n >= 10 ? GetSingle(p + 6) : 0;
    const float c = n >= 14 ? GetSingle(p + 10) : 0;
    switch (p[1]) {
    case 0:
        if (n != 10)
            return false;
        SetSingle(d.timeConstant, a, 1, 1e6);
        SetSingle(d.damping, b, 0, 100);
        return true;
    case 1:
        if (n != 14)
            return false;
        SetSingle(d.gain, a, -1e6, 1e6);
        SetSingle(d.minVoltage, b, -100, 100);
        SetSingle(d.maxVoltage, c, -100, 100);
        return true;
    case 2:
        if (n != 10)
            return false;
        SetSingle(d.jamThreshold, a, 0, 1e9);
        SetSingle(d.maxFreqOffset, b, 0, 1e6);
        return true;
    case 3:
        if (n != 6)
            return false;
        SetSingle(d.initialDac, a, -100, 100);
        return true;
    case 4:
        if (n != 10)
            return false;
        SetSingle(d.dacMin, a, -100, 100);
        SetSingle(d.dacMax, b, -100, 100);
        return true;
    default:
        return false;
    }
}

bool SimReceiver::dacCommand(const uint8_t* p, int n)
{
    if (n == 1) {
        sendDac();
        return true;
    }
    // The DAC can be set by hand only while disciplining is disabled.
    if (n != 6 || !freqRef() || m_loop != Loop::Disabled)
        return false;
    if (p[1] == 0) {
        const float v = GetSingle(p + 2);
        if (!std::isfinite(v))
            return false;
        setDacVoltage(v);
    } else if (p[1] == 1) {
        const uint32_t raw = GetU32(p + 2);
        setDacVoltage(std::isfinite(m_settings.disc.dacMin) ? m_settings.disc.dacMin : 0.0);
        setDacVoltage(m_dac + dacSpan() * double(raw > 0xFFFFF ? 0xFFFFF : raw) / 0xFFFFF);
    } else {
        return false;
    }
    return true;
}

bool SimReceiver::discCommand(const uint8_t* p, int n)
{
    if (n != 2 || !freqRef())
        return false;
    const bool warm = m_loop != Loop::PowerUp;
    switch (p[1]) {
    case 0: // place PPS
        if (m_loop != Loop::Recovery && m_loop != Loop::Normal)
            return false;
        m_placeSeconds = 3;
        return true;
    case 1: // enter recovery
        if (m_loop == Loop::Disabled || !warm)
            return false;
        enterLoop(Loop::Recovery);
        return true;
    case 2: // enter manual holdover
        if (m_loop == Loop::Disabled || !warm)
            return false;
        if (m_loop != Loop::ManualHoldover)
            enterLoop(Loop::ManualHoldover);
        return true;
    case 3: // leave manual holdover
        if (m_loop != Loop::ManualHoldover)
            return false;
        enterLoop(Loop::Recovery);
        return true;
    case 4: // disable disciplining
        if (m_loop != Loop::Disabled)
            enterLoop(Loop::Disabled);
        return true;
    case 5: // enable disciplining
        if (m_loop == Loop::Disabled)
            enterLoop(Loop::Recovery);
        return true;
    default:
        return false;
    }
}

void SimReceiver::reset(Reset kind)
{
    m_status.pauseSeconds = kSimResetPause;
    m_customer->restarted();
    switch (kind) {
    case Reset::Hot:
        restartAcquisition(1);
        break;
    case Reset::Warm:
        restartAcquisition(3);
        if (freqRef() && (m_loop == Loop::Normal || m_loop == Loop::Recovery))
            enterLoop(Loop::Recovery);
        break;
    case Reset::Factory:
        m_settings = SimSettings{};
        m_saved = false;
        m_status.savedPosition = false;
        powerUp();
        coldStarted();
        break;
    case Reset::Cold:
        powerUp();
        coldStarted();
        break;
    }
}
