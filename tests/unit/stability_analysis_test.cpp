// The stability table of StabilityAnalysis.h against straight
// implementations of the published sums, the coverage of its intervals and
// the hit rate of its noise identification on generated power-law noise,
// its telecom masks, drift removal and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sstream>

#include "stability/Edf.h"
#include "stability/NoiseId.h"
#include "stability/PhasePoints.h"
#include "stability/StabilityAnalysis.h"
#include "stability/StabilityReport.h"
#include "stability/TelecomMasks.h"
#include "stability/TotalDeviations.h"

namespace {
using Vec = std::vector<double>;

Vec ReferenceFrequencies()
{
    Vec y;
    uint64_t n = 1234567890;
    for (int i = 0; i < 1000; ++i) {
        y.push_back(double(n) / 2147483647.0);
        n = (16807 * n) % 2147483647;
    }
    return y;
}

Vec Integrate(const Vec& y)
{
    Vec x{0.0};
    for (const double v : y)
        x.push_back(x.back() + v);
    return x;
}

// Flicker noise (spectrum 1/f) as a sum of first-order autoregressive
// processes of equal power with corners two per octave from 0.5 down to
// about 1e-5 cycles per sample, each started stationary: its covariance at
// lag k is sum_j a_j^k exactly.
struct Flicker {
    std::vector<double> a;
    Flicker()
    {
        for (int j = 0; j < 32; ++j)
            a.push_back(std::exp(-2 * M_PI * 0.5 * std::pow(2.0, -0.5 * j)));
    }
    Vec operator()(size_t n, std::mt19937& gen) const
    {
        std::normal_distribution<double> g(0.0, 1.0);
        Vec out(n, 0.0);
        for (const double aj : a) {
            const double b = std::sqrt(1 - aj * aj);
            double u = g(gen);
            for (size_t i = 0; i < n; ++i) {
                out[i] += u;
                u = aj * u + b * g(gen);
            }
        }
        return out;
    }
    double covariance(size_t k) const
    {
        double s = 0;
        for (const double aj : a)
            s += std::pow(aj, double(k));
        return s;
    }
};

Vec White(size_t n, std::mt19937& gen)
{
    std::normal_distribution<double> g(0.0, 1.0);
    Vec w(n);
    for (double& v : w)
        v = g(gen);
    return w;
}

constexpr PowerLawNoise kNoises[] = {PowerLawNoise::WhitePm, PowerLawNoise::FlickerPm, PowerLawNoise::WhiteFm,
                                     PowerLawNoise::FlickerFm, PowerLawNoise::RandomWalkFm};

// n phase points of one power-law noise (tau0 = 1 s), in seconds.
Vec Noise(PowerLawNoise type, size_t n, uint32_t seed)
{
    std::mt19937 gen(seed);
    Vec x;
    switch (type) {
    case PowerLawNoise::WhitePm: x = White(n, gen); break;
    case PowerLawNoise::FlickerPm: x = Flicker()(n, gen); break;
    case PowerLawNoise::WhiteFm: x = Integrate(White(n - 1, gen)); break;
    case PowerLawNoise::FlickerFm: x = Integrate(Flicker()(n - 1, gen)); break;
    case PowerLawNoise::RandomWalkFm: x = Integrate(Integrate(White(n - 2, gen))); break;
    }
    for (double& v : x)
        v *= 1e-9;
    return x;
}

// ---- The published sums, written out as they read (phase points x, tau0 = 1).

double LiteralTotdev(const Vec& x, int64_t m)
{
    const int64_t N = int64_t(x.size());
    // x* over -(N-2) .. 2N-3, reflected and inverted about each end.
    Vec e(size_t(3 * N - 4));
    const int64_t off = N - 2;
    for (int64_t i = 0; i < N; ++i)
        e[size_t(off + i)] = x[size_t(i)];
    for (int64_t j = 1; j <= N - 2; ++j) {
        e[size_t(off - j)] = 2 * x[0] - x[size_t(j)];
        e[size_t(off + N - 1 + j)] = 2 * x[size_t(N - 1)] - x[size_t(N - 1 - j)];
    }
    double sum = 0;
    for (int64_t i = 1; i <= N - 2; ++i) {
        const double d = e[size_t(off + i - m)] - 2 * e[size_t(off + i)] + e[size_t(off + i + m)];
        sum += d * d;
    }
    return std::sqrt(sum / (2.0 * double(m * m) * double(N - 2)));
}

// 3m values less their half-average slope, mirrored (end values repeated)
// to 9m.
Vec Reflected(const Vec& v)
{
    const size_t len = v.size(), h = len / 2;
    double a = 0, b = 0;
    for (size_t i = 0; i < h; ++i) {
        a += v[i] / double(h);
        b += v[len - h + i] / double(h);
    }
    const double slope = (b - a) / double(len - h);
    Vec d(len);
    for (size_t i = 0; i < len; ++i)
        d[i] = v[i] - slope * double(i);
    Vec e;
    for (size_t j = len; j >= 1; --j)
        e.push_back(d[j - 1]);
    e.insert(e.end(), d.begin(), d.end());
    for (size_t j = 1; j <= len; ++j)
        e.push_back(d[len - j]);
    return e;
}

// Mean over the 6m positions of the squared second difference of m-point averages.
double AveragedSecondDifferences(const Vec& e, int64_t m)
{
    double sum = 0;
    for (int64_t i = 0; i < 6 * m; ++i) {
        double z = 0;
        for (int64_t k = 0; k < m; ++k)
            z += (e[size_t(i + 2 * m + k)] - 2 * e[size_t(i + m + k)] + e[size_t(i + k)]) / double(m);
        sum += z * z;
    }
    return sum / double(6 * m);
}

double LiteralMtot(const Vec& x, int64_t m)
{
    const int64_t N = int64_t(x.size());
    double sum = 0;
    for (int64_t n = 0; n + 3 * m <= N; ++n)
        sum += AveragedSecondDifferences(Reflected(Vec(x.begin() + n, x.begin() + n + 3 * m)), m);
    return std::sqrt(sum / double(N - 3 * m + 1) / (2.0 * double(m * m)));
}

double LiteralHtot(const Vec& x, int64_t m)
{
    Vec y;
    for (size_t i = 0; i + 1 < x.size(); ++i)
        y.push_back(x[i + 1] - x[i]);
    const int64_t M = int64_t(y.size());
    double sum = 0;
    for (int64_t n = 0; n + 3 * m <= M; ++n)
        sum += AveragedSecondDifferences(Reflected(Vec(y.begin() + n, y.begin() + n + 3 * m)), m);
    return std::sqrt(sum / double(M - 3 * m + 1) / 6.0);
}

double LiteralTheo1(const Vec& x, int64_t m)
{
    const int64_t N = int64_t(x.size());
    double sum = 0;
    for (int64_t i = 0; i < N - m; ++i)
        for (int64_t d = 0; d < m / 2; ++d) {
            const double t = (x[size_t(i)] - x[size_t(i - d + m / 2)]) + (x[size_t(i + m)] - x[size_t(i + d + m / 2)]);
            sum += t * t / double(m / 2 - d);
        }
    return std::sqrt(sum / (0.75 * double(N - m) * double(m * m)));
}

double LiteralHdev(const Vec& x, int64_t m)
{
    double sum = 0;
    int64_t k = 0;
    for (size_t i = 0; i + 3 * m < x.size(); i += size_t(m), ++k) {
        const double h = x[i + 3 * m] - 3 * x[i + 2 * m] + 3 * x[i + m] - x[i];
        sum += h * h;
    }
    return std::sqrt(sum / (6.0 * double(m * m) * double(k)));
}

double LiteralMtie(const Vec& x, int64_t k)
{
    double best = 0;
    for (size_t i = 0; i + k < x.size(); ++i) {
        const auto [lo, hi] = std::minmax_element(x.begin() + i, x.begin() + i + k + 1);
        best = std::max(best, *hi - *lo);
    }
    return best;
}

double LiteralTieRms(const Vec& x, int64_t k)
{
    double sum = 0;
    for (size_t i = 0; i + k < x.size(); ++i)
        sum += (x[i + k] - x[i]) * (x[i + k] - x[i]);
    return std::sqrt(sum / double(x.size() - k));
}

double RelDiff(double a, double b) { return std::fabs(a - b) / std::max(std::fabs(b), 1e-300); }

std::string Digits7(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6e", v);
    return text;
}

PhasePoints Points(const Vec& x)
{
    PhasePoints p;
    p.build({StabilityData::Phase, 1.0, x});
    return p;
}
} // namespace

