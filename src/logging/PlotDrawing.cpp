// What the plots window draws: the range shown, the time axis and its
// ticks, the decimated traces with their gaps, the event markers, the
// stability view's range and the lined-up plot areas.
#include "logging/Plots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGraphicsLayout>
#include <QTabWidget>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>

#include "logging/PlotMarkers.h"
#include "stability/StabilityView.h"

namespace {
// Points further apart than this (and than two and a half columns) are not joined.
constexpr int64_t kGapMs = 3000;
constexpr int kFallbackColumns = 800;
constexpr int kValueTicks = 5;

// Decimals that tell two neighbouring ticks apart.
int DecimalsForStep(double step)
{
    if (!(step > 0) || !std::isfinite(step))
        return 2;
    const int d = int(std::ceil(-std::log10(step) - 1e-9));
    return std::clamp(d, 0, 9);
}

// Tick interval for a time range: the smallest round step that divides it
// into at most kMaxDivisions parts.
constexpr int64_t kMaxDivisions = 8;
int64_t TickIntervalMs(int64_t spanMs)
{
    static const int64_t kSteps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800,
                                     3600, 7200, 10800, 21600, 43200, 86400, 2 * 86400, 7 * 86400};
    for (int64_t s : kSteps)
        if (spanMs <= s * 1000 * kMaxDivisions)
            return s * 1000;
    const int64_t fourWeeks = 28 * 86400 * 1000LL;
    return (spanMs / kMaxDivisions / fourWeeks + 1) * fourWeeks;
}

int64_t FloorTo(int64_t t, int64_t step)
{
    const int64_t q = t / step;
    return (q * step > t ? q - 1 : q) * step;
}

int64_t CeilTo(int64_t t, int64_t step)
{
    const int64_t f = FloorTo(t, step);
    return f == t ? t : f + step;
}

QString TimeFormat(int64_t spanMs, int64_t tickMs)
{
    if (spanMs > 36 * 3600 * 1000LL)
        return tickMs >= 86400 * 1000LL ? "dd MMM" : "dd MMM hh:mm";
    return tickMs < 60 * 1000 ? "hh:mm:ss" : "hh:mm";
}
} // namespace

// The view ends at the round tick after the sample that came last (a
// replayed log may lie before live data already held) and is exactly one
// span wide, so the ticks fall on round times; it moves on one tick at a time.
// "All" is widened outwards to round ticks.
void TForm_Plots::computeView(int64_t& t0, int64_t& t1) const
{
    const int64_t span = kSpanSeconds[size_t(std::clamp(m_span->currentIndex(), 0, kSpanCount - 1))] * 1000;
    int64_t earliest = 0, latest = 0;
    const bool any = m_history.timeBounds(earliest, latest);
    if (span > 0) {
        const int64_t last = any ? m_history.newest().timeMs : m_wallClock();
        t1 = CeilTo(last, TickIntervalMs(span));
        t0 = t1 - span;
        return;
    }
    if (!any)
        earliest = latest = m_wallClock();
    roundOut(earliest, latest, t0, t1);
}

void TForm_Plots::roundOut(int64_t a, int64_t b, int64_t& t0, int64_t& t1) const
{
    if (b <= a)
        b = a + 1000;
    // Rounding out can make the range reach the next step: settle in two passes.
    int64_t tick = TickIntervalMs(b - a);
    for (int pass = 0; pass < 2; ++pass) {
        t0 = FloorTo(a, tick);
        t1 = CeilTo(b, tick);
        if (t1 == t0)
            t1 = t0 + tick;
        tick = TickIntervalMs(t1 - t0);
    }
}

void TForm_Plots::redraw()
{
    if (!m_paused && !m_zoomed)
        computeView(m_viewStart, m_viewEnd);
    applyTraces();
    m_dirty = false;
}

QLineSeries* TForm_Plots::segmentSeries(Plot& p, size_t index)
{
    while (p.segments.size() <= index) {
        auto* s = new QLineSeries;
        s->setPen(p.series->pen());
        s->setPointsVisible(false);
        p.chart->addSeries(s);
        s->attachAxis(p.timeAxis);
        s->attachAxis(p.valueAxis);
        if (QLegend* legend = p.chart->legend())
            for (QLegendMarker* m : legend->markers(s))
                m->setVisible(false);
        p.segments.push_back(s);
    }
    return p.segments[index];
}

