/*
 * Collects timing samples and events into a history and shows them as four linked time plots
 * beside a stability view. Supplemental reports become samples, primary reports give the sample
 * clock its time, and samples taken before that wait in memory to be corrected before they go to
 * disk. Incoming data only sets m_dirty; a timer redraws while the window is visible and not
 * paused. Zooming in time pauses the view at m_viewStart to m_viewEnd, which the exports and
 * status line use too. View times are UTC milliseconds, and m_shiftMs converts between them and
 * the axes.
 */
#include "logging/Plots.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGraphicsLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/FilePaths.h"
#include "platform/SystemClock.h"
#include "logging/CsvExport.h"
#include "logging/PlotMarkers.h"
#include "logging/ReceiverEvents.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "instruments/Instruments.h"
#include "stability/StabilityView.h"
#include "ui/PictureExport.h"
#include "zelk/ZelkLink.h"

// Seconds in the same order as kSpanNames, since the combo box index picks from both. The 0 of the
// last entry stands for the whole history and is tested for as such.
const std::array<int64_t, TForm_Plots::kSpanCount> TForm_Plots::kSpanSeconds = {600, 3600, 6 * 3600, 24 * 3600, 0};

namespace {
const char* const kSpanNames[TForm_Plots::kSpanCount] = {"10 min", "1 h", "6 h", "24 h", "All"};
constexpr int kDefaultSpan = 1;   // 1 h
constexpr int kRedrawMs = 1000;
// Samples held back for the receiver's time before they go to disk on the
// wall clock's.
constexpr size_t kWallSamplesKept = 600;

// The unit must stay last, in brackets after a space: readoutLabel cuts the text there to get the
// name and the unit.
QString Caption(PlotQuantity q, bool frequencyReference)
{
    switch (q) {
    case PlotQuantity::Pps: return frequencyReference ? "PPS Offset (ns)" : "Bias (ns)";
    case PlotQuantity::Freq: return frequencyReference ? "Frequency Offset (ppb)" : "Bias Rate (ppb)";
    case PlotQuantity::Dac: return "DAC Voltage (V)";
    case PlotQuantity::Temp: return "Temperature (deg C)";
    }
    return {};
}

// Decimals of a read-out value: finer than the plots' noise, within what a float holds.
int ReadoutDecimals(PlotQuantity q)
{
    switch (q) {
    case PlotQuantity::Pps: return 2;
    case PlotQuantity::Freq: return 4;
    case PlotQuantity::Dac: return 6;
    case PlotQuantity::Temp: return 2;
    }
    return 3;
}

// A time range narrower than this, or wider than twice the weeks the
// history holds, is not zoomed to.
constexpr double kMinZoomSpanMs = 10 * 1000;
// The weeks capacity counts as seconds here, so 1000 turns it into milliseconds.
constexpr double kMaxZoomSpanMs = 2.0 * double(PlotHistory::kWeeksCapacity) * 1000;

} // namespace