// Every new statistic equals its sum written out, to far better than 7
// significant digits (MTIE exactly), on the reference set and on each of
// the five noises; the published values of the reference set come out of
// the whole table too.
TEST(StabilityAnalysis, StatisticsMatchTheirPublishedSums)
{
    std::vector<std::pair<std::string, Vec>> records = {{"reference", Integrate(ReferenceFrequencies())}};
    for (const PowerLawNoise t : kNoises)
        records.push_back({NoiseName(t), Noise(t, 1000, 11 + uint32_t(int(t) + 2))});
    const std::vector<int64_t> factors = {1, 2, 4, 8, 16, 32, 64};
    for (const auto& [name, x] : records) {
        AnalysisOptions opt;
        opt.factors = factors;
        opt.biasCorrection = false;
        const AnalysisResult r = AnalyseStability({StabilityData::Phase, 1.0, x}, opt);
        ASSERT_TRUE(r.error.empty()) << r.error;
        for (const AnalysisRow& row : r.rows) {
            const int64_t m = row.m;
            const int64_t mt = std::max<int64_t>(2, 2 * std::llround(2.0 * double(m) / 3.0));
            const struct { Stat s; double literal; } cases[] = {
                {Stat::Totdev, LiteralTotdev(x, m)},
                {Stat::Mtot, LiteralMtot(x, m)},
                {Stat::Ttot, LiteralMtot(x, m) * double(m) / std::sqrt(3.0)},
                {Stat::Htot, LiteralHtot(x, m)},
                {Stat::Theo1, LiteralTheo1(x, mt)},
                {Stat::Hdev, LiteralHdev(x, m)},
                {Stat::TieRms, LiteralTieRms(x, m)},
            };
            for (const auto& c : cases) {
                if (m == 1 && (c.s == Stat::Mtot || c.s == Stat::Ttot)) {
                    EXPECT_FALSE(row[c.s].computed);
                    continue;
                }
                ASSERT_TRUE(row[c.s].computed) << name << ' ' << StatName(c.s) << " m=" << m;
                EXPECT_LT(RelDiff(row[c.s].value, c.literal), 1e-9) << name << ' ' << StatName(c.s) << " m=" << m;
            }
            EXPECT_EQ(row[Stat::Theo1].tau, 0.75 * double(mt));
            EXPECT_EQ(row[Stat::Mtie].value, LiteralMtie(x, m)) << name << " m=" << m;
        }
        // The octave pass gives the same MTIE as the one-window queue.
        const PhasePoints p = Points(x);
        const std::vector<RawStatistic> oct = MtieOctaves(p);
        ASSERT_EQ(oct.size(), 10u);
        for (size_t j = 0; j < oct.size(); ++j) {
            EXPECT_EQ(oct[j].value, Mtie(p, int64_t(1) << j).value) << name << " window " << (1 << j);
            EXPECT_EQ(oct[j].terms, int64_t(x.size()) - (int64_t(1) << j));
        }
    }
    // The published values of the reference set (given as frequency).
    AnalysisOptions opt;
    opt.factors = {1, 10, 100};
    const AnalysisResult r = AnalyseStability({StabilityData::Frequency, 1.0, ReferenceFrequencies()}, opt);
    ASSERT_EQ(r.rows.size(), 3u);
    const char* published[3][4] = {{"2.922319e-01", "2.922319e-01", "2.922319e-01", "1.687202e-01"},
                                   {"9.965736e-02", "9.159953e-02", "6.172376e-02", "3.563623e-01"},
                                   {"3.897804e-02", "3.241343e-02", "2.170921e-02", "1.253382e+00"}};
    for (size_t k = 0; k < 3; ++k) {
        const Stat s[4] = {Stat::Adev, Stat::Oadev, Stat::Mdev, Stat::Tdev};
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(Digits7(r.rows[k][s[j]].value), published[k][j]) << StatName(s[j]) << " m=" << r.rows[k].m;
    }
}

