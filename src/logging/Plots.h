// The "Plots" window: PPS offset, frequency offset, DAC voltage and
// temperature against time, from the receiver state of every 8F-AC.
#pragma once
#include <QColor>
#include <QWidget>
#include <vector>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "logging/PlotHistory.h"
#include "logging/PlotView.h"
#include "zelk/Subscription.h"

class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QPushButton;
class QTabWidget;
class QTimer;
class QValueAxis;
class Prompter;
class StabilityView;
class Instruments;
class ZelkLink;
enum class StateEvent : uint8_t;
struct ReceiverEvent;

// Whose data a plots window holds: the receiver's (live, kept across
// replays and restarts) or the replay's (from its start until the next one).
enum class PlotSource : uint8_t { Live, Replay };

class TForm_Plots : public QWidget {
    Q_OBJECT
public:
    TForm_Plots(ZelkLink& link, Prompter& prompter, QWidget* parent = nullptr,
                PlotSource source = PlotSource::Live);
    ~TForm_Plots() override;

    // "PPS Offset (ns)"/"Frequency Offset (ppb)" for a frequency reference,
    // "Bias (ns)"/"Bias Rate (ppb)" for a timing receiver. The window also
    // follows the unit kind byte of every 8F-AC by itself.
    void setUnitKindCaptions(bool frequencyReference);

    // Spans of ComboBox_Span, in its order; 0 = all of the history.
    static constexpr int kSpanCount = 5;
    static const std::array<int64_t, kSpanCount> kSpanSeconds;

    // Rebuilds the shown traces now (the timer does so once a second while
    // the window is visible, new data has come and the view is not paused).
    void redraw();

    PlotHistory& history() { return m_history; }
    PlotSource source() const { return m_source; }
    // Keeps the history in `dir` (one file a day): the samples of the weeks
    // the history holds are read now, new ones are added as they come.
    void keepHistoryIn(const std::string& dir);
    // Writes the samples not yet on disk.
    void saveHistory();
    // The "Stability" view, on the second tab.
    StabilityView& stabilityView() { return *m_stability; }
    QTabWidget* tabs() const { return m_tabs; }
    bool isPaused() const { return m_paused; }
    // The time range shown (UTC ms), as of the last redraw.
    int64_t viewStart() const { return m_viewStart; }
    int64_t viewEnd() const { return m_viewEnd; }
    // QDateTimeAxis labels in local time; x values are shifted by this much
    // (the local UTC offset at the end of the view) so that they read UTC.
    int64_t displayShiftMs() const { return m_shiftMs; }
    QLineSeries* series(PlotQuantity q) const { return m_plots[size_t(q)].series; }
    // The curve after the n-th gap in time (0: the first gap), or null.
    QLineSeries* segment(PlotQuantity q, size_t n) const
    {
        const auto& s = m_plots[size_t(q)].segments;
        return n < s.size() ? s[n] : nullptr;
    }
    QDateTimeAxis* timeAxis(PlotQuantity q) const { return m_plots[size_t(q)].timeAxis; }
    QValueAxis* valueAxis(PlotQuantity q) const { return m_plots[size_t(q)].valueAxis; }
    PlotView* view(PlotQuantity q) const { return m_plots[size_t(q)].view; }
    // The page of the time plots (what "Export Plot..." draws) and its key to the markers.
    QWidget* timePage() const { return m_timePage; }
    MarkerLegend* markerLegend() const { return m_legend; }

    // The time range scaled by `factor` around `centreMs` (UTC): the view
    // stays there, paused, until Resume, a span or a reset.
    void zoomTime(double centreMs, double factor);
    // One plot's value range scaled around `centre`: it keeps that range
    // (no autoscale) until a reset.
    void zoomValue(PlotQuantity q, double centre, double factor);
    // Back to the chosen span, following the data, every value axis
    // scaled to the samples shown.
    void resetZoom();
    bool valueZoomed(PlotQuantity q) const { return m_valueZoom[size_t(q)].on; }
    // The read-out of a sample as the hover shows it: UTC time, then the
    // quantity, value and unit.
    QString readoutLabel(PlotQuantity q, const PlotPoint& p) const;

