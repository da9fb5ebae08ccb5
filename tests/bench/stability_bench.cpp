// Cost of the stability statistics: every deviation at every octave
// averaging time over a million phase points, and one update of the running
// statistics over a day's window at 1 Hz.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "stability/Deviations.h"
#include "stability/LiveStability.h"

namespace {
std::vector<double> Phase(size_t n)
{
    std::mt19937 gen(5);
    std::normal_distribution<double> g(0.0, 1.0);
    std::vector<double> x(n);
    double phase = 0, freq = 0;
    for (size_t i = 0; i < n; ++i) {
        freq += 1e-13 * g(gen);
        phase += freq + 2e-11 * g(gen);
        x[i] = phase + 1e-10 * g(gen);
    }
    return x;
}

void BM_AllDeviationsMillionPoints(benchmark::State& state)
{
    const StabilitySeries s{StabilityData::Phase, 1.0, Phase(1000000)};
    const std::vector<int64_t> factors = AveragingFactors(s.kind, int64_t(s.values.size()), TauSpacing::Octave);
    for (auto _ : state) {
        StabilityResult r = ComputeStability(s, factors);
        benchmark::DoNotOptimize(r.rows.data());
    }
    state.counters["taus"] = double(factors.size());
}
BENCHMARK(BM_AllDeviationsMillionPoints)->Unit(benchmark::kMillisecond);

// The window is full, so every update adds and takes out terms at each factor.
void BM_RunningUpdateFullDay(benchmark::State& state)
{
    const std::vector<double> x = Phase(200000);
    LiveStability live(StabilityData::Phase, 1.0, 86400);
    size_t i = 0;
    for (; i < 90000; ++i)
        live.push(x[i]);
    for (auto _ : state) {
        live.push(x[i]);
        if (++i == x.size())
            i = 90000;
    }
    state.counters["taus"] = double(live.factors().size());
}
BENCHMARK(BM_RunningUpdateFullDay)->Unit(benchmark::kNanosecond);

// Reading the table out of the running statistics (once a second when shown).
void BM_RunningResult(benchmark::State& state)
{
    const std::vector<double> x = Phase(90000);
    LiveStability live(StabilityData::Phase, 1.0, 86400);
    for (const double v : x)
        live.push(v);
    for (auto _ : state) {
        StabilityResult r = live.result();
        benchmark::DoNotOptimize(r.rows.data());
    }
}
BENCHMARK(BM_RunningResult)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