// TheoBR is Theo1 times the mean ratio of the Allan variance to Theo1 at
// (9 + 3i) tau0 over i = 0 .. 0.1 N / 3 - 3, written out.
TEST(StabilityAnalysis, TheoBrScalesTheo1ByTheRecordsBiasRatio)
{
    const Vec x = Noise(PowerLawNoise::FlickerFm, 400, 8);
    const int64_t N = int64_t(x.size());
    double sum = 0;
    const int64_t count = int64_t(std::floor(0.1 * double(N) / 3.0)) - 3;
    for (int64_t i = 0; i <= count; ++i) {
        const int64_t m = 9 + 3 * i;
        double a = 0;
        for (int64_t j = 0; j + 2 * m < N; ++j) {
            const double d = x[size_t(j + 2 * m)] - 2 * x[size_t(j + m)] + x[size_t(j)];
            a += d * d;
        }
        a /= 2.0 * double(m * m) * double(N - 2 * m);
        const double t = LiteralTheo1(x, 12 + 4 * i);
        sum += a / (t * t);
    }
    const double ratio = sum / double(count + 1);
    AnalysisOptions opt;
    opt.factors = {1, 8, 32};
    opt.stats = {Stat::TheoBr, Stat::Theo1};
    const AnalysisResult r = AnalyseStability({StabilityData::Phase, 1.0, x}, opt);
    for (const AnalysisRow& row : r.rows) {
        ASSERT_TRUE(row[Stat::TheoBr].computed);
        EXPECT_LT(RelDiff(row[Stat::TheoBr].value, row[Stat::Theo1].value * std::sqrt(ratio)), 1e-9) << row.m;
        EXPECT_EQ(row[Stat::TheoBr].tau, row[Stat::Theo1].tau);
    }
    // Beyond its work limit it is left out, not approximated.
    opt.factors = {1};
    const AnalysisResult big = AnalyseStability({StabilityData::Phase, 1.0, Noise(PowerLawNoise::WhiteFm, 40000, 2)}, opt);
    EXPECT_FALSE(big.rows[0][Stat::TheoBr].computed);
}