TForm_Plots::TForm_Plots(ZelkLink& link, Prompter& prompter, QWidget* parent, PlotSource source)
    : QWidget(parent, Qt::Window), m_link(link), m_prompter(prompter), m_source(source),
      m_history(PlotHistory::kWeeksCapacity, PlotHistory::kMarkerCapacity, PlotHistory::Storage::Grown),
      m_wallClock([] { return MachineClock().nowUnixMs(); })
{
    // The flag picks only names and titles here; which data each window accepts is decided in
    // ours.
    const bool replay = source == PlotSource::Replay;
    setObjectName(replay ? "Form_ReplayPlots" : "Form_Plots");
    setWindowTitle(replay ? "Plots of the Replay" : "Plots");

    auto* top = new QHBoxLayout;
    m_pause = new QPushButton("Pause", this);
    m_pause->setObjectName("Button_Pause");
    m_pause->setToolTip("Freeze the view; the history keeps filling");
    auto* spanLabel = new QLabel("Span:", this);
    m_span = new QComboBox(this);
    m_span->setObjectName("ComboBox_Span");
    for (const char* name : kSpanNames)
        m_span->addItem(name);
    m_span->setCurrentIndex(kDefaultSpan);
    m_span->setToolTip("Show the latest part of the history");
    spanLabel->setBuddy(m_span);
    m_status = new QLabel(this);
    m_status->setObjectName("Label_Status");
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_exportPlot = new QPushButton("Export Plot...", this);
    m_exportPlot->setObjectName("Button_ExportPlot");
    m_exportPlot->setToolTip("Write the time plots as shown as a PNG image or an SVG drawing");
    m_resetZoom = new QPushButton("Reset Zoom", this);
    m_resetZoom->setObjectName("Button_ResetZoom");
    m_resetZoom->setToolTip("Back to the chosen span, following the data, the values scaled to fit "
                            "(as a double-click on a plot)");
    m_export = new QPushButton("Export CSV...", this);
    m_export->setObjectName("Button_Export");
    m_export->setToolTip("Write the samples of the shown time range to a CSV file");
    m_clear = new QPushButton("Clear", this);
    m_clear->setObjectName("Button_Clear");
    m_clear->setToolTip("Forget the plot history");
    m_markers = new QCheckBox("Events", this);
    m_markers->setObjectName("CheckBox_Markers");
    m_markers->setChecked(true);
    m_markers->setToolTip("Mark the receiver's events across the plots: modes blue, holdover orange, "
                          "alarms set red and cleared green, port and resets grey (the Events window lists them)");
    top->addWidget(m_pause);
    top->addSpacing(12);
    top->addWidget(spanLabel);
    top->addWidget(m_span);
    top->addStretch(1);
    top->addWidget(m_markers);
    top->addWidget(m_resetZoom);
    top->addWidget(m_exportPlot);
    top->addWidget(m_export);
    top->addWidget(m_clear);

    // The time series on the first tab, their stability on the second.
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName("Tabs_Plots");
    auto* timePage = new QWidget(m_tabs);
    timePage->setObjectName("Page_Time");
    m_timePage = timePage;
    auto* charts = new QVBoxLayout(timePage);
    charts->setContentsMargins(0, 4, 0, 0);
    charts->setSpacing(0);
    buildPlot(PlotQuantity::Pps, "ChartView_PPS", QColor(0x1f, 0x4e, 0xa8), false);
    buildPlot(PlotQuantity::Freq, "ChartView_Freq", QColor(0xb0, 0x20, 0x20), false);
    buildPlot(PlotQuantity::Dac, "ChartView_DAC", QColor(0x1a, 0x7f, 0x37), false);
    buildPlot(PlotQuantity::Temp, "ChartView_Temp", QColor(0xc0, 0x6a, 0x00), true);
    // The last plot also carries the time labels and axis title, so it gets a larger share of the
    // height, 6 against 5.
    for (int q = 0; q < kPlotQuantities; ++q)
        charts->addWidget(m_plots[q].view, q == kPlotQuantities - 1 ? 6 : 5);
    // Under the plots, and in their pictures: the key to the markers.
    auto* keys = new QHBoxLayout;
    keys->setContentsMargins(6, 2, 6, 2);
    m_legend = new MarkerLegend(timePage);
    keys->addWidget(m_legend);
    keys->addStretch(1);
    charts->addLayout(keys);
    m_stability = new StabilityView(m_history, m_prompter, m_tabs);
    m_tabs->addTab(timePage, "Time");
    m_tabs->addTab(m_stability, "Stability");

    // The status line, and how to zoom.
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    auto* zoomHint = new QLabel("Wheel: zoom time, Shift+wheel: values, double-click: reset", this);
    zoomHint->setObjectName("Label_ZoomHint");
    zoomHint->setForegroundRole(QPalette::PlaceholderText);
    zoomHint->setToolTip("Over a time plot: the wheel zooms the time axis around the cursor, with Shift or "
                         "Ctrl the value axis; dragging picks a time range, a right-click zooms out, a "
                         "double-click or Reset Zoom goes back to the span");
    bottom->addWidget(zoomHint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(top);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(bottom);
    resize(960, 820);

    connect(m_pause, &QPushButton::clicked, this, [this] { Button_PauseClick(); });
    // Qt emits activated only for a choice by the user, so the setCurrentIndex call in
    // ComboBox_SpanChange does not call the handler again.
    connect(m_span, &QComboBox::activated, this, [this](int i) { ComboBox_SpanChange(i); });
    connect(m_export, &QPushButton::clicked, this, [this] { Button_ExportClick(); });
    connect(m_exportPlot, &QPushButton::clicked, this, [this] { Button_ExportPlotClick(); });
    connect(m_resetZoom, &QPushButton::clicked, this, [this] { resetZoom(); });
    connect(m_clear, &QPushButton::clicked, this, [this] { Button_ClearClick(); });
    // The legend is part of the exported page, so hiding it keeps the picture in step with the
    // plots.
    connect(m_markers, &QCheckBox::toggled, this, [this](bool on) {
        m_legend->setVisible(on);
        applyTraces();
    });
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        // The stability view has its own export; zoom is the time plots'.
        const bool timeShown = m_tabs->currentWidget() == m_timePage;
        m_exportPlot->setEnabled(timeShown);
        m_resetZoom->setEnabled(timeShown);
        updateStability();
    });

    m_timer = new QTimer(this);
    m_timer->setInterval(kRedrawMs);
    connect(m_timer, &QTimer::timeout, this, [this] { Timer_RedrawTimer(); });
    m_timer->start();

    m_subs.push_back(m_link.events.stateChanged.connect([this](StateEvent e) { onStateEvent(e); }));
    m_subs.push_back(m_link.events.sourceChanged.connect([this] { sourceChanged(); }));
    m_subs.push_back(m_link.events.replayChanged.connect([this](bool started) { replayChanged(started); }));
    // The live window from the start: the web page reads the live statistics
    // of a window that may never be shown.
    updateStability();
    updateStatus();
}

