// Telecom limits on MTIE and TDEV as one table of piecewise-linear segments,
// and the verdict of a value at an averaging time. Plain C++.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

enum class MaskQuantity : uint8_t { Mtie, Tdev };

// limit(tau) = offset + slope * tau (seconds) for tauFrom < tau <= tauTo
// (tauFrom inclusive on the first segment of a mask).
struct MaskSegment {
    const char* mask;           // "g811", "prtc-a", "prtc-b"
    MaskQuantity quantity;
    double tauFrom, tauTo;      // s
    double offset, slope;       // s, s per s
};

// A mask's segments of one quantity stand together, in order of tau.
const std::vector<MaskSegment>& TelecomMaskTable();
// The names of the masks, in table order.
std::vector<std::string_view> TelecomMaskNames();
bool IsTelecomMask(std::string_view name);

enum class MaskVerdict : uint8_t { NoVerdict, Pass, Fail };
const char* MaskVerdictName(MaskVerdict v);   // "", "pass", "fail"

// The limit of a mask at tau; false outside its defined averaging times.
bool MaskLimit(std::string_view mask, MaskQuantity q, double tau, double& limit);
// The segments of a mask's limit on one quantity (none for a name that is
// no mask), to take the limit at many averaging times without looking the
// mask up each time.
std::span<const MaskSegment> MaskSegments(std::string_view mask, MaskQuantity q);
bool MaskLimit(std::span<const MaskSegment> segments, double tau, double& limit);
// A value (s) against the limit: no verdict outside the range or for a
// value that is not finite.
MaskVerdict CheckMask(std::string_view mask, MaskQuantity q, double tau, double value);