// The bias corrections divide the variances by their factor for the
// identified noise, and only when asked.
TEST(StabilityAnalysis, BiasCorrectionFollowsTheNoise)
{
    const Vec x = Noise(PowerLawNoise::RandomWalkFm, 800, 3);
    AnalysisOptions opt;
    opt.factors = {8};
    opt.stats = {Stat::Totdev, Stat::Mtot};
    const AnalysisResult on = AnalyseStability({StabilityData::Phase, 1.0, x}, opt);
    opt.biasCorrection = false;
    const AnalysisResult off = AnalyseStability({StabilityData::Phase, 1.0, x}, opt);
    ASSERT_EQ(on.rows[0].noise.noise, PowerLawNoise::RandomWalkFm);
    const double tauOverT = 8.0 / 799.0;
    EXPECT_LT(RelDiff(on.rows[0][Stat::Totdev].value, off.rows[0][Stat::Totdev].value / std::sqrt(1 - 0.75 * tauOverT)), 1e-12);
    EXPECT_LT(RelDiff(on.rows[0][Stat::Mtot].value, off.rows[0][Stat::Mtot].value * std::sqrt(1.31)), 1e-12);
}

namespace {
// Variance of sum_j w(j) y(j) for a stationary y of covariance c.
double Variance(const Vec& w, const Vec& c)
{
    double s = 0;
    for (size_t a = 0; a < w.size(); ++a)
        for (size_t b = 0; b < w.size(); ++b) {
            const size_t lag = a > b ? a - b : b - a;
            s += w[a] * w[b] * (lag < c.size() ? c[lag] : 0.0);
        }
    return s;
}

// True Allan and modified Allan deviations at m of frequency noise with
// covariance c (tau0 = 1, scaled by 1e-9 as Noise() is).
void TrueDeviations(const Vec& c, int64_t m, double& adev, double& mdev)
{
    Vec wa(size_t(2 * m), 0.0);
    for (int64_t j = 0; j < m; ++j) {
        wa[size_t(j)] = -1.0;
        wa[size_t(j + m)] = 1.0;
    }
    adev = 1e-9 * std::sqrt(Variance(wa, c) / (2.0 * double(m * m)));
    // (1/m) sum_k of the second differences of the phase, as weights on y.
    Vec wm(size_t(3 * m - 1), 0.0);
    for (int64_t k = 0; k < m; ++k)
        for (int64_t j = 0; j < m; ++j) {
            wm[size_t(k + j)] -= 1.0 / double(m);
            wm[size_t(k + m + j)] += 1.0 / double(m);
        }
    mdev = 1e-9 * std::sqrt(Variance(wm, c) / (2.0 * double(m * m)));
}
} // namespace