TForm_Plots::~TForm_Plots()
{
    // Samples still waiting for the receiver's time would be lost with the window, so they are
    // written on the wall clock's time.
    saveHistory();
}

// The live window takes what the receiver sends, the replay's window what a
// replay sends; neither sees the other's.
bool TForm_Plots::ours() const
{
    return m_link.replaying() == (m_source == PlotSource::Replay);
}

// The old files, if there are any, are finished before the new directory replaces them. The
// history is then emptied and refilled from disk, keeping nothing older than its capacity at one
// sample a second. The waiting counts must go to zero, since they describe the newest entries of
// the history just dropped. The sample clock also starts again, so new samples wait until a
// primary report gives the time.
void TForm_Plots::keepHistoryIn(const std::string& dir)
{
    saveHistory();
    m_files = std::make_unique<PlotHistoryFiles>(dir);
    const int64_t since = m_wallClock() - int64_t(m_history.capacity()) * 1000;
    m_history.clear();
    m_files->load(m_history, since);
    m_wallSamples = m_wallMarkers = 0;
    m_sampleClock.reset();
    m_stability->historyChanged();
    m_dirty = true;
    updateStatus();
}

void TForm_Plots::saveHistory()
{
    if (!m_files)
        return;
    persistPending();
    m_files->flush();
}

// A sample timed by the receiver goes to disk as it is; one timed by the
// wall clock waits for the first 8F-AB to put it on the receiver's time.
void TForm_Plots::persist(const PlotSample& sample)
{
    // While samples wait, a newer one is not written past them, which keeps the files in order.
    if (m_files && m_wallSamples == 0)
        m_files->add(sample);
}

