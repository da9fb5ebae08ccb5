// The "Stability" view of the "Plots" window: deviation against averaging
// time, log-log, of the PPS offset (as phase) or the frequency offset over
// the span shown, or of a data log's or a ZELK log's series opened from a
// file, with the chi-squared error bars of the identified noise, the slopes
// of the common noise types as faint guides, a telecom mask's limits, a
// counter's white-PM floor, the table below and its exports.
#pragma once
#include <QWidget>
#include <array>
#include <deque>
#include <utility>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "stability/PlotStability.h"
#include "stability/StabilityAnalysis.h"
#include "stability/StabilityPlot.h"

class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QGraphicsSimpleTextItem;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QLineSeries;
class QLogValueAxis;
class QPushButton;
class QTableWidget;
class Prompter;

class StabilityView : public QWidget {
    Q_OBJECT
public:
    StabilityView(StabilitySamples history, Prompter& prompter, QWidget* parent = nullptr);
    ~StabilityView() override;

    // The deviations the view can show, in the order of their check boxes.
    static constexpr std::array<Deviation, 4> kShown = {Deviation::Oadev, Deviation::Mdev, Deviation::Tdev,
                                                         Deviation::Hdev};
    // The statistic of the analysis that each of them is (HDEV: the
    // overlapping Hadamard deviation), and the further statistics the view
    // draws from the analysis alone.
    static constexpr std::array<Stat, 4> kShownStats = {Stat::Oadev, Stat::Mdev, Stat::Tdev, Stat::Ohdev};
    static constexpr std::array<Stat, 3> kExtra = {Stat::Totdev, Stat::Theo1, Stat::Mtie};

    // A new sample at the end of the history.
    void addSample(const StabilitySample& s);
    // The history was cleared or its times moved.
    void historyChanged();
    // What the window shows: the latest `windowSeconds` while live, else the
    // fixed range t0...t1.
    void setLiveWindow(int64_t windowSeconds);
    void setFixedRange(int64_t t0, int64_t t1);
    // Redraws the chart and the table from the current statistics.
    void refresh();
    void setUnitKindCaptions(bool frequencyReference);

    // The running statistics of the PPS offset (as phase) over the live
    // window, whatever the view shows: the same model the view draws while
    // live, built from the history when first asked for and then fed sample
    // by sample. While a fixed range is shown, the last live window's.
    StabilityResult livePhaseResult();
    StabilityData dataKind() const;
    const StabilityResult& shownResult() const { return m_result; }
    // The full analysis of what is shown: EDF, intervals, noise, mask verdicts.
    const AnalysisResult& shownAnalysis() const { return m_analysis; }
    // Shows a data log's series (the counter's readings, else the PPS
    // offset) or a ZELK log's PPS offset; false, with a message, when the file
    // gives none (what was shown stays).
    bool openLog(const std::string& path);
    bool fileShown() const;
    // A reading of the time-interval counter (PPS against the reference, s)
    // taken at `timeMs`: the live "Counter" source, the latest readings on a
    // grid of one second (seconds without one are missing samples).
    void addCounterReading(int64_t timeMs, double seconds);
    bool counterShown() const;
    QLineSeries* extraSeries(Stat s) const;
    QLineSeries* maskSeries(int quantity) const { return m_maskSeries[size_t(quantity & 1)]; }
    QLineSeries* floorSeries() const { return m_floor; }
    QLineSeries* series(Deviation d) const;
    QLogValueAxis* tauAxis() const { return m_tauAxis; }
    QLogValueAxis* deviationAxis() const { return m_devAxis; }
    QLogValueAxis* timeDeviationAxis() const { return m_tdevAxis; }
    // Error bars drawn for a deviation, and the noise guides drawn.
    int errorBarsShown(Deviation d) const;
    int guidesShown() const;

    void ComboBox_StabilityDataChange(int index);
    void Button_ExportTableClick();
    void Button_ExportDataClick();
    void Button_ExportAnalysisClick();
    void Button_ExportPlotClick();
    void Button_OpenLogClick();
    void ComboBox_StabilityDriftChange(int index);
    void ComboBox_StabilityConfidenceChange(int index);
    void ComboBox_StabilityMaskChange(int index);
    void Edit_CounterResolutionDone();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    struct Trace {
        QCheckBox* check = nullptr;
        QLineSeries* series = nullptr;
        std::vector<QLineSeries*> bars;
    };
    struct Guide {
        QLineSeries* series = nullptr;
        QGraphicsSimpleTextItem* label = nullptr;
        double endTau = 0, endDev = 0;   // where the label goes
        bool shown = false;
    };
    void buildChart();
    void buildAnalysisRow(QHBoxLayout* row);
    PlotLiveStability& live(StabilityData kind);
    void recompute();
    StabilitySeries shownSeries() const;
    void analyse();
    void applyAnalysis();
    AnalysisOptions analysisOptions() const;
    StabilityPlotOptions plotOptions() const;
    std::string maskName() const;
    void drawExtras(double& tauLo, double& tauHi, double lo[2], double hi[2]);
    void drawMaskAndFloor(double tauLo, double tauHi, double& rightLo, double& rightHi);
    void drawChart();
    void drawGuides(double tauLo, double tauHi, double devLo, double devHi);
    void placeGuideLabels();
    void fillTable();
    void updateStatus();
    std::string describeShown() const;
    QLineSeries* barSeries(Trace& t, size_t i, QLogValueAxis* axis);

    StabilitySamples m_history;
    Prompter& m_prompter;
    std::array<std::unique_ptr<PlotLiveStability>, 2> m_live;   // by StabilityData
    int64_t m_window = 0;                                      // seconds; 0 = fixed range
    int64_t m_t0 = 0, m_t1 = 0;
    bool m_fixedStale = true;
    StabilityResult m_result;
    StabilitySeries m_fixedSeries;

    QComboBox* m_data = nullptr;
    std::array<Trace, kShown.size()> m_traces;
    QCheckBox* m_errorBars = nullptr;
    QCheckBox* m_guidesBox = nullptr;
    QChart* m_chart = nullptr;
    QChartView* m_view = nullptr;
    QLogValueAxis* m_tauAxis = nullptr;
    QLogValueAxis* m_devAxis = nullptr;
    QLogValueAxis* m_tdevAxis = nullptr;
    std::vector<Guide> m_guides;
    QTableWidget* m_table = nullptr;
    QPushButton* m_exportTable = nullptr;
    QPushButton* m_exportData = nullptr;
    QLabel* m_status = nullptr;

    AnalysisResult m_analysis;
    bool m_analysisStale = true;
    int64_t m_analysedAt = 0;                // newest sample time of a live analysis
    std::array<Trace, kExtra.size()> m_extraTraces;
    std::array<QLineSeries*, 2> m_maskSeries{};   // by MaskQuantity
    QLineSeries* m_floor = nullptr;
    double m_resolution = 0;                 // s; 0: no floor
    QString m_note;                          // a refusal shown in the status line
    QComboBox* m_drift = nullptr;
    QComboBox* m_confidence = nullptr;
    QComboBox* m_mask = nullptr;
    QLineEdit* m_resolutionEdit = nullptr;
    QPushButton* m_openLog = nullptr;
    QPushButton* m_exportAnalysis = nullptr;
    QPushButton* m_exportPlot = nullptr;
    StabilitySeries m_file;                  // the series opened from a file
    std::string m_fileName;
    bool m_haveFile = false;
    std::deque<std::pair<int64_t, double>> m_counter;   // time (ms), reading (s)
    StabilitySeries counterSeries() const;
};