// On 1000 records of white FM and of flicker FM the 68.3 % and 95 %
// intervals of OADEV, MDEV and TOTDEV (whose bias-corrected value estimates
// the Allan deviation) contain the true deviation about as often as they
// say, at three averaging times, with the noise as identified. MTOT's
// (from m = 2) are printed beside them.
TEST(StabilityAnalysis, IntervalsCoverTheTrueDeviation)
{
    constexpr int kRecords = 1000;
    constexpr size_t kPoints = 1024;
    const std::vector<int64_t> factors = {1, 4, 16};
    const Flicker flicker;
    for (const PowerLawNoise type : {PowerLawNoise::WhiteFm, PowerLawNoise::FlickerFm}) {
        Vec c;
        if (type == PowerLawNoise::WhiteFm)
            c = {1.0};
        else
            for (size_t k = 0; k < 64; ++k)
                c.push_back(flicker.covariance(k));
        struct Truth { double adev, mdev; };
        std::vector<Truth> truth;
        for (const int64_t m : factors) {
            Truth t{};
            TrueDeviations(c, m, t.adev, t.mdev);
            truth.push_back(t);
        }
        constexpr Stat kCovered[] = {Stat::Oadev, Stat::Mdev, Stat::Totdev, Stat::Mtot};
        // [factor][statistic][68, 95]
        int hits[3][4][2] = {};
        for (int rec = 0; rec < kRecords; ++rec) {
            AnalysisOptions opt;
            opt.factors = factors;
            opt.stats = {Stat::Oadev, Stat::Mdev, Stat::Totdev, Stat::Mtot};
            const AnalysisResult r = AnalyseStability(
                {StabilityData::Phase, 1.0, Noise(type, kPoints, 1000 + uint32_t(rec))}, opt);
            ASSERT_TRUE(r.error.empty());
            for (size_t k = 0; k < factors.size(); ++k)
                for (int s = 0; s < 4; ++s) {
                    const StatValue& v = r.rows[k][kCovered[s]];
                    const double t = s % 2 == 0 ? truth[k].adev : truth[k].mdev;
                    if (!v.hasInterval()) {
                        ASSERT_TRUE(kCovered[s] == Stat::Mtot && factors[k] == 1);
                        continue;
                    }
                    hits[k][s][0] += v.low <= t && t <= v.high;
                    double lo = 0, hi = 0;
                    ASSERT_TRUE(ChiSquaredInterval(v.value, v.edf, 0.95, lo, hi));
                    hits[k][s][1] += lo <= t && t <= hi;
                }
        }
        for (size_t k = 0; k < factors.size(); ++k)
            for (int s = 0; s < 4; ++s) {
                const double p68 = 100.0 * hits[k][s][0] / kRecords, p95 = 100.0 * hits[k][s][1] / kRecords;
                const bool asserted = kCovered[s] != Stat::Mtot;
                if (!asserted && factors[k] == 1)
                    continue;   // no MTOT at m = 1
                std::printf("coverage %s %s m=%lld: %.1f %% (68.3), %.1f %% (95)\n", NoiseName(type),
                            StatName(kCovered[s]), static_cast<long long>(factors[k]), p68, p95);
                if (!asserted)
                    continue;
                EXPECT_GE(p68, 63.0) << NoiseName(type) << " m=" << factors[k] << ' ' << StatName(kCovered[s]);
                EXPECT_LE(p68, 73.0) << NoiseName(type) << " m=" << factors[k] << ' ' << StatName(kCovered[s]);
                EXPECT_GE(p95, 92.0) << NoiseName(type) << " m=" << factors[k] << ' ' << StatName(kCovered[s]);
                EXPECT_LE(p95, 98.0) << NoiseName(type) << " m=" << factors[k] << ' ' << StatName(kCovered[s]);
            }
    }
}

// Each of the five noises is named right in at least 90 % of records at
// every averaging time that leaves 100 points or more.
TEST(StabilityAnalysis, NoiseIdentifiedAtAveragingTimesWithEnoughPoints)
{
    constexpr int kRecords = 100;
    constexpr size_t kPoints = 4096;
    for (const PowerLawNoise type : kNoises) {
        std::vector<int64_t> factors;
        for (int64_t m = 1; int64_t(kPoints) / m >= 100; m *= 2)
            factors.push_back(m);
        std::vector<int> right(factors.size(), 0);
        for (int rec = 0; rec < kRecords; ++rec) {
            const PhasePoints p = Points(Noise(type, kPoints, 5000 + uint32_t(rec)));
            for (size_t k = 0; k < factors.size(); ++k)
                right[k] += IdentifyNoise(p, factors[k]).noise == type;
        }
        for (size_t k = 0; k < factors.size(); ++k) {
            std::printf("noise id %s m=%lld (%lld points): %d %%\n", NoiseName(type),
                        static_cast<long long>(factors[k]), static_cast<long long>(int64_t(kPoints) / factors[k]),
                        right[k] * 100 / kRecords);
            EXPECT_GE(right[k] * 100, 90 * kRecords) << NoiseName(type) << " m=" << factors[k];
        }
    }
}

// With too few points for the lag-1 method the B1 ratio still tells the FM
// noises apart, and a short record of one noise is named by it.
TEST(StabilityAnalysis, FewPointsFallBackToTheVarianceRatio)
{
    int right = 0;
    for (uint32_t seed = 0; seed < 50; ++seed) {
        const PhasePoints p = Points(Noise(PowerLawNoise::RandomWalkFm, 400, seed));
        const NoiseEstimate e = IdentifyNoise(p, 16);   // 25 decimated points
        EXPECT_EQ(e.method, NoiseMethod::B1);
        right += e.noise == PowerLawNoise::RandomWalkFm || e.noise == PowerLawNoise::FlickerFm;
    }
    EXPECT_GE(right, 45);
}