// The samples still waiting for the receiver's time go to disk on the wall
// clock's (the receiver sends none, or the source goes away).
void TForm_Plots::persistPending()
{
    if (!m_files)
        return;
    // The waiting samples are the newest m_wallSamples entries: with 1000 in the history and 3
    // waiting, the loop starts at 997. The minimum keeps the unsigned subtraction from wrapping
    // when the count exceeds the history.
    for (size_t i = m_history.size() - std::min(m_wallSamples, m_history.size()); i < m_history.size(); ++i)
        m_files->add(m_history.at(i));
    m_wallSamples = 0;
}

// Ownership runs down from the view: it takes the chart, and the chart takes the series and axes.
// The series and axes must be in the chart before attachAxis, which connects them only within one
// chart.
void TForm_Plots::buildPlot(PlotQuantity q, const QString& objectName, const QColor& color, bool showTime)
{
    Plot& p = m_plots[size_t(q)];
    p.chart = new QChart;
    p.chart->legend()->hide();
    // The quantity and its unit across the top: the whole caption shows at
    // any plot height (an axis title runs along the plot's height, and is cut).
    QFont titles = font();
    titles.setBold(true);
    p.chart->setTitleFont(titles);
    p.chart->setTitle(Caption(q, m_frequencyReference));
    p.chart->setBackgroundRoundness(0);
    p.chart->layout()->setContentsMargins(0, 0, 0, 0);
    p.chart->setMargins(QMargins(4, 6, 16, 2));

    p.series = new QLineSeries;
    QPen pen(color);
    pen.setWidthF(1.2);
    pen.setCosmetic(true);
    p.series->setPen(pen);
    p.series->setPointsVisible(false);
    p.chart->addSeries(p.series);

    QFont labels = font();
    // A font sized in pixels reports -1 points, so the maximum also covers that case: 9 points
    // give 8, and -1 gives 7.
    labels.setPointSizeF(std::max(7.0, labels.pointSizeF() - 1));

    p.timeAxis = new QDateTimeAxis;
    p.timeAxis->setTickCount(9);
    p.timeAxis->setLabelsFont(labels);
    p.timeAxis->setLabelsVisible(showTime);
    if (showTime) {
        p.timeAxis->setTitleText("Time (UTC)");
        p.timeAxis->setTitleFont(titles);
    }
    p.valueAxis = new QValueAxis;
    p.valueAxis->setTickCount(5);
    p.valueAxis->setLabelsFont(labels);
    p.valueAxis->setTitleText(Caption(q, m_frequencyReference));
    p.valueAxis->setTitleVisible(false);
    p.chart->addAxis(p.timeAxis, Qt::AlignBottom);
    p.chart->addAxis(p.valueAxis, Qt::AlignLeft);
    p.series->attachAxis(p.timeAxis);
    p.series->attachAxis(p.valueAxis);

    p.view = new PlotView(p.chart, p.series, &m_markerLines, this);
    p.view->setObjectName(objectName);
    p.view->setRenderHint(QPainter::Antialiasing, false);
    p.view->setRubberBand(QChartView::HorizontalRubberBand);
    p.view->setMinimumHeight(showTime ? 150 : 120);
    // The view keeps the address of this point list, so m_traces must be refilled in place and not
    // moved.
    p.view->setReadoutSource(&m_traces.points[size_t(q)],
                             [this, q](const PlotPoint& pt) { return readoutLabel(q, pt); });
    connect(p.view, &PlotView::zoomRequested, this, [this, q](double t, double v, double factor, bool valueAxis) {
        if (valueAxis)
            zoomValue(q, v, factor);
        else
            zoomTime(t, factor);
    });
    connect(p.view, &PlotView::resetRequested, this, [this] { resetZoom(); });
    // The other plots mark the time read out.
    connect(p.view, &PlotView::readoutMoved, this, [this, q](double t) {
        // The constructor builds the plots one after another, so a view may still be null here.
        // NaN is passed on too, which removes the guide lines when the read-out goes.
        for (int other = 0; other < kPlotQuantities; ++other)
            if (other != int(q) && m_plots[size_t(other)].view)
                m_plots[size_t(other)].view->setGuideTime(t);
    });
    connect(p.timeAxis, &QDateTimeAxis::rangeChanged, this, [this](const QDateTime& a, const QDateTime& b) {
        // Range changes made while m_updating is set are not the user's. Without the test they
        // would count as a zoom and pause the view.
        if (!m_updating)
            onUserZoom(qreal(a.toMSecsSinceEpoch()), qreal(b.toMSecsSinceEpoch()));
    });
}

