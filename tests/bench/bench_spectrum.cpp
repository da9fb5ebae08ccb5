// Cost of one RF spectrum snapshot and of its plot: the snapshot's work
// (unpacking 2048 one-bit samples, the fixed-point FFT, the levels and
// their statistics), the FFT alone, and drawing the plot at its size in the
// window (512 x 300) and at twice that.
//
//   bench_spectrum [benchmark options]   (runs offscreen unless QT_QPA_PLATFORM is set)
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "GuiBenchMain.h"
#include "rf/Spectrum.h"
#include "rf/SpectrumAnalyzer.h"

namespace {
// A tone in bin 300 in noise, as the simulated receiver sends it.
void FillSnapshot(SpectrumSnapshot& snap)
{
    SpectrumBlock halves[2];
    uint32_t x = 12345;
    for (int k = 0; k < kSpectrumPoints; ++k) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        const double noise = double(x) / 4294967296.0 - 0.5;
        if (std::cos(2 * 3.14159265358979323846 * 300 * k / kSpectrumPoints) + 3 * noise > 0)
            halves[k / 1024].samples[size_t((k % 1024) / 8)] |= uint8_t(0x80 >> (k % 8));
    }
    halves[0].block = 1;
    halves[1].block = 0;
    snap.addBlock(halves[0]);
    snap.addBlock(halves[1]);
}

void BM_SpectrumSnapshot(benchmark::State& state)
{
    SpectrumSnapshot snap;
    FillSnapshot(snap);
    for (auto _ : state) {
        snap.compute();
        benchmark::DoNotOptimize(snap.stats());
    }
    state.counters["peak_bin"] = snap.stats().peakBin;
}
BENCHMARK(BM_SpectrumSnapshot)->Unit(benchmark::kMicrosecond);

void BM_FixedPointFft(benchmark::State& state)
{
    SpectrumSnapshot snap;
    FillSnapshot(snap);
    SpectrumWork x;
    for (auto _ : state) {
        UnpackOneBitSamples(snap.buffer(), x);
        FixedPointFft(x, snap.twiddles());
        benchmark::DoNotOptimize(x.re.data());
    }
}
BENCHMARK(BM_FixedPointFft)->Unit(benchmark::kMicrosecond);

void BM_DrawPlot(benchmark::State& state)
{
    SpectrumSnapshot snap;
    FillSnapshot(snap);
    SpectrumPlot plot;
    plot.resize(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        plot.draw(&snap.levels(), snap.stats(), 10);
        benchmark::DoNotOptimize(plot.image().constBits());
    }
}
BENCHMARK(BM_DrawPlot)->Args({512, 300})->Args({1024, 600})->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv) { return RunGuiBenchmarks(argc, argv); }
