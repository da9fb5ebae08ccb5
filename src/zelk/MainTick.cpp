#include "zelk/MainTick.h"

#include "zelk/ZelkLink.h"

void MainTick::Tick()
{
    indicators();
    instrumentPolls();
    holdOff();
    drain();
    cycle();
}

// Indicators stay lit for one to two ticks after a send or a receipt.
void MainTick::indicators()
{
    if (m_txBlink) {
        m_link.setTx(false);
        m_txBlink = false;
    }
    if (m_rxBlink) {
        m_link.setRx(false);
        m_rxBlink = false;
    }
    if (m_link.txLit())
        m_txBlink = true;
    if (m_link.rxLit())
        m_rxBlink = true;
}

// Laboratory instrument polls of the data log: with "Log Data When Counter
// Data Available" each new counter reading writes one record.
void MainTick::instrumentPolls()
{
    bool counterReading = false;
    counterPoll(counterReading);
    // The engineering logs follow the same pace as the data log.
    if (counterReading && m_link.options().logOnCntr) {
        m_link.events.dataLogRecord();
        m_link.events.engineeringLogs();
    }
    secondInstrumentPoll();
}

void MainTick::holdOff()
{
    if (m_link.m_holdOff > 0)
        --m_link.m_holdOff;
}

void MainTick::drain()
{
    m_link.DrainMain();
}

void MainTick::cycle()
{
    if (++m_cycle >= kCycleTicks)
        m_cycle = 0;
    if (m_cycle == kSilenceSlot) {
        watchdogs();
        silence();
        return;
    }
    for (int32_t slot : kRowAgingSlots)
        if (m_cycle == slot)
            ageRows();
}

void MainTick::watchdogs()
{
    auto& dogs = m_link.m_watchdogs;
    struct {
        int32_t* counter;
        int group;
    } each[] = {{&dogs.primaryTiming, kClearTime}, {&dogs.supplementalTiming, kClearStatus}, {&dogs.signalLevels, kClearLevels}};
    for (auto& d : each)
        if (*d.counter > 0 && --*d.counter == 0)
            m_link.ClearStatusDisplay(false, d.group);
}

// A cycle without any accepted packet blanks every group.
void MainTick::silence()
{
    PortChannel& main = m_link.mainPort();
    main.activityA = main.activityB;
    main.activityB = false;
    if (!main.activityA)
        m_link.ClearStatusDisplay(false, kClearAll);
}