void TForm_Plots::setUnitKindCaptions(bool frequencyReference)
{
    m_frequencyReference = frequencyReference;
    for (int q = 0; q < kPlotQuantities; ++q) {
        m_plots[q].valueAxis->setTitleText(Caption(PlotQuantity(q), frequencyReference));
        m_plots[q].chart->setTitle(Caption(PlotQuantity(q), frequencyReference));
    }
    m_stability->setUnitKindCaptions(frequencyReference);
    // Another caption can change the room a chart needs, so the plot areas are lined up again.
    alignPlotAreas();
}

// The lambda holds the instruments by reference, but as their own signal triggers it, it cannot
// run after they are gone. Readings without a finite value are skipped, and the rest go from
// nanoseconds to seconds: 250 becomes 2.5e-7.
void TForm_Plots::followCounter(Instruments& instruments)
{
    connect(&instruments, &Instruments::counterReadingTaken, this, [this, &instruments] {
        const std::optional<CounterReading>& r = instruments.counterReading();
        if (r && r->hasValue && std::isfinite(r->valueNs))
            m_stability->addCounterReading(m_wallClock(), r->valueNs * 1e-9);
    });
}

void TForm_Plots::onStateEvent(StateEvent e)
{
    // Only the two timing reports take the wall clock's time (a replay brings
    // thousands of reports a step, most of them of other kinds).
    if (!ours() || (e != StateEvent::PrimaryTiming && e != StateEvent::SupplementalTiming))
        return;
    const int64_t wall = m_wallClock();
    if (e == StateEvent::PrimaryTiming) {
        // Only the step from no time to a known time corrects waiting entries, so the state before
        // the call has to be kept.
        const bool had = m_sampleClock.hasTime();
        const int64_t step = m_sampleClock.primaryTiming(m_link.state().primary, wall);
        if (!had && m_sampleClock.hasTime()) {
            if (step && (m_wallSamples || m_wallMarkers)) {
                // The newest samples and markers, by their two counts, are shifted together before
                // persistPending writes the samples. In the other order the files would keep the
                // wall clock's times. The stability view is told because times it has already
                // taken have changed.
                m_history.shiftNewest(m_wallSamples, m_wallMarkers, step);
                m_stability->historyChanged();
                m_dirty = true;
            }
            m_wallMarkers = 0;
            persistPending();
        }
        return;
    }
    if (e != StateEvent::SupplementalTiming)
        return;
    const SupplementalTiming& s = m_link.state().supplemental;
    PlotSample sample;
    sample.timeMs = m_sampleClock.sampleTime(wall);
    sample.pps = s.ppsOffset;
    sample.freq = s.clockOffset;
    sample.dac = s.dacVoltage;
    sample.temp = s.temperature;
    m_history.push(sample);
    if (m_sampleClock.hasTime())
        persist(sample);
    else if (++m_wallSamples > kWallSamplesKept)
        persistPending();   // a receiver that never gives its time
    m_stability->addSample({sample.timeMs, sample.pps, sample.freq});
    m_dirty = true;
    // A changed unit kind alters the meaning of the first two quantities, so the captions follow
    // the sample that reports it.
    const bool freqRef = s.unitKind != 0;
    if (freqRef != m_frequencyReference)
        setUnitKindCaptions(freqRef);
}

