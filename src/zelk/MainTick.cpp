#include "zelk/MainTick.h"

#include "zelk/ZelkLink.h"

namespace {
// A coarse program timer may run out a little early; a pass that close to
// the tick's due time runs it rather than waiting a whole interval more.
constexpr int64_t kTickSlackMs = kTickMs / 10;
} // namespace

MainTick::MainTick(ZelkLink& link, const Clock& clock) : m_link(link), m_clock(&clock), m_timer(clock, kTickMs)
{
    m_timer.start();
}

void MainTick::setClock(const Clock& clock)
{
    m_clock = &clock;
    m_timer = ClockTimer(clock, kTickMs);
    if (!m_heldTimer)
        m_timer.start();
}

void MainTick::step()
{
    if (m_heldTimer) {
        // A copy: the step may end the takeover, and with it m_heldStep.
        if (m_heldTimer->expired())
            if (const std::function<void()> held = m_heldStep)
                held();
        return;
    }
    if (m_timer.expired(kTickSlackMs))
        Tick();
}

int64_t MainTick::stepIntervalMs() const
{
    return m_heldTimer ? m_heldTimer->interval() : kTickMs;
}

void MainTick::takeOver(ClockTimer& timer, std::function<void()> step, bool everyPass)
{
    m_heldTimer = &timer;
    m_heldStep = std::move(step);
    m_everyPass = everyPass;
    m_timer.stop();
    stepIntervalChanged();
}

void MainTick::release()
{
    if (!m_heldTimer)
        return;
    m_heldTimer = nullptr;
    m_heldStep = nullptr;
    m_everyPass = false;
    m_timer.start();
    stepIntervalChanged();
}

void MainTick::setEveryPass(bool on)
{
    on = on && m_heldTimer;
    if (on == m_everyPass)
        return;
    m_everyPass = on;
    stepIntervalChanged();
}

void MainTick::Tick()
{
    indicators();
    instrumentPolls();
    countHoldOff();
    drain();
    cycle();
}

void MainTick::setTx(bool lit)
{
    if (m_txLit == lit)
        return;
    m_txLit = lit;
    m_link.indicatorsChanged();
}

void MainTick::setRx(bool lit)
{
    if (m_rxLit == lit)
        return;
    m_rxLit = lit;
    m_link.indicatorsChanged();
}

// Indicators stay lit for one to two ticks after a send or a receipt.
void MainTick::indicators()
{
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
}

// Laboratory instrument polls of the data log: with "Log Data When Counter
// Data Available" each new counter reading writes one record.
void MainTick::instrumentPolls()
{
    bool counterReading = false;
    counterPoll(counterReading);
    // The engineering logs follow the same pace as the data log.
    if (counterReading && m_link.options().logOnCntr)
        m_link.PaceDataLog(true);
    secondInstrumentPoll();
}

void MainTick::countHoldOff()
{
    if (m_holdOff > 0)
        --m_holdOff;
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
        countWatchdogs();
        silence();
        return;
    }
    for (int32_t slot : kRowAgingSlots)
        if (m_cycle == slot)
            ageRows();
}

void MainTick::countWatchdogs()
{
    struct {
        int32_t* counter;
        int group;
    } each[] = {{&m_watchdogs.primaryTiming, kClearTime},
                {&m_watchdogs.supplementalTiming, kClearStatus},
                {&m_watchdogs.signalLevels, kClearLevels}};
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
