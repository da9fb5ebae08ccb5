// Holdover cycling of the data log: every period the receiver goes into
// manual holdover for the last part of it (8E-A3 code 2) and leaves it at
// the period's end (code 3), so that an engineer measures the oscillator's
// holdover drift unattended. A plain state machine on a millisecond clock:
// the logging window's timer asks it what is due.
#pragma once
#include <cstdint>
#include <string>

enum class CyclePhase : uint8_t { Off, Locked, Holdover, Done };
// "Locked", "Holdover", "Done" ("" while off): the phase cell of a data-log row.
const char* CyclePhaseName(CyclePhase phase);

enum class CycleAction : uint8_t { None, EnterHoldover, LeaveHoldover };

struct HoldoverCyclePlan {
    int64_t periodMs = 0;     // one cycle: locked, then holdover
    int64_t holdoverMs = 0;   // the holdover at the end of each cycle, < period
    uint32_t cycles = 0;      // 0: until the log stops
};

class HoldoverCycler {
public:
    // Starts with cycle 1, locked. A plan whose holdover is not shorter than
    // its period (or not positive) is refused.
    bool start(const HoldoverCyclePlan& plan, int64_t nowMs);
    // The command due at `now`, if any; the phase follows. A clock that
    // jumped over several changes gives only the one that leads to the phase
    // of now.
    CycleAction step(int64_t nowMs);
    // Ends cycling. Stopping always leaves holdover: LeaveHoldover whenever
    // cycling ran, whatever its phase, so that the receiver is never left
    // in a manual holdover that nobody will end.
    CycleAction stop();

    bool running() const { return m_running; }
    CyclePhase phase() const { return m_phase; }
    // The cycle now (1 ...), or the cycles run once done.
    uint32_t cycle() const { return m_cycle; }
    const HoldoverCyclePlan& plan() const { return m_plan; }
    // When the phase changes next; 0 when done or off.
    int64_t nextChangeMs() const;

private:
    void phaseAt(int64_t nowMs, CyclePhase& phase, uint32_t& cycle) const;

    HoldoverCyclePlan m_plan;
    int64_t m_startMs = 0;
    bool m_running = false;
    CyclePhase m_phase = CyclePhase::Off;
    uint32_t m_cycle = 0;
};
