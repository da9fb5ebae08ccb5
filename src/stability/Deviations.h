// Frequency-stability statistics of a series sampled at a fixed interval
// tau0: Allan deviation (non-overlapping and overlapping), modified Allan
// deviation, time deviation and overlapping Hadamard deviation, at averaging
// times tau = m * tau0. Plain C++.
//
// The input is phase (seconds) or fractional frequency; frequency is turned
// into phase by summing it. A missing sample (NaN or infinity, or a second
// that never came) is a gap: every term whose span of phase points includes
// it is left out, never bridged. For phase data a missing point breaks the
// two phase steps beside it; for frequency data a missing value breaks its
// own phase step, since the phase after it is known only up to a constant.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

enum class StabilityData : uint8_t { Phase, Frequency };

enum class Deviation : uint8_t { Adev, Oadev, Mdev, Tdev, Hdev };
constexpr int kDeviations = 5;

// "adev", "oadev", "mdev", "tdev", "hdev".
const char* DeviationName(Deviation d);

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// One deviation at one averaging time. Without terms the value and the
// bounds are NaN. The interval is value * (1 -+ 1/sqrt(terms)), the lower
// bound not below 0.
struct DeviationValue {
    double value = kNoValue;
    int64_t terms = 0;
    double low = kNoValue;
    double high = kNoValue;
};

struct StabilityRow {
    int64_t m = 0;         // averaging factor
    double tau = 0;        // s
    std::array<DeviationValue, kDeviations> dev;
    const DeviationValue& operator[](Deviation d) const { return dev[size_t(d)]; }
};

struct StabilityResult {
    std::vector<StabilityRow> rows;
    int64_t samples = 0;   // values given, missing ones included
    int64_t missing = 0;   // of them missing
    int64_t gaps = 0;      // runs of missing values
};

// A series at a fixed interval; a non-finite value is a missing sample.
struct StabilitySeries {
    StabilityData kind = StabilityData::Phase;
    double tau0 = 1.0;                 // s
    std::vector<double> values;        // s (phase) or fractional frequency
};

enum class TauSpacing : uint8_t { Octave, OneTwoFive };

// Averaging factors 1, 2, 4, ... (or 1, 2, 5, 10, ...) for which a series of
// `values` samples of `kind` gives at least one overlapping Allan term.
std::vector<int64_t> AveragingFactors(StabilityData kind, int64_t values, TauSpacing spacing);

// Every deviation at each factor of `factors` (factors below 1 are skipped).
StabilityResult ComputeStability(const StabilitySeries& series, const std::vector<int64_t>& factors);

// Fills value and bounds from a sum of squared terms: variance = sum /
// (divisor * terms), then the scale (tau for the time deviation).
DeviationValue DeviationFromSum(long double sum, int64_t terms, double divisor, double scale = 1.0);

// Normalising divisors of the variances (of the sums of squared phase
// differences) at tau: 2 tau^2 for the Allan variances, 2 m^2 tau^2 for the
// modified one, 6 tau^2 for the Hadamard variance.
inline double AllanDivisor(double tau) { return 2 * tau * tau; }
inline double ModifiedDivisor(int64_t m, double tau) { return 2 * double(m) * double(m) * tau * tau; }
inline double HadamardDivisor(double tau) { return 6 * tau * tau; }
// TDEV = tau / sqrt(3) * MDEV.
inline double TimeDeviationScale(double tau) { return tau / 1.7320508075688772; }