// Bad input gets a message and no row; good input never gives a value, a
// bound or an EDF that is not a finite number, gaps included.
TEST(StabilityAnalysis, BadInputIsRefusedAndResultsAreNeverNaN)
{
    const double nan = std::nan(""), inf = INFINITY;
    struct Case { const char* what; StabilitySeries s; AnalysisOptions opt; };
    AnalysisOptions longTau;
    longTau.factors = {50};
    AnalysisOptions badConfidence;
    badConfidence.confidence = 1.5;
    AnalysisOptions badMask;
    badMask.mask = "g999";
    const Case cases[] = {
        {"empty", {StabilityData::Phase, 1.0, {}}, {}},
        {"one value", {StabilityData::Phase, 1.0, {1e-9}}, {}},
        {"all equal", {StabilityData::Phase, 1.0, Vec(100, 3e-9)}, {}},
        {"all equal frequency", {StabilityData::Frequency, 1.0, Vec(100, 1e-11)}, {}},
        {"all missing", {StabilityData::Phase, 1.0, {nan, inf, -inf, nan}}, {}},
        {"tau0 zero", {StabilityData::Phase, 0.0, Integrate(Vec(50, 1.0))}, {}},
        {"tau0 negative", {StabilityData::Phase, -1.0, Integrate(Vec(50, 1.0))}, {}},
        {"tau0 nan", {StabilityData::Phase, nan, Integrate(Vec(50, 1.0))}, {}},
        {"tau longer than the record", {StabilityData::Phase, 1.0, Noise(PowerLawNoise::WhitePm, 60, 1)}, longTau},
        {"confidence", {StabilityData::Phase, 1.0, Noise(PowerLawNoise::WhitePm, 60, 1)}, badConfidence},
        {"mask", {StabilityData::Phase, 1.0, Noise(PowerLawNoise::WhitePm, 60, 1)}, badMask},
    };
    for (const Case& c : cases) {
        const AnalysisResult r = AnalyseStability(c.s, c.opt);
        EXPECT_FALSE(r.error.empty()) << c.what;
        EXPECT_TRUE(r.rows.empty()) << c.what;
    }
    // Gaps of both kinds, and a record so short that most statistics have
    // nothing: whatever is computed is finite and inside its interval.
    Vec x = Noise(PowerLawNoise::FlickerFm, 600, 9);
    for (size_t i = 50; i < 600; i += 97)
        x[i] = (i % 2) ? nan : inf;
    for (const Vec& v : {x, Vec{1e-9, 3e-9, 2e-9}, Vec{0.0, 1e-9, 0.5e-9, 2e-9, 1.5e-9}})
        for (const StabilityData kind : {StabilityData::Phase, StabilityData::Frequency}) {
            AnalysisOptions opt;
            opt.mask = "prtc-a";
            const AnalysisResult r = AnalyseStability({kind, 1.0, v}, opt);
            ASSERT_TRUE(r.error.empty()) << r.error;
            ASSERT_FALSE(r.rows.empty());
            for (const AnalysisRow& row : r.rows)
                for (int s = 0; s < kStats; ++s) {
                    const StatValue& sv = row.stat[size_t(s)];
                    if (!sv.computed)
                        continue;
                    EXPECT_TRUE(std::isfinite(sv.value) && sv.value >= 0) << StatName(Stat(s)) << " m=" << row.m;
                    if (sv.hasInterval()) {
                        EXPECT_TRUE(std::isfinite(sv.edf) && std::isfinite(sv.low) && std::isfinite(sv.high));
                        EXPECT_LE(sv.low, sv.value);
                        EXPECT_GE(sv.high, sv.value);
                    }
                }
        }
    // A gap leaves out the terms that span it, of every statistic.
    AnalysisOptions opt;
    opt.factors = {4};
    const Vec clean = Noise(PowerLawNoise::WhiteFm, 300, 4);
    Vec holed = clean;
    holed[150] = nan;
    const AnalysisResult a = AnalyseStability({StabilityData::Phase, 1.0, clean}, opt);
    const AnalysisResult b = AnalyseStability({StabilityData::Phase, 1.0, holed}, opt);
    for (int s = 0; s < kStats; ++s)
        EXPECT_LT(b.rows[0].stat[size_t(s)].terms, a.rows[0].stat[size_t(s)].terms) << StatName(Stat(s));
}

