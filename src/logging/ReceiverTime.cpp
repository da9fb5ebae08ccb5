#include "logging/ReceiverTime.h"

namespace {
constexpr int64_t kGpsEpochUnixSeconds = 315964800;   // 1980-01-06 00:00:00 UTC
constexpr int64_t kSecondsPerWeek = 604800;
} // namespace

bool ReceiverUtcSeconds(const PrimaryTiming& p, int64_t& unixSeconds)
{
    if (p.week == 0 || (p.timingFlags & (kTimingFlagTimeNotSet | kTimingFlagNoUtcInfo)))
        return false;
    unixSeconds = kGpsEpochUnixSeconds + int64_t(p.week) * kSecondsPerWeek + int64_t(p.timeOfWeek) -
                  int64_t(p.utcOffset);
    return true;
}
