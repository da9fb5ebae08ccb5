// When the leap second that the UTC parameters announce takes effect. The
// week of the leap second (WN_LSF) is sent as its low 8 bits; it is resolved
// to the full week nearest the receiver's current week, from 128 weeks back
// to 127 weeks ahead. The leap second is inserted (or a second dropped) at
// the end of day DN of that week, DN counting 1...7 from Sunday.
#pragma once
#include <cstdint>
#include <string>

#include "zelk/reports/TimingPackets.h"
#include "zelk/reports/SystemData.h"

// The full week whose low 8 bits are `week8` (only those bits are used),
// nearest `currentWeek`.
uint32_t ResolveEightBitWeek(uint32_t week8, uint32_t currentWeek);

struct LeapSecondEvent {
    enum class State : uint8_t {
        None,          // delta-t LSF equals delta-t LS: nothing scheduled
        Scheduled,     // the fields below hold the event
        BadDayNumber,  // DN outside 1...7: no date can be given
    };
    State state = State::None;
    int32_t step = 0;          // s, delta-t LSF - delta-t LS (+1: a second is inserted)
    uint32_t week = 0;         // full week of the leap second
    uint16_t dayNumber = 0;    // 1 = Sunday ... 7 = Saturday, as sent
    uint16_t year = 0, month = 0, day = 0;  // UTC date of the day it ends
};

// The leap second of `utc` against the receiver's current (full) week.
LeapSecondEvent LeapSecondFor(const UtcParameters& utc, uint32_t currentWeek);

// "31 Dec 2016 23:59:60 UTC" for an inserted second, "31 Dec 2016 23:59:58 UTC"
// (the last second of that day) for a dropped one, "31 Dec 2016 24:00:00 UTC,
// step %+d s" for a step of any other size; empty when nothing is scheduled
// and "day number %u is not 1-7" for a bad day number.
std::string LeapSecondText(const LeapSecondEvent& e);