TEST(StabilityAnalysis, TelecomMaskVerdicts)
{
    struct Case { const char* mask; MaskQuantity q; double tau, value; MaskVerdict v; };
    const double us = 1e-6, ns = 1e-9;
    const Case cases[] = {
        {"prtc-a", MaskQuantity::Mtie, 0.2, 0.0, MaskVerdict::NoVerdict},        // below its range
        {"prtc-a", MaskQuantity::Mtie, 0.273, 0.02507 * us, MaskVerdict::Pass},
        {"prtc-a", MaskQuantity::Mtie, 100, 0.0525 * us, MaskVerdict::Pass},     // limit 0.0525 us
        {"prtc-a", MaskQuantity::Mtie, 100, 0.0526 * us, MaskVerdict::Fail},
        {"prtc-a", MaskQuantity::Mtie, 1e5, 0.1 * us, MaskVerdict::Pass},
        {"prtc-b", MaskQuantity::Mtie, 100, 0.041 * us, MaskVerdict::Fail},
        {"prtc-b", MaskQuantity::Mtie, 50, 0.0387 * us, MaskVerdict::Pass},
        {"g811", MaskQuantity::Mtie, 1e4, 0.39 * us, MaskVerdict::Pass},         // 1e-5 tau + 0.29 us
        {"g811", MaskQuantity::Mtie, 1e4, 0.3901 * us, MaskVerdict::Fail},
        {"prtc-a", MaskQuantity::Tdev, 10, 3 * ns, MaskVerdict::Pass},
        {"prtc-a", MaskQuantity::Tdev, 500, 15.1 * ns, MaskVerdict::Fail},
        {"prtc-a", MaskQuantity::Tdev, 2e4, 1 * ns, MaskVerdict::NoVerdict},     // beyond 10000 s
        {"prtc-b", MaskQuantity::Tdev, 200, 2 * ns, MaskVerdict::Pass},
        {"prtc-b", MaskQuantity::Tdev, 1e6, 5.1 * ns, MaskVerdict::Fail},
        {"g811", MaskQuantity::Tdev, 1000, 29.99 * ns, MaskVerdict::Pass},
        {"g811", MaskQuantity::Tdev, 10, std::nan(""), MaskVerdict::NoVerdict},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckMask(c.mask, c.q, c.tau, c.value), c.v) << c.mask << " tau " << c.tau;
    // Each mask is continuous where its segments meet.
    for (const std::string_view name : TelecomMaskNames())
        for (const MaskSegment& s : TelecomMaskTable())
            if (s.mask == name && std::isfinite(s.tauTo)) {
                double below = 0, above = 0;
                ASSERT_TRUE(MaskLimit(name, s.quantity, s.tauTo, below));
                if (MaskLimit(name, s.quantity, s.tauTo * (1 + 1e-12), above)) {
                    EXPECT_LT(RelDiff(above, below), 1e-3) << name << " at " << s.tauTo;
                }
            }
    EXPECT_EQ(TelecomMaskNames().size(), 3u);
    // A mask's segments of one quantity, taken once for many averaging
    // times, are all of the table's for it; a name that is no mask has none.
    for (const std::string_view name : TelecomMaskNames())
        for (const MaskQuantity q : {MaskQuantity::Mtie, MaskQuantity::Tdev}) {
            const std::span<const MaskSegment> segments = MaskSegments(name, q);
            const auto inTable = std::count_if(TelecomMaskTable().begin(), TelecomMaskTable().end(),
                                               [&](const MaskSegment& s) { return s.mask == name && s.quantity == q; });
            EXPECT_EQ(std::ptrdiff_t(segments.size()), inTable) << name;
            for (const MaskSegment& s : segments)
                EXPECT_TRUE(s.mask == name && s.quantity == q) << name;
        }
    EXPECT_TRUE(MaskSegments("g999", MaskQuantity::Mtie).empty());
    EXPECT_TRUE(MaskSegments("prtc", MaskQuantity::Tdev).empty());
}

