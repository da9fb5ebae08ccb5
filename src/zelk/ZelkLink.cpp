#include "zelk/ZelkLink.h"

#include "display/SignalPackets.h"
#include "display/TimingPackets.h"
#include "zelk/Catalogue.h"

namespace {
// Route lookup: one slot per id, and one per sub-code of the 0x8F family.
struct RouteTable {
    uint8_t byId[256];
    uint8_t by8F[256];
    RouteTable()
    {
        for (int i = 0; i < 256; ++i)
            byId[i] = by8F[i] = uint8_t(Route::Count);
        auto id = [&](int v, Route r) { byId[v] = uint8_t(r); };
        auto sub = [&](int v, Route r) { by8F[v] = uint8_t(r); };
        id(0x42, Route::PositionFix);
        id(0x45, Route::SoftwareVersion);
        id(0x47, Route::SignalLevels);
        id(0x55, Route::IoOptions);
        id(0x56, Route::VelocityFix);
        id(0x58, Route::SystemData);
        id(0x59, Route::SvEnable);
        id(0x5A, Route::RawMeasurements);
        id(0x5C, Route::TrackingStatus);
        id(0x5F, Route::Diagnostic);
        id(0x6D, Route::SatSelection);
        id(0xBB, Route::ReceiverConfig);
        sub(0x15, Route::Datum);
        sub(0x41, Route::ManufParams);
        sub(0x42, Route::ProdParams);
        sub(0x4A, Route::PpsOutput);
        sub(0x4E, Route::PpsQualifier);
        sub(0xA2, Route::UtcGpsTiming);
        sub(0xA5, Route::PacketMasks);
        sub(0xA8, Route::DiscParams);
        sub(0xA9, Route::SurveyParams);
        sub(0xAB, Route::PrimaryTiming);
        sub(0xAC, Route::SupplementalTiming);
        sub(0xAF, Route::DiagReport);
    }
};
const RouteTable kRoutes;
} // namespace

Route RouteFor(int id, int sub)
{
    if (id < 0 || id > 255)
        return Route::Count;
    if (id == 0x8F)
        return (sub >= 0 && sub <= 255) ? Route(kRoutes.by8F[sub]) : Route::Count;
    return Route(kRoutes.byId[id]);
}

ZelkLink::ZelkLink(SerialTransport* mainTransport)
{
    ResetPortChannel(MainPort, 0);
    m_dispatch = [this](PortChannel& ch) { DispatchMainPacket(ch); };
    setMainTransport(mainTransport);
}

ZelkLink::~ZelkLink()
{
    if (m_mainTransport)
        m_mainTransport->onLost = nullptr;
}

void ZelkLink::setMainTransport(SerialTransport* transport)
{
    if (m_mainTransport)
        m_mainTransport->onLost = nullptr;
    m_mainTransport = transport;
    if (m_mainTransport)
        m_mainTransport->onLost = [this](const std::string& why) { transportLost(why); };
}

int ZelkLink::OpenMain(int portNumber, const std::string& deviceName, const PortSettings& settings,
                       std::string* error)
{
    if (MainPort.open)
        CloseMain();
    if (!m_mainTransport) {
        if (error)
            *error = "no transport";
        return -1;
    }
    return OpenPortChannel(MainPort, portNumber, deviceName, settings, *m_mainTransport, error);
}

void ZelkLink::CloseMain()
{
    ClosePortChannel(MainPort);
}

void ZelkLink::OpenMainForReplay()
{
    if (MainPort.open)
        CloseMain();
    MainPort.readPosition = 0;
    MainPort.dleSeen = false;
    MainPort.transport = nullptr;
    MainPort.open = true;
}

void ZelkLink::transportLost(const std::string& why)
{
    if (MainPort.transport == m_mainTransport) {
        MainPort.transport = nullptr;
        ClosePortChannel(MainPort);
    }
    if (hooks.mainPortLost)
        hooks.mainPortLost(why);
}

// ---------------------------------------------------------------- transmit

void ZelkLink::setTx(bool lit)
{
    if (m_txLit == lit)
        return;
    m_txLit = lit;
    if (hooks.indicatorsChanged)
        hooks.indicatorsChanged();
}

void ZelkLink::setRx(bool lit)
{
    if (m_rxLit == lit)
        return;
    m_rxLit = lit;
    if (hooks.indicatorsChanged)
        hooks.indicatorsChanged();
}

int ZelkLink::SendPacket(int length, const uint8_t* bytes, PortChannel& channel)
{
    // A frame that does not fit is refused whole rather than cut short.
    if (length < 1 || !bytes || length > kPacketBufferSize - 3)
        return -1;
    int stuffed = 0;
    for (int i = 0; i < length; ++i)
        stuffed += bytes[i] == kDLE;
    const int size = length + stuffed + 3;
    if (size > kPacketBufferSize)
        return -1;

    setTx(true);
    if (hooks.recordRawPacket)
        hooks.recordRawPacket(channel, bytes[0], length - 1, bytes + 1, 0);

    int n = 0;
    m_frame[n++] = kDLE;
    for (int i = 0; i < length; ++i) {
        if (bytes[i] == kDLE)
            m_frame[n++] = kDLE;
        m_frame[n++] = bytes[i];
    }
    m_frame[n++] = kDLE;
    m_frame[n++] = kETX;
    // Without a device (log replay) the frame goes nowhere. A write that
    // fails is not retried: the receiver's silence shows on the panels.
    if (channel.transport)
        channel.transport->write(m_frame, n);
    return 0;
}

