// The main timer's 100 ms tick, the request set and the status clearing rule.
#include "zelk/Commands.h"
#include "zelk/ZelkLink.h"

void ZelkLink::Tick()
{
    // 1. Indicators stay lit for one to two ticks after a send or a receipt.
    if (m_txBlink) {
        setTx(false);
        m_txBlink = false;
    }
    if (m_rxBlink) {
        setRx(false);
        m_rxBlink = false;
    }
    if (m_txLit)
        m_txBlink = true;
    if (m_rxLit)
        m_rxBlink = true;

    // 2. Laboratory instrument polls of the data log: with "Log Data When
    // Counter Data Available" each new counter reading writes one record.
    const bool counterReading = hooks.counterPoll && hooks.counterPoll();
    if (counterReading && options.logOnCntr && hooks.dataLogRecord)
        hooks.dataLogRecord();
    if (hooks.secondInstrumentPoll)
        hooks.secondInstrumentPoll();

    // 3. Count down the hold-off after a reset.
    if (DispatchHoldOff > 0)
        --DispatchHoldOff;

    // 4. Drain the MainPort.
    if (MainPort.open)
        PollPort(MainPort, m_dispatch, &observers);

    // 5. The 20-tick cycle.
    if (++m_cycle >= 20)
        m_cycle = 0;
    switch (m_cycle) {
    case 1:
        runWatchdogs();
        MainPort.activityA = MainPort.activityB;
        MainPort.activityB = false;
        if (!MainPort.activityA)
            ClearStatusDisplay(false, 10);
        break;
    case 4:
    case 9:
    case 14:
    case 19:
        if (hooks.ageRows)
            hooks.ageRows();
        break;
    default:
        break;
    }
}

void ZelkLink::runWatchdogs()
{
    struct { int32_t* counter; int group; } dogs[] = {
        {&PacketWatchdog.primaryTiming, 1}, {&PacketWatchdog.supplementalTiming, 2}, {&PacketWatchdog.signalLevels, 3}};
    for (auto& d : dogs) {
        if (*d.counter > 0 && --*d.counter == 0)
            ClearStatusDisplay(false, d.group);
    }
}

void ZelkLink::ClearStatusDisplay(bool hold, int group)
{
    if (hold)
        DispatchHoldOff = 12;
    if (group == 10) {
        for (int32_t& e : state.selection.sv)
            e = 0;
        state.selection.count = 0;
    }
    if (hooks.clearStatus)
        hooks.clearStatus(group);
}

void ZelkLink::RequestSet()
{
    if (options.autoPoll) {
        if (!options.pvt) {
            SendShortRequest(*this, ShortRequest::SatSelection);
            SendShortRequest(*this, ShortRequest::SignalLevels);
        }
        if (options.measurementsVisible) {
            if (hooks.resetRawMeasurementRequest)
                hooks.resetRawMeasurementRequest();
            SendShortRequest(*this, ShortRequest::RawMeasurements);
        }
        if (options.trackingVisible)
            SendShortRequest(*this, ShortRequest::TrackingStatus);
    }
    if (options.logPpsDiag)
        SendShortRequest(*this, ShortRequest::PpsDiagnostics);
    if (options.logUTCPPSInfo)
        SendShortRequest(*this, ShortRequest::UtcData);
    // Once per quarter hour, at 120 s past it. A time of week that stops
    // moving (no new primary timing report) starts nothing a second time.
    if (options.autoEph && state.primary.timeOfWeek % 900 == 120 &&
        int64_t(state.primaryCount) != m_autoEphReport && hooks.startAutoEphemeris) {
        m_autoEphReport = int64_t(state.primaryCount);
        hooks.startAutoEphemeris();
    }
}