// A known drift is found and taken out by both fits, for phase and for
// frequency data, and a gap does not disturb the fit.
TEST(StabilityAnalysis, DriftIsRemovedAndReportedPerDay)
{
    const double drift = 2e-14;   // per second
    std::mt19937 gen(2);
    const Vec w = White(4000, gen);
    Vec y(w.size()), x;
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = 1e-12 * w[i] + 5e-11 + drift * double(i);
    x = Integrate(y);
    x[1000] = std::nan("");
    for (const DriftRemoval method : {DriftRemoval::LinearFrequency, DriftRemoval::QuadraticPhase})
        for (const StabilityData kind : {StabilityData::Phase, StabilityData::Frequency}) {
            AnalysisOptions opt;
            opt.drift = method;
            opt.factors = {512};
            opt.stats = {Stat::Oadev};
            const AnalysisResult r = AnalyseStability({kind, 1.0, kind == StabilityData::Phase ? x : y}, opt);
            ASSERT_TRUE(r.drift.fitted);
            EXPECT_NEAR(r.drift.perDay(), drift * 86400, drift * 86400 * 0.02) << DriftRemovalName(method);
            // Without drift the Allan deviation of white FM at 512 s is about
            // 1e-12 / sqrt(512); the drift alone would add drift * 512 / sqrt(2).
            EXPECT_LT(r.rows[0][Stat::Oadev].value, 3e-12 / std::sqrt(512.0)) << DriftRemovalName(method);
        }
}

// The EDF of the Allan variance agrees with the published closed forms for
// the overlapping Allan variance (white PM and white FM) within a few
// percent, and the interval brackets the value.
TEST(StabilityAnalysis, EdfAgreesWithClosedForms)
{
    for (const int64_t N : {101, 1001, 10001})
        for (const int64_t m : {1, 4, 10, 30}) {
            if (3 * m > N / 3)
                continue;
            const double n = double(N), M = double(m);
            const double wpm = (n + 1) * (n - 2 * M) / (2 * (n - M));
            const double wfm = (3 * (n - 1) / (2 * M) - 2 * (n - 2) / n) * 4 * M * M / (4 * M * M + 5);
            EXPECT_NEAR(FiniteDifferenceEdf(2, 2, m, false, true, N) / wpm, 1.0, 0.05) << N << ' ' << m;
            EXPECT_NEAR(FiniteDifferenceEdf(0, 2, m, false, true, N) / wfm, 1.0, 0.05) << N << ' ' << m;
        }
    double lo = 0, hi = 0;
    ASSERT_TRUE(ChiSquaredInterval(1.0, 100, 0.683, lo, hi));
    EXPECT_LT(lo, 1.0);
    EXPECT_GT(hi, 1.0);
    EXPECT_FALSE(ChiSquaredInterval(1.0, 0, 0.683, lo, hi));
}

// The JSON is one valid document: an object per averaging time whose
// numbers read back to the table's, null (never NaN) where a statistic has
// no value, and the text table has a "-" there.
TEST(StabilityAnalysis, JsonAndTextHoldTheTableWithoutNaN)
{
    // 9 points: at m = 4 the modified and Hadamard terms do not fit.
    const Vec x = Noise(PowerLawNoise::WhiteFm, 9, 1);
    AnalysisOptions opt;
    opt.mask = "prtc-a";
    const AnalysisResult r = AnalyseStability({StabilityData::Phase, 1.0, x}, opt);
    ASSERT_TRUE(r.error.empty());
    AnalysisTableFormat f;
    for (int i = 0; i < kStats; ++i)
        f.stats.push_back(Stat(i));
    f.mask = true;
    std::ostringstream json, text;
    WriteAnalysisJson(json, r, f);
    f.intervals = true;
    WriteAnalysisTable(text, r, f);
    for (const std::string& out : {json.str(), text.str()}) {
        EXPECT_EQ(out.find("nan"), std::string::npos) << out;
        EXPECT_EQ(out.find("inf"), std::string::npos) << out;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json.str()), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.str();
    const QJsonArray rows = doc.array();
    ASSERT_EQ(rows.size(), qsizetype(r.rows.size()));
    int nulls = 0;
    for (qsizetype k = 0; k < rows.size(); ++k) {
        const QJsonObject o = rows[k].toObject();
        const AnalysisRow& row = r.rows[size_t(k)];
        EXPECT_EQ(o["tau"].toDouble(), row.tau);
        EXPECT_EQ(o["n"].toInteger(), row.n);
        for (const Stat s : f.stats) {
            const QString name = StatName(s);
            const StatValue& v = row[s];
            ASSERT_TRUE(o.contains(name)) << StatName(s);
            if (v.computed)
                EXPECT_EQ(o[name].toDouble(), v.value) << StatName(s);
            else
                nulls += o[name].isNull();
            EXPECT_EQ(o.contains(name + "_edf"), StatHasInterval(s));
            if (StatHasInterval(s) && v.hasInterval()) {
                EXPECT_EQ(o[name + "_lo"].toDouble(), v.low);
                EXPECT_EQ(o[name + "_hi"].toDouble(), v.high);
            }
        }
    }
    EXPECT_GT(nulls, 0);
    EXPECT_NE(text.str().find(" -"), std::string::npos);
}