int ZelkLink::SendMainPacket(int length, const uint8_t* bytes)
{
    if (!MainPort.open)
        return 0;
    return SendPacket(length, bytes, MainPort);
}

void ZelkLink::SendShortPacket(uint8_t id)
{
    const uint8_t p[] = {id};
    SendMainPacket(1, p);
}

void ZelkLink::SendShortPacket(uint8_t id, uint8_t b1)
{
    const uint8_t p[] = {id, b1};
    SendMainPacket(2, p);
}

void ZelkLink::SendShortPacket(uint8_t id, uint8_t b1, uint8_t b2)
{
    const uint8_t p[] = {id, b1, b2};
    SendMainPacket(3, p);
}

void ZelkLink::SendShortPacket(uint8_t id, uint8_t b1, uint8_t b2, uint8_t b3)
{
    const uint8_t p[] = {id, b1, b2, b3};
    SendMainPacket(4, p);
}

// ---------------------------------------------------------------- receive

void ZelkLink::SetRoute(Route route, std::function<void(const ZelkPacket&)> decoder)
{
    if (route < Route::Count)
        m_routes[size_t(route)] = std::move(decoder);
}

void ZelkLink::AddStateListener(std::function<void(StateEvent)> listener)
{
    m_stateListeners.push_back(std::move(listener));
}

void ZelkLink::notify(StateEvent e)
{
    for (auto& l : m_stateListeners)
        l(e);
}

void ZelkLink::DispatchMainPacket(PortChannel& channel)
{
    if (!channel.open)
        return;
    const bool fromIndoorClock = hooks.isIndoorClockChannel && hooks.isIndoorClockChannel(channel);
    if (fromIndoorClock && hooks.indoorClockPacket)
        hooks.indoorClockPacket(channel);
    if (DispatchHoldOff > 0)
        return;
    channel.activityB = true;

    ZelkPacket pkt;
    pkt.channel = &channel;
    pkt.id = channel.packetId & 0xFF;
    pkt.payload = PayloadView{channel.packetBuffer, channel.packetLength};
    pkt.sub = (HasSubCode(pkt.id) && channel.packetLength > 0) ? channel.packetBuffer[0] : -1;
    pkt.fromIndoorClock = fromIndoorClock;

    if (!fromIndoorClock) {
        setRx(true);
        if (hooks.recordRawPacket)
            hooks.recordRawPacket(channel, pkt.id, channel.packetLength, channel.packetBuffer, 1);
    }

    const Route route = RouteFor(pkt.id, pkt.sub);
    switch (route) {
    case Route::Count:
        return;
    case Route::PrimaryTiming:
        PacketWatchdog.primaryTiming = 2;
        decodeBuiltIn(route, pkt);
        if (hooks.testPrimaryTiming)
            hooks.testPrimaryTiming(pkt);
        return;
    case Route::SupplementalTiming:
        PacketWatchdog.supplementalTiming = 2;
        decodeBuiltIn(route, pkt);
        if (!options.pvt)
            RequestSet();
        if (!options.phaseDet && !options.logPpsDiag && !options.logKF && !options.fastSigLev &&
            !options.logOnCntr) {
            if (hooks.dataLogRecord)
                hooks.dataLogRecord();
            if (hooks.engineeringLogs)
                hooks.engineeringLogs();
        }
        if (hooks.testSecond)
            hooks.testSecond();
        if (hooks.testSupplementalTiming)
            hooks.testSupplementalTiming(pkt);
        return;
    case Route::SignalLevels:
        if (options.pvt)
            RequestSet();
        PacketWatchdog.signalLevels = 2;
        decodeBuiltIn(route, pkt);
        if (options.fastSigLev && hooks.dataLogRecord)
            hooks.dataLogRecord();
        return;
    case Route::SatSelection:
    case Route::PositionFix:
    case Route::VelocityFix:
        decodeBuiltIn(route, pkt);
        return;
    default:
        if (auto& slot = m_routes[size_t(route)])
            slot(pkt);
        return;
    }
}

// The status reports decode into the receiver state; the route's slot and the
// state listeners are told afterwards. A report of the wrong length changes nothing.
void ZelkLink::decodeBuiltIn(Route route, const ZelkPacket& pkt)
{
    StateEvent event;
    bool changed = true;
    switch (route) {
    case Route::PrimaryTiming:
        changed = DecodePrimaryTiming(pkt.payload, state.primary) == DecodeStatus::Ok;
        event = StateEvent::PrimaryTiming;
        if (changed)
            ++state.primaryCount;
        break;
    case Route::SupplementalTiming:
        changed = DecodeSupplementalTiming(pkt.payload, state.supplemental) == DecodeStatus::Ok;
        event = StateEvent::SupplementalTiming;
        if (changed)
            ++state.supplementalCount;
        break;
    case Route::SignalLevels:
        DecodeSignalLevels(pkt.payload, state.selection, state.levels);
        event = StateEvent::SignalLevels;
        break;
    case Route::SatSelection:
        DecodeSatelliteSelection(pkt.payload, state.selection);
        event = StateEvent::SatSelection;
        break;
    case Route::PositionFix:
        DecodePositionFix(pkt.payload, state.positionFix);
        event = StateEvent::PositionFix;
        break;
    case Route::VelocityFix:
        DecodeVelocityFix(pkt.payload, state.velocityFix);
        event = StateEvent::VelocityFix;
        break;
    default:
        return;
    }
    if (!changed)
        return;
    if (auto& slot = m_routes[size_t(route)])
        slot(pkt);
    notify(event);
}
