// What the simulated receiver does with the packets it receives: requests
// are answered at once, set commands change the settings that later
// reports show, resets restart parts of the model. A packet whose id, sub-code
// or length is not one the receiver knows is ignored.
#include <cmath>

#include "sim/SimCustomer.h"
#include "sim/SimReceiver.h"
#include "zelk/Codec.h"
#include "zelk/PortChannel.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

bool ValidMode(uint8_t m) { return m == 0 || m == 1 || m == 3 || m == 4 || m == 7; }

// A single from the wire replaces `field` only when it is a number in range.
void SetSingle(float& field, float v, double lo, double hi)
{
    if (std::isfinite(v) && v >= lo && v <= hi)
        field = v;
}
} // namespace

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
    bool ok = true;
    switch (id) {
    case 0x1E:
        if (n == 1 && p[0] == 0x0E)
            reset(Reset::Warm);
        else if (n == 1 && p[0] == 0x4B)
            reset(Reset::Cold);
        else if (n == 1 && p[0] == 0x46)
            reset(Reset::Factory);
        else
            ok = false;
        break;
    case 0x25:
        if ((ok = n == 0))
            reset(Reset::Hot);
        break;
    case 0x24:
        if ((ok = n == 0))
            sendSatelliteSelection();
        break;
    case 0x27:
        if ((ok = n == 0))
            sendSignalLevels();
        break;
    case 0x32: {
        double lat, lon, alt;
        if (n == 24) {
            lat = GetDouble(p), lon = GetDouble(p + 8), alt = GetDouble(p + 16);
        } else if (n == 12) {
            lat = GetSingle(p), lon = GetSingle(p + 4), alt = GetSingle(p + 8);
        } else {
            ok = false;
            break;
        }
        // A position that is no place on earth is refused.
        if (!(std::abs(lat) <= kPi / 2) || !(std::abs(lon) <= 2 * kPi) || !(std::abs(alt) <= 100000)) {
            ok = false;
            break;
        }
        if (lon > kPi)
            lon -= 2 * kPi;
        setPosition(lat, lon, alt);
        m_status.positionKnown = true;
        m_status.surveyActive = false;
        // More than 100 m from where the antenna is: the receiver doubts it.
        const double dn = (lat - m_trueLat) * 6371000.0;
        const double de = (lon - m_trueLon) * 6371000.0 * std::cos(m_trueLat);
        m_status.positionQuestionable = std::sqrt(dn * dn + de * de + (alt - m_trueAlt) * (alt - m_trueAlt)) > 100;
        break;
    }
    case 0x34:
        if ((ok = n == 1 && p[0] <= 32))
            m_settings.singleSatPrn = p[0];
        break;
    case 0x35:
        if (n == 0)
            sendIoOptions();
        else if (n == 4)
            for (int i = 0; i < 4; ++i)
                m_settings.io[i] = p[i];
        else
            ok = false;
        break;
    case 0xBB:
        if (n == 1 && p[0] == 0x00) {
            sendReceiverConfig();
        } else if (n == 40 && p[0] == 0x00) {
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
        } else {
            ok = false;
        }
        break;
    case 0xBC:
        if (n == 1 && p[0] == 0xFF)
            sendPortConfig();
        else if (n == 10)
            for (int i = 0; i < 10; ++i)
                m_settings.portConfig[i] = p[i];
        else
            ok = false;
        break;
    case 0x8E:
        ok = n >= 1 && (handle8E(p, n) || handleProductRequest(id, p, n));
        break;
    case 0x1F:
        ok = handleProductRequest(id, p, n);
        break;
    case 0x38:
    case 0x39:
    case 0x3A:
    case 0x3C:
    case 0x3F:
        ok = (id == 0x3F && frontEndCommand(p, n)) || handleInfoRequest(id, p, n);
        break;
    case 0xC0:
        ok = handleDiagC0(p, n);
        break;
    default:
        ok = false;
        break;
    }
    if (ok) {
        ++m_handled;
        updateDerived();
    } else {
        ++m_ignored;
    }
}

bool SimReceiver::handle8E(const uint8_t* p, int n)
{
    SimSettings& st = m_settings;
    switch (p[0]) {
    case 0x15:
        if (n == 1)
            sendDatum();
        else if (n == 3)
            st.datum = GetU16(p + 1);
        else
            return false;
        return true;
    case 0x26:
        if (n != 1)
            return false;
        m_saved = true;
        return true;
    case 0x4A:
        if (n == 1) {
            sendPpsOutput();
        } else if (n == 16) {
            st.pps.enable = p[1] ? 1 : 0;
            st.pps.edge = p[3] ? 1 : 0;
            const double offset = GetDouble(p + 4);
            if (std::isfinite(offset) && std::abs(offset) < 1.0)
                st.pps.offset = offset;
            const float tail = GetSingle(p + 12);
            if (std::isfinite(tail))
                st.pps.tail = tail;
        } else {
            return false;
        }
        return true;
    case 0x4E:
        if (n == 1)
            sendByte8F(0x4E, st.ppsQualifier);
        else if (n == 2)
            st.ppsQualifier = p[1];
        else
            return false;
        return true;
    case 0xA2:
        if (n == 1)
            sendByte8F(0xA2, st.timing);
        else if (n == 2)
            st.timing = p[1];
        else
            return false;
        return true;
    case 0xA5:
        if (n == 1) {
            sendPacketMasks();
        } else if (n == 5) {
            st.mask0 = GetU16(p + 1);
            st.mask1 = GetU16(p + 3);
        } else {
            return false;
        }
        return true;
    case 0xA9:
        if (n == 1) {
            sendSurveyParams();
        } else if (n == 11) {
            st.surveyEnable = p[1] ? 1 : 0;
            st.surveySave = p[2] ? 1 : 0;
            st.surveyLength = GetU32(p + 3);
            // Enabling starts a survey where no position is known; disabling stops one.
            if (!st.surveyEnable)
                m_status.surveyActive = false;
            else if (!m_status.positionKnown)
                m_status.surveyActive = true;
        } else {
            return false;
        }
        return true;
    case 0xA8: {
        if (n == 2) {
            if (p[1] > 4)
                return false;
            sendDiscParams(p[1]);
            return true;
        }
        if (n < 2)
            return false;
        SimDiscParams& d = st.disc;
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
    case 0xA0:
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
    case 0xA3:
        return n == 2 && handleDisciplining(p, n);
    case 0xA6:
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
    case 0xAF:
        return handleDiagnosticCommand(p, n);
    case 0xAB:
    case 0xAC:
        // The diagnostics window asks for a timing report out of turn.
        if (n > 2)
            return false;
        if (p[0] == 0xAB)
            sendPrimaryTiming();
        else
            sendSupplementalTiming();
        return true;
    default:
        return false;
    }
}

bool SimReceiver::handleDisciplining(const uint8_t* p, int n)
{
    if (!freqRef())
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
