#include "zelk/ZelkLink.h"

#include "zelk/Commands.h"
#include "zelk/FrameEncoder.h"

ZelkLink::ZelkLink(SerialTransport* mainTransport, const RouteTable& routes)
    : m_session(mainTransport), m_routes(routes), m_tick(*this, ProgramClock())
{
    m_dispatch = [this](PortChannel& ch) { DispatchMainPacket(ch); };
    m_lostSub = m_session.lost.connect([this](ChannelRole role, const std::string& why) { mainLost(role, why); });
}

ZelkLink::~ZelkLink() = default;

void ZelkLink::ResetReceiverState()
{
    m_state = ReceiverState{};
    m_tick.resetWatchdogs();
    events.sourceChanged();
}

void ZelkLink::BeginReplay()
{
    m_replaying = true;
    ResetReceiverState();
    events.replayChanged(true);
}

void ZelkLink::EndReplay()
{
    if (!m_replaying)
        return;
    m_replaying = false;
    events.replayChanged(false);
}

int ZelkLink::OpenMain(int portNumber, const std::string& deviceName, const PortSettings& settings,
                       std::string* error)
{
    if (mainPort().open)
        CloseMain();
    // The histories of the windows start again after a replay; the receiver
    // state is the replay's until the device reports.
    if (deviceName != m_lastDevice)
        ResetReceiverState();
    else if (m_session.lendCount() != m_lendsAtOpen)
        events.sourceChanged();
    m_lastDevice = deviceName;
    m_lendsAtOpen = m_session.lendCount();
    return m_session.open(ChannelRole::Main, portNumber, deviceName, settings, error);
}

void ZelkLink::CloseMain()
{
    m_session.close(ChannelRole::Main);
}

void ZelkLink::DrainMain()
{
    PortChannel& main = mainPort();
    if (main.open)
        PollPort(main, m_dispatch, m_session.mainLent() ? nullptr : &observers);
    // The transport counts what it dropped since it was made.
    const SerialTransport* t = mainTransport();
    const uint64_t dropped = t ? t->inputOverrun() : 0;
    if (t != m_overrunFrom) {
        m_overrunFrom = t;
        m_overrunSeen = 0;
    }
    if (dropped > m_overrunSeen) {
        const uint64_t now = dropped - m_overrunSeen;
        m_overrunSeen = dropped;
        m_overrunBytes += now;
        events.inputOverrun(now);
    }
}

void ZelkLink::mainLost(ChannelRole role, const std::string& why)
{
    if (role == ChannelRole::Main)
        events.mainPortLost(why);
}

// ---------------------------------------------------------------- transmit

int ZelkLink::SendPacket(int length, const uint8_t* bytes, PortChannel& channel)
{
    // A frame that does not fit is refused whole rather than cut short.
    if (length < 1 || !bytes || length > kPacketBufferSize - 3)
        return -1;
    const size_t size = FramedSize(bytes, size_t(length));
    if (size > size_t(kPacketBufferSize))
        return -1;

    m_tick.lightTx();
    events.rawPacket(channel, bytes[0], length - 1, bytes + 1, 0);
    const size_t n = EncodeFrame(bytes, size_t(length), m_frame);
    // A replay's transport takes the frame and drops it. A write that fails
    // is not retried; the caller hears of it.
    if (channel.transport && channel.transport->write(m_frame, int64_t(n)) != int64_t(n))
        return -1;
    return 0;
}