void TForm_Plots::ShowEvent(const ReceiverEvent& e)
{
    if (!ours())
        return;
    // Counted under the same condition as the samples, so that the first known time moves markers
    // and samples by the same step.
    if (!m_sampleClock.hasTime())
        ++m_wallMarkers;
    m_history.addMarker({m_sampleClock.now(m_wallClock()), MarkerClassOf(e), e.text});
    m_dirty = true;
}

void TForm_Plots::Timer_RedrawTimer()
{
    // A skipped tick leaves m_dirty set, so data that came while the window was hidden or paused
    // is still due at the first tick after.
    if (!isVisible() || m_paused || !m_dirty)
        return;
    redraw();
}

void TForm_Plots::onUserZoom(qreal minX, qreal maxX)
{
    // A range picked with the mouse: the view stays there until Resume or a span.
    if (!(maxX > minX))
        return;
    m_zoomed = true;
    setPaused(true);
    // The axis values lack the shift, so it is added to get UTC before the view is stored.
    roundOut(int64_t(minX) + m_shiftMs, int64_t(maxX) + m_shiftMs, m_viewStart, m_viewEnd);
    // Redraw after the chart has finished its own zoom step.
    QTimer::singleShot(0, this, [this] { applyTraces(); });
}

// Paused, the picture holds what had come by then, wherever the view goes.
void TForm_Plots::setPaused(bool paused)
{
    // The freeze time is taken only on entering the pause. A second zoom while paused therefore
    // lets in nothing newer, even when the view reaches further. An empty history freezes at the
    // current time.
    if (paused && !m_paused)
        m_frozenAt = m_history.empty() ? m_wallClock() : m_history.newest().timeMs;
    m_paused = paused;
    m_pause->setText(m_paused ? "Resume" : "Pause");
}

int64_t TForm_Plots::shownEnd() const
{
    // A zoom out can put the view's end beyond the freeze, so the earlier of the two bounds the
    // data shown and exported.
    return m_paused ? std::min(m_viewEnd, m_frozenAt) : m_viewEnd;
}

void TForm_Plots::Button_PauseClick()
{
    setPaused(!m_paused);
    // Resuming drops a time zoom, so the view follows the data again, but value zooms stay.
    if (!m_paused) {
        m_zoomed = false;
        redraw();
    }
}

// While paused, the end stays put and the start moves: "1 h" puts it 3,600,000 ms before
// m_viewEnd. "All" reaches back to the earliest entry, with at least one second of width so that
// the range is never empty. The index is clamped because it also serves as a table index, so -1
// acts as the first span.
void TForm_Plots::ComboBox_SpanChange(int index)
{
    if (index != m_span->currentIndex())
        m_span->setCurrentIndex(index);
    m_zoomed = false;
    if (m_paused) {
        // The view stays where it was paused and shows the chosen span up to there.
        const int64_t span = kSpanSeconds[size_t(std::clamp(index, 0, kSpanCount - 1))] * 1000;
        int64_t earliest = 0, latest = 0;
        if (span > 0)
            m_viewStart = m_viewEnd - span;
        else if (m_history.timeBounds(earliest, latest))
            roundOut(std::min(earliest, m_viewEnd - 1000), m_viewEnd, m_viewStart, m_viewEnd);
        applyTraces();
        return;
    }
    redraw();
}

void TForm_Plots::Button_ExportClick()
{
    // A view that follows the data may be older than the newest samples, so it is computed afresh.
    // A paused or zoomed one is exported as it stands.
    if (!m_paused && !m_zoomed)
        computeView(m_viewStart, m_viewEnd);
    const CsvExportResult r = ExportCsvFile(
        m_prompter, "Export CSV",
        QDateTime::fromMSecsSinceEpoch(m_viewEnd, Qt::UTC).toString("'Plots_'yyyyMMdd_hhmmss'.csv'").toStdString(),
        [this](std::ostream& os) { return m_history.exportCsv(os, m_viewStart, shownEnd()); });
    // An empty path ends the export with no message and leaves the status line alone.
    if (r.path.empty())
        return;
    if (!r.written) {
        m_prompter.inform("Export CSV", "Could not write " + r.path);
        return;
    }
    m_status->setText(QString::fromStdString(Fmt("%zu rows written to %s", r.rows, r.path.c_str())));
}

