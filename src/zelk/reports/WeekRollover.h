// Week-rollover correction. A receiver that counts its week in 10 bits and
// has passed a 1024-week rollover reports dates 19.6 years back (week 1053 in
// 2019). No real report can be from more than 1024 weeks before this program
// was built, so a week earlier than that is moved forward by whole
// 1024-week steps until it is not; a genuine old log (2015) stays as it is.
#pragma once
#include <cstdint>

#include "zelk/reports/ReceiverState.h"

constexpr uint32_t kWeekRolloverSpan = 1024;

enum class WeekRolloverMode : uint8_t { Off, Automatic };

// The setting for live data, and whether a replayed log is corrected too
// (by default a replay shows the log as it was recorded).
struct WeekRolloverSetting {
    WeekRolloverMode mode = WeekRolloverMode::Automatic;
    bool replays = false;
};

// The GPS week holding a calendar date (0 for dates before 6 January 1980).
uint32_t GpsWeekOfDate(int year, unsigned month, unsigned day);

// The GPS week of this program's build date (the compiler's date of the
// file that defines it).
uint32_t BuildGpsWeek();

// The reported week, moved forward by whole 1024-week steps while it is
// earlier than buildWeek - 1024.
uint32_t CorrectedGpsWeek(uint32_t buildWeek, uint32_t reportedWeek);

// Corrects a decoded primary timing report in place: the week, and the date
// and time fields computed from the corrected week and the time of week
// (less the UTC offset when the report's time is UTC). A report whose time
// is not set is left as it is. Returns the weeks added (0: unchanged), which
// are also kept in the report's weekCorrection.
int32_t ApplyWeekRollover(PrimaryTiming& t, uint32_t buildWeek);
