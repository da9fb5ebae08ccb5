// Holdover cycling's schedule: locked, then holdover at the end of each period.
#include <gtest/gtest.h>

#include "logging/HoldoverCycle.h"

TEST(HoldoverCycle, PlansThatAreNoCycleAreRefused)
{
    HoldoverCycler c;
    EXPECT_FALSE(c.start({60000, 60000, 0}, 0));   // holdover as long as the period
    EXPECT_FALSE(c.start({60000, 0, 0}, 0));
    EXPECT_FALSE(c.start({0, 0, 0}, 0));
    EXPECT_FALSE(c.running());
    EXPECT_EQ(c.stop(), CycleAction::None);   // never ran: nothing to leave
}

TEST(HoldoverCycle, ScheduleJumpsAndStop)
{
    // Period 10 s, holdover 4 s, 3 cycles, started at t = 1000.
    HoldoverCycler c;
    ASSERT_TRUE(c.start({10000, 4000, 3}, 1000));
    struct Step {
        int64_t t;
        CycleAction action;
        CyclePhase phase;
        uint32_t cycle;
        int64_t next;
    };
    const Step steps[] = {
        {1000, CycleAction::None, CyclePhase::Locked, 1, 7000},
        {6999, CycleAction::None, CyclePhase::Locked, 1, 7000},
        {7000, CycleAction::EnterHoldover, CyclePhase::Holdover, 1, 11000},
        {7000, CycleAction::None, CyclePhase::Holdover, 1, 11000},   // asked again: nothing twice
        {11000, CycleAction::LeaveHoldover, CyclePhase::Locked, 2, 17000},
        // The clock jumps over cycle 2's holdover into cycle 3's: one entry.
        {28000, CycleAction::EnterHoldover, CyclePhase::Holdover, 3, 31000},
        {31000, CycleAction::LeaveHoldover, CyclePhase::Done, 3, 0},
        {99000, CycleAction::None, CyclePhase::Done, 3, 0},
        // A clock that steps back before the start counts as the start.
        {0, CycleAction::None, CyclePhase::Locked, 1, 7000},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.t);
        EXPECT_EQ(c.step(s.t), s.action);
        EXPECT_EQ(c.phase(), s.phase);
        EXPECT_EQ(c.cycle(), s.cycle);
        EXPECT_EQ(c.nextChangeMs(), s.next);
    }
    EXPECT_STREQ(CyclePhaseName(CyclePhase::Holdover), "Holdover");
    // Stopping leaves holdover in any phase, once.
    EXPECT_EQ(c.stop(), CycleAction::LeaveHoldover);
    EXPECT_EQ(c.stop(), CycleAction::None);
    EXPECT_EQ(c.phase(), CyclePhase::Off);
    EXPECT_EQ(c.step(100000), CycleAction::None);
}