// Before a first view exists, start and end do not form a range and the request is dropped.
// Otherwise the new range replaces the stored one and the view pauses there, as for a range picked
// with the mouse.
void TForm_Plots::zoomTime(double centreMs, double factor)
{
    if (!(factor > 0) || !std::isfinite(factor) || !std::isfinite(centreMs) || m_viewEnd <= m_viewStart)
        return;
    const double a0 = double(m_viewStart), b0 = double(m_viewEnd);
    const double c = std::clamp(centreMs, a0, b0);
    const double span = (b0 - a0) * factor;
    // Each limit blocks only its own direction, so a range already past one can still be zoomed
    // back. Zooming in from 12 s by 0.8 would give 9.6 s and is refused, while zooming out from
    // there is allowed.
    if ((factor < 1 && span < kMinZoomSpanMs) || (factor > 1 && span > kMaxZoomSpanMs))
        return;
    // The time under the cursor stays where it is.
    const double a = c - (c - a0) * factor;
    m_zoomed = true;
    setPaused(true);
    m_viewStart = int64_t(std::llround(a));
    m_viewEnd = int64_t(std::llround(a + span));
    applyTraces();
}

// Starts from the axis as it stands, so repeated steps build on each other. Unlike a time zoom it
// does not pause, and the plot goes on taking data inside the chosen value range.
void TForm_Plots::zoomValue(PlotQuantity q, double centre, double factor)
{
    if (!(factor > 0) || !std::isfinite(factor) || !std::isfinite(centre))
        return;
    QValueAxis* axis = m_plots[size_t(q)].valueAxis;
    const double lo = axis->min(), hi = axis->max();
    const double c = std::clamp(centre, lo, hi);
    const double nlo = c - (c - lo) * factor, nhi = c + (hi - c) * factor;
    // Not past what a float sample can tell apart, nor past its range.
    const double scale = std::max({std::fabs(nlo), std::fabs(nhi), 1e-30});
    if (!(nhi - nlo > scale * 1e-6) || !(nhi - nlo < 1e30))
        return;
    m_valueZoom[size_t(q)] = {true, nlo, nhi};
    applyTraces();
}

void TForm_Plots::resetZoom()
{
    // Value zooms outlast Resume, a new span and Clear; here they are switched off as well. The
    // pause is lifted before the redraw so that the view can follow the data again.
    for (ValueZoom& z : m_valueZoom)
        z.on = false;
    m_zoomed = false;
    setPaused(false);
    redraw();
}

// Relies on the date and time filling the first 19 characters, with the fraction starting at
// t[19]. The caption is split at its last bracket: "DAC Voltage (V)" gives the name "DAC Voltage"
// and the unit "V". Without a unit the final trim takes off the space left at the end.
QString TForm_Plots::readoutLabel(PlotQuantity q, const PlotPoint& p) const
{
    char t[40];
    FormatUtcMs(int64_t(std::llround(p.x)), t, sizeof t);
    // Whole seconds, unless the time has a part of one.
    if (std::string_view(t + 19) == ".000")
        t[19] = '\0';
    const QString caption = Caption(q, m_frequencyReference);
    const qsizetype open = caption.lastIndexOf(" (");
    const QString name = open > 0 ? caption.left(open) : caption;
    const QString unit = open > 0 ? caption.mid(open + 2).chopped(1) : QString();
    return QString("%1 UTC\n%2: %3 %4").arg(t, name, QString::number(p.y, 'f', ReadoutDecimals(q)), unit).trimmed();
}

