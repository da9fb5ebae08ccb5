// The receiver's UTC time of an 8F-AB, one rule for every view of it (the
// data log's UTC cell, the plots' time axis, the events' receiver time).
#pragma once
#include <cstddef>
#include <cstdint>

#include "zelk/reports/ReceiverState.h"

// 8F-AB timing flags that say the report carries no UTC time.
constexpr uint8_t kTimingFlagTimeNotSet = 0x04;
constexpr uint8_t kTimingFlagNoUtcInfo = 0x08;

// Seconds since 1970-01-01 00:00:00 UTC: GPS week and time of week less the
// UTC offset. False while the receiver has no UTC time to give: its time is
// not set (0x04), it has no UTC information yet (0x08, so the offset is
// unknown and any date from it may be off by the leap seconds), or it has no
// week (0, before its first fix).
bool ReceiverUtcSeconds(const PrimaryTiming& primary, int64_t& unixSeconds);

// "2026-12-30 04:25:09.000" of a time in ms since 1970 UTC.
void FormatUtcMs(int64_t ms, char* out, size_t size);