    // An event of the receiver or the link: a marker across the plots at the
    // time a sample taken now would get.
    void ShowEvent(const ReceiverEvent& e);
    // The markers of the last redraw, as drawn.
    const std::vector<PlotMarkerLine>& markerLines() const { return m_markerLines; }

    // Time source for samples that no 8F-AB times (tests set their own).
    void setWallClock(std::function<int64_t()> clock) { m_wallClock = std::move(clock); }
    // The stability view's "Counter" source takes each reading of the
    // time-interval counter (in ns, as "Config Counter" gives them), timed
    // by the wall clock.
    void followCounter(Instruments& instruments);

    void Button_PauseClick();
    void ComboBox_SpanChange(int index);
    void Button_ExportClick();
    void Button_ExportPlotClick();
    void Button_ClearClick();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    std::vector<Subscription> m_subs;
    struct Plot {
        QChart* chart = nullptr;
        PlotView* view = nullptr;
        QLineSeries* series = nullptr;
        std::vector<QLineSeries*> segments;   // the curve after each gap in time
        QDateTimeAxis* timeAxis = nullptr;
        QValueAxis* valueAxis = nullptr;
    };
    void buildPlot(PlotQuantity q, const QString& objectName, const QColor& color, bool showTime);
    void onStateEvent(StateEvent e);
    void sourceChanged();
    void replayChanged(bool started);
    bool ours() const;
    void persist(const PlotSample& sample);
    void persistPending();
    void Timer_RedrawTimer();
    void computeView(int64_t& t0, int64_t& t1) const;
    void roundOut(int64_t a, int64_t b, int64_t& t0, int64_t& t1) const;
    void applyTraces();
    QLineSeries* segmentSeries(Plot& p, size_t index);
    void alignPlotAreas();
    void onUserZoom(qreal minX, qreal maxX);
    void updateStatus();
    void updateStability();
    void setPaused(bool paused);
    int64_t shownEnd() const;

    ZelkLink& m_link;
    Prompter& m_prompter;
    PlotSource m_source;
    PlotHistory m_history;
    PlotSampleClock m_sampleClock;
    // Samples and markers timed by the wall clock since the time base was
    // lost: the first 8F-AB moves these (and only these) onto its time.
    size_t m_wallSamples = 0;
    size_t m_wallMarkers = 0;
    std::unique_ptr<PlotHistoryFiles> m_files;
    PlotTraces m_traces;
    std::function<int64_t()> m_wallClock;

    std::array<Plot, kPlotQuantities> m_plots;
    QPushButton* m_pause = nullptr;
    QComboBox* m_span = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_exportPlot = nullptr;
    QPushButton* m_resetZoom = nullptr;
    QWidget* m_timePage = nullptr;
    MarkerLegend* m_legend = nullptr;
    QPushButton* m_clear = nullptr;
    QCheckBox* m_markers = nullptr;
    QLabel* m_status = nullptr;
    std::vector<PlotMarkerLine> m_markerLines;
    std::vector<const PlotMarker*> m_markerScratch;
    QTimer* m_timer = nullptr;
    QTabWidget* m_tabs = nullptr;
    StabilityView* m_stability = nullptr;

    bool m_paused = false;
    bool m_dirty = true;
    bool m_updating = false;     // our own axis changes, not the user's zoom
    bool m_zoomed = false;       // a range picked with the mouse
    bool m_frequencyReference = false;
    // A value range the user picked with the wheel, kept over redraws.
    struct ValueZoom {
        bool on = false;
        double lo = 0, hi = 1;
    };
    std::array<ValueZoom, kPlotQuantities> m_valueZoom;
    int64_t m_viewStart = 0, m_viewEnd = 0;
    int64_t m_shiftMs = 0;
    int64_t m_frozenAt = 0;      // newest sample time when the view was paused
};
