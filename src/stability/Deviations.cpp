#include "stability/Deviations.h"

#include <cmath>

#include "stability/PhasePoints.h"

const char* DeviationName(Deviation d)
{
    switch (d) {
    case Deviation::Adev: return "adev";
    case Deviation::Oadev: return "oadev";
    case Deviation::Mdev: return "mdev";
    case Deviation::Tdev: return "tdev";
    case Deviation::Hdev: return "hdev";
    }
    return "";
}

namespace {
// Value and bounds from a sum of squared terms: variance = sum / (divisor *
// terms), then the scale (tau for the time deviation).
DeviationValue FromSum(long double sum, int64_t terms, int64_t independent, double divisor, double scale = 1.0)
{
    DeviationValue out;
    out.terms = terms;
    if (terms <= 0)
        return out;
    const long double variance = sum / (static_cast<long double>(divisor) * terms);
    // Rounding in a running sum can leave a tiny negative rest.
    out.value = variance > 0 ? double(std::sqrt(variance)) * scale : 0.0;
    const double bound = 1.0 / std::sqrt(double(independent > 0 ? independent : 1));
    out.low = out.value * (bound < 1 ? 1 - bound : 0.0);
    out.high = out.value * (1 + bound);
    return out;
}
} // namespace

StabilityRow RowFromSums(int64_t m, double tau0, const DeviationSums& s)
{
    StabilityRow row;
    row.m = m;
    row.tau = double(m) * tau0;
    const double tau = row.tau;
    // Normalising divisors of the variances: 2 tau^2 for the Allan
    // variances, 2 m^2 tau^2 for the modified one, 6 tau^2 for the Hadamard
    // variance; TDEV = tau / sqrt(3) * MDEV.
    const double allan = 2 * tau * tau;
    const double modified = 2 * double(m) * double(m) * tau * tau;
    const double hadamard = 6 * tau * tau;
    row.dev[size_t(Deviation::Adev)] = FromSum(s.adev, s.adevTerms, s.adevTerms, allan);
    row.dev[size_t(Deviation::Oadev)] = FromSum(s.oadev, s.oadevTerms, s.oadevTerms / m, allan);
    row.dev[size_t(Deviation::Mdev)] = FromSum(s.mdev, s.mdevTerms, s.mdevTerms / m, modified);
    row.dev[size_t(Deviation::Tdev)] = FromSum(s.mdev, s.mdevTerms, s.mdevTerms / m, modified, tau / std::sqrt(3.0));
    row.dev[size_t(Deviation::Hdev)] = FromSum(s.hdev, s.hdevTerms, s.hdevTerms / m, hadamard);
    return row;
}

std::vector<int64_t> AveragingFactors(StabilityData kind, int64_t values, TauSpacing spacing)
{
    const int64_t points = kind == StabilityData::Frequency ? values + 1 : values;
    std::vector<int64_t> out;
    static const int64_t kSteps125[] = {1, 2, 5};
    for (int64_t decade = 1, m = 1; 2 * m + 1 <= points;) {
        out.push_back(m);
        if (spacing == TauSpacing::Octave) {
            m *= 2;
        } else {
            // 1, 2, 5, 10, 20, 50, ...
            const int64_t next = out.size() % 3;
            if (next == 0)
                decade *= 10;
            m = kSteps125[next] * decade;
        }
    }
    return out;
}

StabilityResult ComputeStability(const StabilitySeries& series, const std::vector<int64_t>& factors)
{
    StabilityResult result;
    PhasePoints pts;
    pts.build(series);
    result.samples = int64_t(series.values.size());
    result.missing = pts.missing;
    result.gaps = pts.gaps;

    const int64_t n = int64_t(pts.x.size());
    const double* x = pts.x.data();
    std::vector<double> d2;   // second differences of the phase at one factor, 0 where broken
    for (const int64_t m : factors) {
        if (m < 1)
            continue;
        DeviationSums sums;

        const int64_t count = n - 2 * m;
        if (count > 0) {
            d2.assign(size_t(count), 0.0);
            for (int64_t i = 0; i < count; ++i) {
                if (!pts.spanIntact(i, i + 2 * m))
                    continue;
                const double d = SecondDifference(x, i, m);
                d2[size_t(i)] = d;
                sums.oadev += static_cast<long double>(d) * d;
                ++sums.oadevTerms;
                if (i % m == 0) {
                    sums.adev += static_cast<long double>(d) * d;
                    ++sums.adevTerms;
                }
            }
            // Modified Allan: the mean of m neighbouring second differences,
            // kept as a running window sum.
            long double window = 0;
            for (int64_t i = 0; i < count; ++i) {
                window += d2[size_t(i)];
                if (i >= m)
                    window -= d2[size_t(i - m)];
                if (i >= m - 1) {
                    const int64_t j = i - m + 1;
                    if (pts.spanIntact(j, j + 3 * m - 1)) {
                        sums.mdev += window * window;
                        ++sums.mdevTerms;
                    }
                }
            }
            for (int64_t i = 0; i + 3 * m < n; ++i) {
                if (!pts.spanIntact(i, i + 3 * m))
                    continue;
                const double h = ThirdDifference(x, i, m);
                sums.hdev += static_cast<long double>(h) * h;
                ++sums.hdevTerms;
            }
        }
        result.rows.push_back(RowFromSums(m, series.tau0, sums));
    }
    return result;
}
