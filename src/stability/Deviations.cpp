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

DeviationValue DeviationFromSum(long double sum, int64_t terms, double divisor, double scale)
{
    DeviationValue out;
    out.terms = terms;
    if (terms <= 0)
        return out;
    const long double variance = sum / (static_cast<long double>(divisor) * terms);
    // Rounding in a running sum can leave a tiny negative rest.
    out.value = variance > 0 ? double(std::sqrt(variance)) * scale : 0.0;
    const double bound = 1.0 / std::sqrt(double(terms));
    out.low = out.value * (bound < 1 ? 1 - bound : 0.0);
    out.high = out.value * (1 + bound);
    return out;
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
        StabilityRow row;
        row.m = m;
        row.tau = double(m) * series.tau0;
        long double sumA = 0, sumO = 0, sumM = 0, sumH = 0;
        int64_t termsA = 0, termsO = 0, termsM = 0, termsH = 0;

        const int64_t count = n - 2 * m;
        if (count > 0) {
            d2.assign(size_t(count), 0.0);
            for (int64_t i = 0; i < count; ++i) {
                if (!pts.spanIntact(i, i + 2 * m))
                    continue;
                const double d = SecondDifference(x, i, m);
                d2[size_t(i)] = d;
                sumO += static_cast<long double>(d) * d;
                ++termsO;
                if (i % m == 0) {
                    sumA += static_cast<long double>(d) * d;
                    ++termsA;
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
                        sumM += window * window;
                        ++termsM;
                    }
                }
            }
            for (int64_t i = 0; i + 3 * m < n; ++i) {
                if (!pts.spanIntact(i, i + 3 * m))
                    continue;
                const double h = ThirdDifference(x, i, m);
                sumH += static_cast<long double>(h) * h;
                ++termsH;
            }
        }
        const double tau = row.tau;
        row.dev[size_t(Deviation::Adev)] = DeviationFromSum(sumA, termsA, AllanDivisor(tau));
        row.dev[size_t(Deviation::Oadev)] = DeviationFromSum(sumO, termsO, AllanDivisor(tau));
        row.dev[size_t(Deviation::Mdev)] = DeviationFromSum(sumM, termsM, ModifiedDivisor(m, tau));
        row.dev[size_t(Deviation::Tdev)] =
            DeviationFromSum(sumM, termsM, ModifiedDivisor(m, tau), TimeDeviationScale(tau));
        row.dev[size_t(Deviation::Hdev)] = DeviationFromSum(sumH, termsH, HadamardDivisor(tau));
        result.rows.push_back(row);
    }
    return result;
}
