// Cost of the live plots over a full 24-hour history (86400 samples a
// series): one sample pushed, the min/max decimation, the window's redraw
// (decimation, QXYSeries::replace, axes), the redraw with the four charts
// painted, as the screen would get it, and the hover read-out's pick of the
// drawn sample nearest the cursor along the PPS plot (its jitter puts two
// points a pixel column, up to 14 ns apart).
//
//   bench_plots [benchmark options]      (runs offscreen unless QT_QPA_PLATFORM is set)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <memory>

#include "GuiBenchMain.h"
#include "logging/PlotHistory.h"
#include "logging/Plots.h"
#include "platform/Prompter.h"
#include "zelk/ZelkLink.h"

namespace {
constexpr int64_t kStart = 1798603200000LL - 86400 * 1000LL;

PlotSample Synthetic(int i)
{
    const double h = i / 3600.0;
    return PlotSample{kStart + int64_t(i) * 1000, float(10 * std::sin(i * 0.013) + (i % 7) - 3),
                      float(0.02 * std::cos(i * 0.0021)), float(1.62 - 1e-6 * h), float(41.5 + std::sin(h * 0.26))};
}

void FillDay(PlotHistory& h)
{
    for (int i = 0; i < 86400; ++i)
        h.push(Synthetic(i));
}

void BM_PushSample(benchmark::State& state)
{
    PlotHistory h;
    int i = 0;
    for (auto _ : state) {
        h.push(Synthetic(i++ & 0xFFFF));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PushSample);

void BM_Decimate24h(benchmark::State& state)
{
    PlotHistory h;
    FillDay(h);
    PlotTraces traces;
    for (auto _ : state) {
        h.decimate(kStart, kStart + 86400 * 1000LL, int(state.range(0)), traces);
        benchmark::DoNotOptimize(traces.points[0].data());
    }
    state.counters["points"] = double(traces.points[0].size());
}
BENCHMARK(BM_Decimate24h)->Arg(900)->Arg(1900)->Unit(benchmark::kMicrosecond);

struct Window {
    ZelkLink link;
    ScriptedPrompter prompter;
    std::unique_ptr<TForm_Plots> form;
    Window()
    {
        form = std::make_unique<TForm_Plots>(link, prompter);
        FillDay(form->history());
        form->resize(1280, 900);
        form->show();
        QApplication::processEvents();
        auto* span = form->findChild<QComboBox*>("ComboBox_Span");
        span->setCurrentIndex(3);   // 24 h
        form->ComboBox_SpanChange(3);
        QApplication::processEvents();
    }
};

void BM_Redraw24h(benchmark::State& state)
{
    Window w;
    for (auto _ : state)
        w.form->redraw();
    state.counters["points"] = double(w.form->history().size());
}
BENCHMARK(BM_Redraw24h)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RedrawAndPaint24h(benchmark::State& state)
{
    Window w;
    for (auto _ : state) {
        w.form->redraw();
        QPixmap shot = w.form->grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
}
BENCHMARK(BM_RedrawAndPaint24h)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HoverReadout24h(benchmark::State& state)
{
    Window w;
    PlotView* view = w.form->view(PlotQuantity::Pps);
    const QPointF a = view->pixelOf({double(kStart), 0}), b = view->pixelOf({double(kStart + 86399 * 1000LL), 0});
    // Across the samples (the view begins a little before the first).
    const double left = std::max(a.x(), 0.0) + 60, right = b.x(), y = a.y();
    int i = 0;
    int64_t picked = 0;
    for (auto _ : state) {
        const double x = left + (right - left) * double(i++ % 997) / 997.0;
        picked += view->readoutAt(QPointF(x, y));
    }
    state.counters["picked"] = double(picked) / double(state.iterations());
}
BENCHMARK(BM_HoverReadout24h)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv) { return RunGuiBenchmarks(argc, argv); }
