#include "logging/HoldoverCycle.h"

const char* CyclePhaseName(CyclePhase phase)
{
    switch (phase) {
    case CyclePhase::Locked: return "Locked";
    case CyclePhase::Holdover: return "Holdover";
    case CyclePhase::Done: return "Done";
    case CyclePhase::Off: break;
    }
    return "";
}

bool HoldoverCycler::start(const HoldoverCyclePlan& plan, int64_t nowMs)
{
    if (plan.holdoverMs <= 0 || plan.periodMs <= plan.holdoverMs)
        return false;
    m_plan = plan;
    m_startMs = nowMs;
    m_running = true;
    m_phase = CyclePhase::Locked;
    m_cycle = 1;
    return true;
}

void HoldoverCycler::phaseAt(int64_t nowMs, CyclePhase& phase, uint32_t& cycle) const
{
    const int64_t elapsed = nowMs > m_startMs ? nowMs - m_startMs : 0;
    const int64_t index = elapsed / m_plan.periodMs;
    if (m_plan.cycles > 0 && index >= int64_t(m_plan.cycles)) {
        phase = CyclePhase::Done;
        cycle = m_plan.cycles;
        return;
    }
    cycle = uint32_t(index + 1);
    phase = elapsed % m_plan.periodMs >= m_plan.periodMs - m_plan.holdoverMs ? CyclePhase::Holdover : CyclePhase::Locked;
}

CycleAction HoldoverCycler::step(int64_t nowMs)
{
    if (!m_running)
        return CycleAction::None;
    CyclePhase phase;
    uint32_t cycle;
    phaseAt(nowMs, phase, cycle);
    const CyclePhase was = m_phase;
    m_phase = phase;
    m_cycle = cycle;
    if (phase == CyclePhase::Holdover && was != CyclePhase::Holdover)
        return CycleAction::EnterHoldover;
    if (phase != CyclePhase::Holdover && was == CyclePhase::Holdover)
        return CycleAction::LeaveHoldover;
    return CycleAction::None;
}

CycleAction HoldoverCycler::stop()
{
    if (!m_running)
        return CycleAction::None;
    m_running = false;
    m_phase = CyclePhase::Off;
    return CycleAction::LeaveHoldover;
}

int64_t HoldoverCycler::nextChangeMs() const
{
    if (!m_running || m_phase == CyclePhase::Done)
        return 0;
    const int64_t cycleStart = m_startMs + int64_t(m_cycle - 1) * m_plan.periodMs;
    return m_phase == CyclePhase::Locked ? cycleStart + m_plan.periodMs - m_plan.holdoverMs
                                         : cycleStart + m_plan.periodMs;
}
