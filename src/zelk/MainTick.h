// The link's scheduler: the 100 ms tick as a list of named steps, on a
// ClockTimer of the program's Clock. The program's one QTimer (a test's loop
// under a ManualClock) calls step(); the tick runs when its interval has run
// out. A replay takes the scheduler over for a while: the tick stops and the
// replay's own step runs at its pace instead. The scheduler owns what the
// tick counts: the cycle, the dispatch hold-off, the packet watchdogs and
// the Tx/Rx indicators. Windows add steps of their own (the instrument
// polls, the aging of table rows) by subscribing.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/ClockTimer.h"
#include "zelk/Subscription.h"

class ZelkLink;

// The polling cycle: 20 ticks (2 s). Silence detection and the packet
// watchdogs run in slot 1, the aging of table rows every 500 ms.
constexpr int32_t kCycleTicks = 20;
constexpr int32_t kSilenceSlot = 1;
constexpr int32_t kRowAgingSlots[] = {4, 9, 14, 19};
constexpr int64_t kTickMs = 100;

// Ticks of decoding suspended after a reset (1.2 s).
constexpr int32_t kDispatchHoldOffTicks = 12;
// Each arrival of a watched report sets its counter to this; the tick counts
// it down once per cycle and blanks the report's panels when it runs out.
constexpr int32_t kWatchdogReload = 2;

struct PacketWatchdogs {
    int32_t signalLevels = 5;                     // 0x47
    int32_t primaryTiming = kWatchdogReload;      // 8F-AB
    int32_t supplementalTiming = kWatchdogReload; // 8F-AC
};

class MainTick {
public:
    MainTick(ZelkLink& link, const Clock& clock);

    // --- scheduling -------------------------------------------------------
    // Tests move time by hand: the scheduler then runs on their clock.
    void setClock(const Clock& clock);
    const Clock& clock() const { return *m_clock; }
    // One pass of the program's loop: the tick when it is due, or the step
    // of whoever took the scheduler over when that is due.
    void step();
    // How long the loop may wait before the next pass.
    int64_t stepIntervalMs() const;
    // Raised when stepIntervalMs() changes (a replay starts or ends).
    Signal<> stepIntervalChanged;
    // The tick stops; `step` runs whenever `timer` runs out, until release().
    void takeOver(ClockTimer& timer, std::function<void()> step, bool everyPass = false);
    void release();
    // The held step is asked on every pass of the loop instead of after a
    // wait of stepIntervalMs() (its own timer still decides when it runs):
    // the event loop waits in whole milliseconds, which would add a
    // millisecond to every 1 ms step. Ends with release().
    void setEveryPass(bool on);
    bool everyPass() const { return m_everyPass; }
    bool takenOver() const { return m_heldTimer != nullptr; }

    // Runs one tick now, whatever the clock says.
    void Tick();
    int32_t cycleCounter() const { return m_cycle; }

    // --- what the tick counts ---------------------------------------------
    int32_t holdOff() const { return m_holdOff; }
    void setHoldOff(int32_t ticks) { m_holdOff = ticks; }
    const PacketWatchdogs& watchdogs() const { return m_watchdogs; }
    // An arrival of a watched report.
    void feed(int32_t PacketWatchdogs::*dog) { m_watchdogs.*dog = kWatchdogReload; }
    void resetWatchdogs() { m_watchdogs = PacketWatchdogs{}; }
    // The indicators; a change raises the link's indicatorsChanged.
    void lightTx() { setTx(true); }
    void lightRx() { setRx(true); }
    bool txLit() const { return m_txLit; }
    bool rxLit() const { return m_rxLit; }

    // The time-interval counter's poll: a listener sets the flag when its
    // counter had a new reading.
    Signal<bool&> counterPoll;
    // The second instrument's poll, after the counter's.
    Signal<> secondInstrumentPoll;
    // Every 500 ms.
    Signal<> ageRows;

private:
    void indicators();
    void instrumentPolls();
    void countHoldOff();
    void drain();
    void cycle();
    void countWatchdogs();
    void silence();
    void setTx(bool lit);
    void setRx(bool lit);

    ZelkLink& m_link;
    const Clock* m_clock;
    ClockTimer m_timer;
    ClockTimer* m_heldTimer = nullptr;
    std::function<void()> m_heldStep;
    bool m_everyPass = false;
    PacketWatchdogs m_watchdogs;
    int32_t m_holdOff = 0;
    bool m_txLit = false, m_rxLit = false;
    bool m_txBlink = false, m_rxBlink = false;
    int32_t m_cycle = 0;
};
