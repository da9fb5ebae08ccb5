#include "sim/SimCustomer.h"
#include "platform/Version.h"

#include <cmath>
#include <cstring>

#include "customer/VandrelMessages.h"
#include "platform/GpsTime.h"
#include "sim/SimAidingData.h"

namespace {
using namespace vandrel;

constexpr int kRequestDelay = 2;        // seconds after the protocol comes on or the receiver restarts
constexpr uint32_t kLongHoldover = 3600; // s: "Holdover Time Exceeded"
constexpr double kPhaseLimit = 1000;     // ns: "Phase Error Exceeded"
constexpr double kRadiansToAngleUnits = 825059.2249883836;

const struct {
    const char* name;
    uint16_t id;
} kRequestNames[] = {
    {"time", AskTimePosition}, {"all", AskAllAiding}, {"ephemeris", AskEphemeris}, {"almanac", AskIonUtcAlmanac},
    {"C60A", AskTimePosition}, {"C60B", AskAllAiding}, {"C60C", AskEphemeris}, {"C60D", AskIonUtcAlmanac},
};

int32_t AngleUnits(double radians) { return int32_t(std::lround(radians * kRadiansToAngleUnits)); }
} // namespace

bool ParseSimAidingRequests(const std::string& text, std::vector<uint16_t>& out, std::string* error)
{
    out.clear();
    size_t at = 0;
    while (at <= text.size() && !text.empty()) {
        const size_t comma = text.find(',', at);
        const std::string name = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        bool found = false;
        for (const auto& r : kRequestNames)
            if (name == r.name) {
                out.push_back(r.id);
                found = true;
            }
        if (!found) {
            if (error)
                *error = "unknown aiding request \"" + name + "\"; known: time, all, ephemeris, almanac";
            return false;
        }
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return true;
}

SimCustomer::SimCustomer(SimCustomerHost& receiver) : m_rx(receiver) { m_parser.setSink(this); }

// ZELK stops only where the customer protocol takes its place; other
// protocol codes leave the simulator speaking ZELK as before.
bool SimCustomer::zelkIn() const
{
    const uint8_t in = m_rx.protocolMask(false);
    return (in & kProtocolZelk) || !(in & kProtocolVandrel);
}

bool SimCustomer::zelkOut() const
{
    const uint8_t out = m_rx.protocolMask(true);
    return (out & kProtocolZelk) || !(out & kProtocolVandrel);
}
bool SimCustomer::customerIn() const { return m_rx.protocolMask(false) & kProtocolVandrel; }
bool SimCustomer::customerOut() const { return m_rx.protocolMask(true) & kProtocolVandrel; }

void SimCustomer::setMasks(uint8_t mask)
{
    m_rx.protocolMask(false) = mask;
    m_rx.protocolMask(true) = mask;
}

void SimCustomer::receive(const uint8_t* bytes, size_t n) { m_parser.feed(bytes, n); }

void SimCustomer::restarted()
{
    if (customerOut())
        m_requestsIn = kRequestDelay;
}

void SimCustomer::second()
{
    const bool on = customerOut();
    if (on && !m_wasOn)
        m_requestsIn = kRequestDelay;
    m_wasOn = on;
    if (!on)
        return;
    uint8_t tod[kTodLength];
    buildTod(tod);
    m_rx.sendRaw(tod, kTodLength);
    ++m_todsSent;
    if (m_todAll) {
        send(tod, kTodLength);
        ++m_todsSent;
    }
    if (m_requestsIn > 0 && --m_requestsIn == 0) {
        std::vector<uint16_t> asks;
        std::string requests = m_rx.aidingRequestList();
        if (requests.empty() && (m_rx.scenarioName() == "aiding" || m_rx.scenarioName() == "icm"))
            requests = "time,all";
        ParseSimAidingRequests(requests, asks, nullptr);
        for (uint16_t id : asks)
            ask(id);
    }
}

void SimCustomer::ask(uint16_t id)
{
    if (!customerOut())
        return;
    uint8_t m[kVandrelMessageHeader];
    BuildVandrelCommand(id, 0, 0, 0, m);
    send(m, sizeof m);
}

void SimCustomer::send(const uint8_t* message, int n)
{
    uint8_t frame[kVandrelMaxMessage + kVandrelFrameOverhead];
    const int size = BuildVandrelFrame(message, n, m_peer, m_self, frame);
    m_rx.sendRaw(frame, size);
}

void SimCustomer::reply(uint16_t id, uint16_t var1, uint16_t var2, uint16_t var3, const std::string& text)
{
    std::vector<uint8_t> m(kVandrelMessageHeader);
    BuildVandrelCommand(id, var1, var2, var3, m.data());
    if (!text.empty()) {
        m.insert(m.end(), text.begin(), text.end());
        m.push_back(0);
    }
    send(m.data(), int(m.size()));
}

void SimCustomer::buildTod(uint8_t out[kTodLength]) const
{
    const SimStatus& s = m_rx.status();
    std::memset(out, 0, kTodLength);
    out[0] = kVandrelSync;
    out[1] = kVandrelTod;
    PutU32(uint32_t(s.week) * kSecondsPerWeek + s.timeOfWeek, out + 9);
    PutU16(s.utcOffset, out + 13);
    const bool holdover = s.discMode == 2 || s.discMode == 3;
    uint8_t status = 0;
    status |= (s.timingFlags & 0x04) ? 0x01 : 0;          // time not set yet
    status |= s.leapPending ? 0x02 : 0;
    status |= s.positionKnown ? 0x08 : 0;
    status |= holdover ? 0x10 : 0;
    status |= s.gpsStatus != 8 ? 0x20 : 0;                // tracking
    status |= s.gpsStatus == 0 ? 0x40 : 0;                // timing from GPS
    uint8_t error = 0;
    error |= s.gpsStatus != 0 ? 0x04 : 0;                 // no GPS lock
    error |= s.antennaOpen ? 0x08 : 0;
    error |= (s.criticalAlarms & kSimCriticalDacAtRail) ? 0x10 : 0;
    error |= holdover && s.holdover > kLongHoldover ? 0x20 : 0;
    error |= std::abs(s.ppsOffset) > kPhaseLimit ? 0x40 : 0;
    out[15] = status;
    out[16] = error;
    PutU16(VandrelCrc16(out + 2, 16), out + 18);
}

void SimCustomer::vandrelFrame(const uint8_t* frame, int length)
{
    VandrelHeader h;
    if (!customerIn() || DecodeVandrelHeader(PayloadView{frame, length}, h) != DecodeStatus::Ok)
        return;
    m_peer = h.source;
    m_self = h.destination;
    handle(h);
}

void SimCustomer::handle(const VandrelHeader& h)
{
    const PayloadView& m = h.message;
    switch (h.id) {
    case HardwareQuery:
        reply(HardwareReply, 0, 0x0102, 0x0304, "Simulated timing module, board rev. B");
        return;
    case FirmwareQuery:
        reply(FirmwareReply, 0, 0x0207, 0x0156, std::string(QuorlanVersion()) + " simulated");
        return;
    case VendorQuery:
        reply(VendorReply, 0, 0x0100, 0x0043, "orvane (simulated receiver)");
        return;
    case StatusQuery:
        sendStatusReply(h.var1);
        return;
    case PositionQuery:
        sendPositionReply();
        return;
    case RequestAiding:
        sendAidingData();
        return;
    case Reset:
        m_rx.restart(false);
        break;
    case FactoryReset:
        // The customer protocol's own settings go back to their defaults;
        // the port stays in the protocol it was switched to.
        m_todAll = true;
        m_referenceMode = 0;
        m_rx.restart(true);
        break;
    case TimePosition:
        if (m.length != 26 && m.length != 32)
            return;
        ++m_uploads.timePosition;
        {
            TimePositionFields& f = m_uploads.lastTimePosition;
            const int at = m.length == 32 ? 14 : 12;
            f.unixSeconds = m.u32(8);
            f.uncertainties = m.length == 32;
            f.timeUncertaintyMs = f.uncertainties ? m.u16(12) : 0;
            f.latitude = int32_t(m.u32(at + 4));
            f.longitude = int32_t(m.u32(at + 8));
            f.altitude = int16_t(m.u16(at + 12));
            f.expectedUncertainty = f.uncertainties ? m.u16(at + 14) : 0;
            f.maximumUncertainty = f.uncertainties ? m.u16(at + 16) : 0;
        }
        m_rx.aidingUploaded();
        break;
    case IonUtc:
        if (m.length != kIonUtcMessageSize)
            return;
        GetIonUtcBlocks(m.data + 12, m_uploads.tables.ionUtc);
        ++m_uploads.ionUtc;
        break;
    case Almanac:
    case Ephemeris: {
        // The upload's records follow the full header, 36 or 72 bytes each.
        const bool alm = h.id == Almanac;
        const int record = kAidingPrefixSize + (alm ? kAlmanacBlockSize : kEphemerisBlockSize);
        for (int at = kVandrelMessageHeader; at + record <= m.length; at += record) {
            const int prn = m.u8(at);
            if (prn < 1 || prn > kAidingSatellites)
                continue;
            if (alm) {
                GetAlmanacBlock(m.data + at + kAidingPrefixSize, m_uploads.tables.almanac[prn - 1]);
                m_uploads.tables.almanac[prn - 1].validity = 1.0f;
                ++m_uploads.almanacRecords;
            } else {
                GetEphemerisBlock(m.data + at + kAidingPrefixSize, m_uploads.tables.ephemeris[prn - 1]);
                m_uploads.tables.ephemeris[prn - 1].validity = 1.0f;
                ++m_uploads.ephemerisRecords;
            }
        }
        ++(alm ? m_uploads.almanacMessages : m_uploads.ephemerisMessages);
        if (!alm)
            m_rx.aidingUploaded();
        break;
    }
    case PpsSetup:
        break;
    case ReferenceMode:
        m_referenceMode = h.var1;
        break;
    case ProtocolSelect:
        setMasks(uint8_t(h.var1 & 0xFF));
        m_todAll = (h.var1 & kTodOutputAll) != 0;
        break;
    case FusingStart:
    case FusingBlock:
    case FusingEnd:
        // Not supported: the reply carries an error flag.
        reply(uint16_t(h.id + 1), 1, 0, 0, std::string());
        return;
    default:
        return;
    }
    // Commands and uploads are acknowledged by their own ID.
    if (customerOut())
        reply(h.id, 0, h.var2, h.var3, std::string());
}

void SimCustomer::sendStatusReply(uint16_t sequence)
{
    const SimStatus& s = m_rx.status();
    std::vector<uint8_t> m(kVandrelMessageHeader + kTodLength + 10);
    BuildVandrelCommand(StatusReply, 0, sequence, 0, m.data());
    buildTod(m.data() + kVandrelMessageHeader);
    PutU32(uint32_t(AngleUnits(s.latitude)), m.data() + 28);
    PutU32(uint32_t(AngleUnits(s.longitude)), m.data() + 32);
    PutU16(uint16_t(int16_t(std::lround(s.altitude))), m.data() + 36);
    std::string list;
    for (const SimSatellite& sat : s.sats)
        if (sat.tracked)
            list += std::to_string(sat.prn) + " ";
    m.insert(m.end(), list.begin(), list.end());
    m.push_back(0);
    send(m.data(), int(m.size()));
}

void SimCustomer::sendPositionReply()
{
    const SimStatus& s = m_rx.status();
    uint8_t m[18];
    BuildVandrelCommand(PositionReply, 0, s.positionKnown ? 1 : 0, 0, m);
    PutU32(uint32_t(AngleUnits(s.latitude)), m + 8);
    PutU32(uint32_t(AngleUnits(s.longitude)), m + 12);
    PutU16(uint16_t(int16_t(std::lround(s.altitude))), m + 16);
    send(m, sizeof m);
}

void SimCustomer::sendAidingData()
{
    const SimStatus& s = m_rx.status();
    const SimSystemData d = MakeSimSystemData(m_rx.seed(), s.week, s.timeOfWeek, int16_t(s.utcOffset));
    AidingTables t;
    SetIonosphere(t.ionUtc, d.ionosphere);
    SetUtc(t.ionUtc, d.utc);
    for (int i = 0; i < kAidingSatellites; ++i) {
        t.almanac[i] = AlmanacEntryFromRecord(d.almanac[i]);
        t.ephemeris[i] = EphemerisEntryFromRecord(d.ephemeris[i]);
    }
    uint8_t ion[36];
    BuildIonUtcAidingMessage(t.ionUtc, ion);
    send(ion, sizeof ion);
    for (const VandrelMessage& m : BuildAlmanacAidingMessages(t))
        send(m.data(), int(m.size()));
    for (const VandrelMessage& m : BuildEphemerisAidingMessages(t))
        send(m.data(), int(m.size()));
}