int ZelkLink::SendMainPacket(int length, const uint8_t* bytes)
{
    if (!mainPort().open)
        return 0;
    return SendPacket(length, bytes, mainPort());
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

namespace {
StateEvent EventOf(RouteStep step, RouteKey key)
{
    switch (step) {
    case RouteStep::PrimaryTiming: return StateEvent::PrimaryTiming;
    case RouteStep::SupplementalTiming: return StateEvent::SupplementalTiming;
    case RouteStep::SignalLevels: return StateEvent::SignalLevels;
    default: break;
    }
    if (key == ZelkRoute::SatSelection)
        return StateEvent::SatSelection;
    if (key == ZelkRoute::PositionFix)
        return StateEvent::PositionFix;
    return StateEvent::VelocityFix;
}
} // namespace

void ZelkLink::DispatchMainPacket(PortChannel& channel)
{
    if (!channel.open)
        return;
    const bool fromIndoorClock = m_session.isIndoorClockChannel(channel);
    const bool sharedMain = &channel == &mainPort() && m_session.mainShared() && !m_session.mainLent();
    if (fromIndoorClock || sharedMain)
        m_tap(channel);
    if (m_tick.holdOff() > 0)
        return;
    channel.activityB = true;

    ZelkPacket pkt;
    pkt.channel = &channel;
    pkt.id = channel.packetId & 0xFF;
    pkt.payload = PayloadView{channel.packetBuffer, channel.packetLength};
    pkt.sub = (HasSubCode(pkt.id) && channel.packetLength > 0) ? channel.packetBuffer[0] : -1;
    pkt.fromIndoorClock = fromIndoorClock;

    if (!fromIndoorClock)
        ShowReceivedPacket(channel);

    const int route = m_routes.table().find(pkt.id, pkt.payload);
    if (route < 0)
        return;
    const RouteEntry& entry = m_routes.table()[route];

    // The follow-up steps keep their order around the decoding.
    switch (entry.step) {
    case RouteStep::PrimaryTiming:
        m_tick.feed(&PacketWatchdogs::primaryTiming);
        break;
    case RouteStep::SupplementalTiming:
        m_tick.feed(&PacketWatchdogs::supplementalTiming);
        break;
    case RouteStep::SignalLevels:
        if (m_options.values().pvt)
            RequestSet();
        m_tick.feed(&PacketWatchdogs::signalLevels);
        break;
    case RouteStep::None:
        break;
    }

    m_state.rolloverWeek = (!m_session.mainLent() || m_rolloverReplays) ? m_rolloverWeek : 0;
    const DecodeStatus st = m_routes.deliver(route, pkt, m_state);
    if (entry.stateSlot && (st == DecodeStatus::Ok || (st == DecodeStatus::Short && entry.partial)))
        events.stateChanged(EventOf(entry.step, entry.key));

    switch (entry.step) {
    case RouteStep::PrimaryTiming:
        events.timingReport(entry.step, pkt);
        break;
    case RouteStep::SupplementalTiming:
        if (!m_options.values().pvt)
            RequestSet();
        if (!m_options.values().dataLogPacedElsewhere() && ClosesDataLogRow(entry, st)) {
            events.dataLogRecord();
            events.engineeringLogs();
        }
        events.timingReport(entry.step, pkt);
        break;
    case RouteStep::SignalLevels:
        if (m_options.values().fastSigLev && ClosesDataLogRow(entry, st, RouteStep::SignalLevels))
            events.dataLogRecord();
        break;
    case RouteStep::None:
        break;
    }
}

void ZelkLink::ShowReceivedPacket(PortChannel& channel)
{
    m_tick.lightRx();
    events.rawPacket(channel, channel.packetId & 0xFF, channel.packetLength, channel.packetBuffer, 1);
}

// ------------------------------------------------------------- request set

void ZelkLink::ClearStatusDisplay(bool hold, int group)
{
    if (hold)
        m_tick.setHoldOff(kDispatchHoldOffTicks);
    if (group == kClearAll) {
        for (int32_t& e : m_state.selection.sv)
            e = 0;
        m_state.selection.count = 0;
    }
    events.clearStatus(group);
}
void ZelkLink::RequestSet()
{
    // Each request is announced just before it is written.
    auto request = [this](ShortRequest r) {
        events.requestSetSending(int(ShortRequestLayout(r).bytes[0]));
        SendShortRequest(*this, r);
    };
    const DispatchOptions& o = m_options.values();
    if (o.autoPoll) {
        if (!o.pvt) {
            request(ShortRequest::SatSelection);
            request(ShortRequest::SignalLevels);
        }
        if (o.measurementsVisible)
            request(ShortRequest::RawMeasurements);
        if (o.trackingVisible)
            request(ShortRequest::TrackingStatus);
    }
    if (o.logPpsDiag)
        request(ShortRequest::PpsDiagnostics);
    if (o.logUTCPPSInfo)
        request(ShortRequest::UtcData);
    events.requestSetRan();
}

Subscription ZelkLink::tapPackets(std::function<void(PortChannel&)> tap)
{
    return m_tap.connect(std::move(tap));
}

void ZelkLink::PaceDataLog(bool engineeringToo)
{
    events.dataLogRecord();
    if (engineeringToo)
        events.engineeringLogs();
}