void TForm_Plots::Button_ExportPlotClick()
{
    // Clears the cross-hairs and labels so they stay out of the picture. Each clear signals NaN to
    // the other plots, which removes their guide lines too.
    for (Plot& p : m_plots)
        p.view->clearReadout();
    // The file name carries the end of the view, or the current time while there is no view yet.
    const int64_t at = m_viewEnd > m_viewStart ? m_viewEnd : m_wallClock();
    const PictureExportResult r = ExportPicture(
        m_prompter, "Export Plot",
        QDateTime::fromMSecsSinceEpoch(at, Qt::UTC).toString("'Plots_'yyyyMMdd_hhmmss'.png'").toStdString(),
        m_timePage->size(), PaintWidget(m_timePage));
    if (r.path.empty())
        return;
    if (!r.written) {
        m_prompter.inform("Export Plot", "Could not write " + r.path);
        return;
    }
    m_status->setText(QString::fromStdString(Fmt("Plot written to %s", r.path.c_str())));
}

// Waiting samples are forgotten without going to disk, while those already handed to the files are
// not touched here. The counts must fall with the history, or a later time step would shift
// samples that came after the clear. The sample clock keeps its time, and a paused window stays
// paused with its view.
void TForm_Plots::Button_ClearClick()
{
    m_history.clear();
    m_wallSamples = m_wallMarkers = 0;
    m_stability->historyChanged();
    m_zoomed = false;
    m_dirty = true;
    if (m_paused)
        applyTraces();
    else
        redraw();
}

// Another device, or the device again after a replay: the history goes on
// (a replay's data has a window of its own), the time base starts again.
void TForm_Plots::sourceChanged()
{
    if (m_source != PlotSource::Live)
        return;
    // The waiting samples are written before the clock is reset: they belong to the old source,
    // and the next source's time must not shift them.
    persistPending();
    m_wallMarkers = 0;
    m_sampleClock.reset();
}

// A replay starts its own history in the replay's window; the live one
// stops taking samples until the device is back.
void TForm_Plots::replayChanged(bool started)
{
    // At the start of a replay the live window writes out what it holds, since ours then turns new
    // reports away. The end of a replay needs nothing here in either window.
    if (m_source == PlotSource::Live) {
        if (started) {
            persistPending();
            m_wallMarkers = 0;
            if (m_files)
                m_files->flush();
        }
        return;
    }
    if (!started)
        return;
    // A replay has its own times, so the clock of an earlier one must not carry over. The clear
    // that follows empties the history and redraws, or keeps the view if the window is paused.
    m_sampleClock.reset();
    m_wallSamples = m_wallMarkers = 0;
    Button_ClearClick();
}

void TForm_Plots::updateStatus()
{
    char a[40], b[40];
    // An end not after the start means that no view has been computed, so there is no range to
    // report and only the total is shown.
    if (m_viewEnd <= m_viewStart) {
        m_status->setText(QString::fromStdString(Fmt("%zu samples", m_history.size())));
        return;
    }
    FormatUtcMs(m_viewStart, a, sizeof a);
    FormatUtcMs(m_viewEnd, b, sizeof b);
    // Whole seconds are enough here.
    a[19] = b[19] = '\0';
    m_status->setText(QString::fromStdString(
        Fmt("%zu of %zu samples, %s to %s UTC", m_traces.samplesInRange, m_history.size(), a, b)));
}

void TForm_Plots::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // The redraw waits for the event loop, so that it runs after the show event has been handled.
    // A paused view keeps its picture.
    if (!m_paused)
        QTimer::singleShot(0, this, [this] { redraw(); });
}

void TForm_Plots::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Also left to the event loop, so the charts can take their new sizes before their plot areas
    // are lined up. A hidden window skips this.
    if (isVisible())
        QTimer::singleShot(0, this, [this] { alignPlotAreas(); });
}