void TForm_Plots::applyTraces()
{
    int columns = int(m_plots[0].chart->plotArea().width());
    if (columns < 50)
        columns = kFallbackColumns;
    m_history.decimate(m_viewStart, shownEnd(), columns, m_traces);

    m_shiftMs = int64_t(QDateTime::fromMSecsSinceEpoch(m_viewEnd).offsetFromUtc()) * 1000;
    const QDateTime axisMin = QDateTime::fromMSecsSinceEpoch(m_viewStart - m_shiftMs);
    const QDateTime axisMax = QDateTime::fromMSecsSinceEpoch(m_viewEnd - m_shiftMs);
    const int64_t viewSpan = m_viewEnd - m_viewStart;
    const int64_t tick = TickIntervalMs(viewSpan);
    const QString timeFormat = TimeFormat(viewSpan, tick);
    // Ticks on round times when the range allows it, else evenly spread.
    const int64_t divisions = viewSpan / tick;
    const int tickCount = (viewSpan % tick == 0 && divisions >= 1 && divisions <= kMaxDivisions + 2)
                              ? int(divisions + 1)
                              : int(kMaxDivisions + 1);

    m_updating = true;
    for (int q = 0; q < kPlotQuantities; ++q) {
        Plot& p = m_plots[q];
        const auto& pts = m_traces.points[q];
        // A gap in time (a device away, a receiver silent) is a gap in the
        // curve: the points after it go to a series of their own.
        const double bucketMs = double(m_viewEnd - m_viewStart) / double(columns);
        const double gapMs = std::max(double(kGapMs), 2.5 * bucketMs);
        size_t used = 0;
        QList<QPointF> list;
        list.reserve(qsizetype(pts.size()));
        auto flush = [&] {
            QLineSeries* s = used == 0 ? p.series : segmentSeries(p, used - 1);
            s->replace(list);
            list.clear();
            ++used;
        };
        for (size_t i = 0; i < pts.size(); ++i) {
            if (i > 0 && pts[i].x - pts[i - 1].x > gapMs)
                flush();
            list.append(QPointF(pts[i].x - double(m_shiftMs), pts[i].y));
        }
        flush();
        for (size_t k = used - 1; k < p.segments.size(); ++k)
            p.segments[k]->clear();

        p.timeAxis->setFormat(timeFormat);
        p.timeAxis->setTickCount(tickCount);
        p.timeAxis->setRange(axisMin, axisMax);

        p.view->setAxisShift(double(m_shiftMs));
        if (m_valueZoom[q].on) {
            // The user's own value range.
            p.valueAxis->setTickCount(kValueTicks);
            p.valueAxis->setRange(m_valueZoom[q].lo, m_valueZoom[q].hi);
        } else {
            // Scaled to the samples of the time range shown.
            double lo = m_traces.minValue[q], hi = m_traces.maxValue[q];
            if (!m_traces.hasValues[q]) {
                lo = 0;
                hi = 1;
            }
            double pad = (hi - lo) * 0.05;
            if (!(pad > 0))
                pad = std::max(std::fabs(lo) * 1e-3, 1e-3);
            // Nice numbers change the tick count: start from the same one
            // each time, so that the same samples give the same scale.
            p.valueAxis->setTickCount(kValueTicks);
            p.valueAxis->setRange(lo - pad, hi + pad);
            p.valueAxis->applyNiceNumbers();
        }
        const double step = (p.valueAxis->max() - p.valueAxis->min()) / std::max(1, p.valueAxis->tickCount() - 1);
        p.valueAxis->setLabelFormat(QString("%.%1f").arg(DecimalsForStep(step)));
    }
    m_updating = false;

    m_markerLines.clear();
    if (m_markers->isChecked()) {
        m_history.markersIn(m_viewStart, shownEnd(), m_markerScratch);
        for (const PlotMarker* m : m_markerScratch)
            m_markerLines.push_back({double(m->timeMs - m_shiftMs), MarkerColor(m->colorClass)});
    }
    updateStatus();
    alignPlotAreas();
    for (Plot& p : m_plots) {
        p.view->refreshReadout();
        p.view->viewport()->update();
    }
    updateStability();
}

// The stability view follows the shown span while live, else the fixed
// range; it is drawn only while its tab is shown.
void TForm_Plots::updateStability()
{
    if (!m_paused && !m_zoomed) {
        const int64_t span = kSpanSeconds[size_t(std::clamp(m_span->currentIndex(), 0, kSpanCount - 1))];
        m_stability->setLiveWindow(span > 0 ? span : int64_t(m_history.capacity()));
    } else {
        m_stability->setFixedRange(m_viewStart, shownEnd());
    }
    if (m_tabs->currentWidget() == m_stability)
        m_stability->refresh();
}

// The four charts share one time axis: their plot areas are lined up by
// widening the left and right margins of the narrower ones.
void TForm_Plots::alignPlotAreas()
{
    const QMargins base(4, 6, 16, 2);
    std::array<QRectF, kPlotQuantities> areas;
    double left = 0, rightGap = 0;
    for (int q = 0; q < kPlotQuantities; ++q) {
        QChart* c = m_plots[q].chart;
        c->setMargins(base);
        c->layout()->activate();
        areas[q] = c->plotArea();
        left = std::max(left, areas[q].left());
        rightGap = std::max(rightGap, c->size().width() - areas[q].right());
    }
    for (int q = 0; q < kPlotQuantities; ++q) {
        QChart* c = m_plots[q].chart;
        const int extraLeft = int(std::lround(left - areas[q].left()));
        const int extraRight = int(std::lround(rightGap - (c->size().width() - areas[q].right())));
        c->setMargins(QMargins(base.left() + std::max(0, extraLeft), base.top(),
                               base.right() + std::max(0, extraRight), base.bottom()));
        c->layout()->activate();
    }
}
