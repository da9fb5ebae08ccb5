/*
 * Draws stability statistics against averaging time on a log-log chart, with a table and a status
 * line around it. The constructor creates the controls before the chart, because drawing reads the
 * controls. The setters for window, range and history only raise m_fixedStale and m_analysisStale;
 * refresh() then runs recompute(), drawChart(), fillTable() and updateStatus() in that order.
 * recompute() takes one source, counter, file, live window or fixed range, and leaves its
 * deviations in m_result, which drawing reads together with m_analysis. Series are kept and
 * refilled by position, so the style tables, kShown, kExtra and the literal indices into the
 * traces must stay in step.
 */
#include "stability/StabilityView.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <algorithm>
#include <cmath>

#include "platform/Prompter.h"
#include "platform/Text.h"
#include "stability/TelecomMasks.h"

namespace {
// Caption, object name, line colour and initial check state of one main deviation. The caption
// serves both the check box and the legend.
struct TraceStyle {
    const char* objectName;
    const char* text;
    QColor color;
    bool checked;
};
// Entry i belongs to kShown[i]. The array takes its size from kShown, so a deviation added there
// without an entry here would still compile, with null texts.
const TraceStyle kStyles[StabilityView::kShown.size()] = {
    {"CheckBox_OADEV", "OADEV", QColor(0x1f, 0x4e, 0xa8), true},
    {"CheckBox_MDEV", "MDEV", QColor(0x1a, 0x7f, 0x37), true},
    {"CheckBox_TDEV", "TDEV", QColor(0xc0, 0x6a, 0x00), false},
    {"CheckBox_HDEV", "HDEV", QColor(0xb0, 0x20, 0x20), false},
};

// Like TraceStyle but without colour or check state: buildChart() asks StatColor() for the colour,
// and the boxes start unchecked.
struct ExtraStyle {
    const char* objectName;
    const char* text;
    const char* tip;
};
// In the order of kExtra. drawChart() also counts on entry 2 being the statistic of the right
// axis.
const ExtraStyle kExtraStyles[StabilityView::kExtra.size()] = {
    {"CheckBox_TOTDEV", "TOTDEV", "Total deviation, bias-corrected for the identified noise"},
    {"CheckBox_THEO1", "Theo1", "Theo1 deviation at its own averaging time 0.75 m tau0 (long records: every "
                                "D-th point)"},
    {"CheckBox_MTIE", "MTIE", "Maximum time interval error, in seconds, on the right axis"},
};
const QColor kMaskColor(0xd0, 0x10, 0x60);
const QColor kFloorColor(0x80, 0x80, 0x80);

QColor Color(PlotColor c) { return QColor(c.r, c.g, c.b); }

// Slopes of the deviations against tau for the common power-law noises.
// The Allan and Hadamard deviations fall alike for white and flicker phase
// noise; the modified Allan deviation tells them apart, and the time
// deviation is tau times it.
struct NoiseSlope {
    const char* name;
    // The exponent s in sigma ~ tau^s: at -0.5 a value falls to about 0.32 of itself over one
    // decade of tau.
    double slope;
};
const std::vector<NoiseSlope> kAllanSlopes = {
    {"white/flicker PM", -1}, {"white FM", -0.5}, {"flicker FM", 0}, {"random-walk FM", 0.5}};
const std::vector<NoiseSlope> kModifiedSlopes = {
    {"white PM", -1.5}, {"flicker PM", -1}, {"white FM", -0.5}, {"flicker FM", 0}, {"random-walk FM", 0.5}};
// Each slope is the one in kModifiedSlopes plus 1, from the factor tau: white PM goes from -1.5 to
// -0.5.
const std::vector<NoiseSlope> kTimeSlopes = {
    {"white PM", -0.5}, {"flicker PM", 0}, {"white FM", 0.5}, {"flicker FM", 1}, {"random-walk FM", 1.5}};
// The number of guide lines made once in buildChart(). It must cover the longest slope list, since
// drawGuides() leaves out slopes beyond it and hides guides beyond a shorter list.
constexpr size_t kGuides = 5;

// Writes a slope as a power of tau, with halves as fractions and an explicit sign.
QString SlopeText(double s)
{
    if (s == 0)
        return "τ^0";
    // Doubling turns halves into odd whole numbers: -1.5 gives -3 and the text "τ^-3/2", while -1
    // gives -2, which is even, and falls through to "τ^-1".
    const double twice = s * 2;
    if (std::fabs(twice - std::round(twice)) < 1e-9 && std::lround(twice) % 2 != 0)
        return QString("τ^%1%2/2").arg(s < 0 ? "-" : "+").arg(std::labs(std::lround(twice)));
    // Reached with whole slopes. Anything that is not a multiple of one half would be rounded to a
    // whole number here.
    return QString("τ^%1%2").arg(s < 0 ? "-" : "+").arg(std::labs(std::lround(s)));
}

// Decades that hold [lo, hi].
void DecadeRange(double lo, double hi, double& a, double& b)
{
    // Both ends must be above 0 for the logarithm. The 1e-9 keeps an exact power of ten, whose
    // logarithm may come out a hair too low or too high, from adding an empty decade. 3e-11 to
    // 2e-9 becomes 1e-11 to 1e-8.
    a = std::pow(10.0, std::floor(std::log10(lo) + 1e-9));
    b = std::pow(10.0, std::ceil(std::log10(hi) - 1e-9));
    // Equal ends on a power of ten would give an axis of no length: 10 to 10 becomes 10 to 100.
    if (b <= a)
        b = a * 10;
}

// The axis has no parent here; it belongs to the chart once buildChart() passes it to addAxis().
QLogValueAxis* LogAxis(const QString& title, const char* format, const QFont& labels, const QFont& titles)
{
    auto* a = new QLogValueAxis;
    a->setBase(10);
    a->setLabelFormat(format);
    // Eight ticks between two decades, for 2 to 9 times the lower one.
    a->setMinorTickCount(8);
    a->setTitleText(title);
    a->setLabelsFont(labels);
    a->setTitleFont(titles);
    QPen minor = a->minorGridLinePen();
    minor.setColor(QColor(0xe4, 0xe4, 0xe4));
    a->setMinorGridLinePen(minor);
    return a;
}

// Shows or hides a series that has no entry in the legend (a marker
// follows the visibility of its series, so it is hidden again each time).
void ShowUnlisted(QChart* chart, QLineSeries* s, bool on)
{
    s->setVisible(on);
    for (QLegendMarker* m : chart->legend()->markers(s))
        m->setVisible(false);
}
} // namespace

// The order of the steps matters: buildAnalysisRow() places m_errorBars, buildChart() draws and so
// reads every check box, and the bottom row takes buttons that buildAnalysisRow() has made.
StabilityView::StabilityView(StabilitySamples history, Prompter& prompter, QWidget* parent)
    : QWidget(parent), m_history(history), m_prompter(prompter)
{
    setObjectName("StabilityView");
    auto* top = new QHBoxLayout;
    auto* dataLabel = new QLabel("Data:", this);
    m_data = new QComboBox(this);
    m_data->setObjectName("ComboBox_StabilityData");
    // The positions of these entries carry meaning: dataKind() takes 1 as frequency,
    // counterShown() tests for 2 and fileShown() for 3, which is not added here.
    m_data->addItems({"PPS Offset (phase)", "Frequency Offset", "Counter (phase)"});
    m_data->setItemData(2, "The time-interval counter's readings of the PPS against the reference, as phase",
                        Qt::ToolTipRole);
    // A file's name does not widen the window.
    m_data->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_data->setMinimumContentsLength(18);
    m_data->setToolTip("The PPS offset is taken as phase, the frequency offset as fractional frequency");
    dataLabel->setBuddy(m_data);
    top->addWidget(dataLabel);
    top->addWidget(m_data);
    top->addSpacing(12);
    // The check boxes come first and their series later, in buildChart(); until then a trace has
    // no series to draw into.
    for (size_t i = 0; i < kShown.size(); ++i) {
        Trace& t = m_traces[i];
        t.check = new QCheckBox(kStyles[i].text, this);
        t.check->setObjectName(kStyles[i].objectName);
        t.check->setChecked(kStyles[i].checked);
        top->addWidget(t.check);
    }
    // Index 2 is TDEV in kStyles.
    m_traces[2].check->setToolTip("Time deviation, in seconds, on the right axis");
    top->addSpacing(12);
    // Made here but put into the second row by buildAnalysisRow(), so it must exist before that
    // call.
    m_errorBars = new QCheckBox("Error bars", this);
    m_errorBars->setObjectName("CheckBox_ErrorBars");
    m_errorBars->setChecked(true);
    m_errorBars->setToolTip("The chi-squared interval of each value at the chosen confidence, from its "
                            "equivalent degrees of freedom for the identified noise");
    m_guidesBox = new QCheckBox("Noise slopes", this);
    m_guidesBox->setObjectName("CheckBox_NoiseSlopes");
    m_guidesBox->setChecked(true);
    m_guidesBox->setToolTip("Slopes of the common noise types through the first point of the first deviation shown");
    top->addWidget(m_guidesBox);
    top->addStretch(1);
    m_exportTable = new QPushButton("Export Table...", this);
    m_exportTable->setObjectName("Button_ExportTable");
    m_exportTable->setToolTip("Write the table to a CSV file");
    m_exportData = new QPushButton("Export Data...", this);
    m_exportData->setObjectName("Button_ExportData");
    m_exportData->setToolTip("Write the analysed samples one value per line (phase in s or fractional "
                             "frequency; nan where a second is missing)");
    top->addWidget(m_exportTable);
    top->addWidget(m_exportData);
    auto* second = new QHBoxLayout;
    buildAnalysisRow(second);

    // After both rows, because the first drawChart() inside it asks the check boxes and the mask
    // for their state.
    buildChart();

    // Thirteen columns, one for each label below; a new column needs both changed.
    m_table = new QTableWidget(0, 13, this);
    m_table->setObjectName("Table_Stability");
    m_table->setHorizontalHeaderLabels({"Tau (s)", "OADEV", "OADEV n", "MDEV", "TDEV (s)", "MDEV n", "HDEV", "HDEV n",
                                        "Noise", "OADEV EDF", "TOTDEV", "MTIE (s)", "Mask"});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    m_table->setMinimumHeight(120);

    m_status = new QLabel(this);
    m_status->setObjectName("Label_StabilityStatus");
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addLayout(top);
    layout->addLayout(second);
    // Extra height goes to the chart and the table in the ratio 3 to 1.
    layout->addWidget(m_view, 3);
    layout->addWidget(m_table, 1);
    auto* bottom = new QHBoxLayout;
    // A long status line is cut, it does not widen the window.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_openLog);
    bottom->addWidget(m_exportAnalysis);
    bottom->addWidget(m_exportPlot);
    layout->addLayout(bottom);

    // activated comes from the user's choice only, so the handler can call setCurrentIndex()
    // without being called again.
    connect(m_data, &QComboBox::activated, this, [this](int i) { ComboBox_StabilityDataChange(i); });
    // These deviations are already in m_result whether shown or not, so a toggle needs a redraw
    // and no new computation.
    for (Trace& t : m_traces)
        connect(t.check, &QCheckBox::toggled, this, [this] { drawChart(); });
    connect(m_errorBars, &QCheckBox::toggled, this, [this] { drawChart(); });
    connect(m_guidesBox, &QCheckBox::toggled, this, [this] { drawChart(); });
    connect(m_exportTable, &QPushButton::clicked, this, [this] { Button_ExportTableClick(); });
    connect(m_exportData, &QPushButton::clicked, this, [this] { Button_ExportDataClick(); });
    // The guide labels are placed in chart coordinates by hand and do not follow the axes, so they
    // are placed anew whenever the plot area moves.
    connect(m_chart, &QChart::plotAreaChanged, this, [this] { placeGuideLabels(); });
}

// The second row: the further statistics, the analysis' choices, the
// counter's resolution and the file and picture buttons.
void StabilityView::buildAnalysisRow(QHBoxLayout* row)
{
    for (size_t i = 0; i < kExtra.size(); ++i) {
        Trace& t = m_extraTraces[i];
        t.check = new QCheckBox(kExtraStyles[i].text, this);
        t.check->setObjectName(kExtraStyles[i].objectName);
        t.check->setToolTip(kExtraStyles[i].tip);
        row->addWidget(t.check);
        // Unlike the main deviations, whose boxes only redraw, these statistics come from
        // m_analysis. The flag is set before refresh() so that the pass sees it.
        connect(t.check, &QCheckBox::toggled, this, [this] {
            m_analysisStale = true;
            refresh();
        });
    }
    row->addSpacing(12);
    // Makes a captioned combo box, appends both widgets to the row and returns the box for the
    // member that keeps it. Items are given in index order, which is what the change handlers
    // receive.
    auto combo = [&](const char* caption, const char* name, const QStringList& items, const char* tip) {
        auto* label = new QLabel(caption, this);
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        c->addItems(items);
        c->setToolTip(tip);
        label->setBuddy(c);
        row->addWidget(label);
        row->addWidget(c);
        return c;
    };
    m_drift = combo("Drift:", "ComboBox_StabilityDrift", {"None", "Linear", "Quadratic"},
                    "Frequency drift taken out before the analysis: a line fitted to the frequency, or a "
                    "parabola fitted to the phase; the drift removed is in the status line");
    row->addWidget(m_errorBars);   // beside the confidence of its interval
    m_confidence = combo("Confidence:", "ComboBox_StabilityConfidence", {"68.3 %", "95 %"},
                         "Confidence of the error bars and the table's intervals");
    QStringList masks = {"None"};
    // A string_view need not end in a zero byte, so its length is passed along. The upper-case
    // form is for display, and drawMaskAndFloor() puts it into the legend too.
    for (const std::string_view m : TelecomMaskNames())
        masks << QString::fromUtf8(m.data(), int(m.size())).toUpper();
    m_mask = combo("Mask:", "ComboBox_StabilityMask", masks,
                   "A telecom mask's MTIE and TDEV limits on the plot (right axis) and its verdict in the table");
    auto* resLabel = new QLabel("Resolution (ns):", this);
    m_resolutionEdit = new QLineEdit(this);
    m_resolutionEdit->setObjectName("Edit_CounterResolution");
    m_resolutionEdit->setPlaceholderText("none");
    m_resolutionEdit->setMaximumWidth(80);
    m_resolutionEdit->setToolTip("The time-interval counter's resolution: its white-PM floor, sqrt(3) r / tau, "
                                 "is drawn under the deviations");
    resLabel->setBuddy(m_resolutionEdit);
    row->addWidget(resLabel);
    row->addWidget(m_resolutionEdit);
    row->addStretch(1);
    // The file buttons sit in the status line's row (see the constructor).
    m_openLog = new QPushButton("Open Log...", this);
    m_openLog->setObjectName("Button_OpenLog");
    m_openLog->setToolTip("Analyse a data log (the counter's readings, else the PPS offset) or a ZELK log "
                          "(the PPS offset)");
    m_exportAnalysis = new QPushButton("Export Analysis...", this);
    m_exportAnalysis->setObjectName("Button_ExportAnalysis");
    m_exportAnalysis->setToolTip("Write the analysis as CSV: per averaging time the noise, each statistic with "
                                 "its EDF and interval, and the mask's verdict");
    m_exportPlot = new QPushButton("Export Plot...", this);
    m_exportPlot->setObjectName("Button_ExportPlot");
    m_exportPlot->setToolTip("Write the plot as a PNG image or an SVG drawing");
    connect(m_drift, &QComboBox::activated, this, [this](int i) { ComboBox_StabilityDriftChange(i); });
    connect(m_confidence, &QComboBox::activated, this, [this](int i) { ComboBox_StabilityConfidenceChange(i); });
    connect(m_mask, &QComboBox::activated, this, [this](int i) { ComboBox_StabilityMaskChange(i); });
    // editingFinished comes on Enter or when the field loses focus, so a half-typed number is not
    // taken up.
    connect(m_resolutionEdit, &QLineEdit::editingFinished, this, [this] { Edit_CounterResolutionDone(); });
    connect(m_openLog, &QPushButton::clicked, this, [this] { Button_OpenLogClick(); });
    connect(m_exportAnalysis, &QPushButton::clicked, this, [this] { Button_ExportAnalysisClick(); });
    connect(m_exportPlot, &QPushButton::clicked, this, [this] { Button_ExportPlotClick(); });
}

StabilityView::~StabilityView() = default;

// Creates the axes and all fixed series once; later draws only replace points and visibility. An
// axis must be in the chart, and a series too, before attachAxis() can join them.
void StabilityView::buildChart()
{
    m_chart = new QChart;
    m_chart->setBackgroundRoundness(0);
    m_chart->layout()->setContentsMargins(0, 0, 0, 0);
    m_chart->setMargins(QMargins(4, 6, 8, 2));
    m_chart->legend()->setAlignment(Qt::AlignTop);
    QFont labels = font();
    // A font sized in pixels reports a point size of -1; the lower limit then gives 7 points
    // instead of an invalid size.
    labels.setPointSizeF(std::max(7.0, labels.pointSizeF() - 1));
    QFont titles = font();
    titles.setBold(true);
    m_chart->legend()->setFont(labels);

    m_tauAxis = LogAxis("Averaging time τ (s)", "%g", labels, titles);
    m_devAxis = LogAxis("Deviation σ(τ)", "%.0e", labels, titles);
    m_tdevAxis = LogAxis("Time deviation (s)", "%.0e", labels, titles);
    m_chart->addAxis(m_tauAxis, Qt::AlignBottom);
    m_chart->addAxis(m_devAxis, Qt::AlignLeft);
    m_chart->addAxis(m_tdevAxis, Qt::AlignRight);

    for (size_t g = 0; g < kGuides; ++g) {
        Guide guide;
        guide.series = new QLineSeries;
        QPen pen(QColor(0xa8, 0xa8, 0xa8));
        pen.setStyle(Qt::DashLine);
        // A cosmetic pen keeps its width whatever the scaling of the painter.
        pen.setCosmetic(true);
        guide.series->setPen(pen);
        m_chart->addSeries(guide.series);
        guide.series->attachAxis(m_tauAxis);
        guide.series->attachAxis(m_devAxis);
        // Hidden until drawGuides() has a deviation to start from, and kept out of the legend.
        ShowUnlisted(m_chart, guide.series, false);
        // A child of the chart, so it is deleted with it and its position is in the chart's own
        // coordinates, the ones mapToPosition() returns.
        guide.label = new QGraphicsSimpleTextItem(m_chart);
        guide.label->setBrush(QColor(0x88, 0x88, 0x88));
        guide.label->setFont(labels);
        guide.label->setZValue(5);
        m_guides.push_back(guide);
    }
    for (size_t i = 0; i < kShown.size(); ++i) {
        Trace& t = m_traces[i];
        t.series = new QLineSeries;
        t.series->setName(kStyles[i].text);
        QPen pen(kStyles[i].color);
        pen.setWidthF(1.6);
        pen.setCosmetic(true);
        t.series->setPen(pen);
        t.series->setPointsVisible(true);
        t.series->setMarkerSize(5);
        m_chart->addSeries(t.series);
        t.series->attachAxis(m_tauAxis);
        // TDEV is in seconds and the other main deviations are not, so it has the right axis to
        // itself among them.
        t.series->attachAxis(kShown[i] == Deviation::Tdev ? m_tdevAxis : m_devAxis);
    }
    for (size_t i = 0; i < kExtra.size(); ++i) {
        Trace& t = m_extraTraces[i];
        t.series = new QLineSeries;
        t.series->setName(kExtraStyles[i].text);
        QPen pen(Color(StatColor(kExtra[i])));
        pen.setWidthF(1.6);
        pen.setCosmetic(true);
        t.series->setPen(pen);
        t.series->setPointsVisible(true);
        t.series->setMarkerSize(5);
        m_chart->addSeries(t.series);
        t.series->attachAxis(m_tauAxis);
        // The same split by unit for the further statistics; drawExtras() repeats the test when it
        // sorts values into axis ranges.
        t.series->attachAxis(IsTimeStat(kExtra[i]) ? m_tdevAxis : m_devAxis);
    }
    // The position q is later cast to MaskQuantity, so the order of the series is that of the
    // enum. The first line is drawn a little heavier.
    for (size_t q = 0; q < m_maskSeries.size(); ++q) {
        auto* s = new QLineSeries;
        QPen pen(kMaskColor);
        pen.setWidthF(q == 0 ? 1.4 : 1.0);
        pen.setStyle(Qt::DashLine);
        pen.setCosmetic(true);
        s->setPen(pen);
        m_chart->addSeries(s);
        s->attachAxis(m_tauAxis);
        s->attachAxis(m_tdevAxis);
        m_maskSeries[q] = s;
    }
    m_floor = new QLineSeries;
    m_floor->setName("Counter floor");
    QPen floorPen(kFloorColor);
    floorPen.setWidthF(1.2);
    floorPen.setStyle(Qt::DashDotLine);
    floorPen.setCosmetic(true);
    m_floor->setPen(floorPen);
    m_chart->addSeries(m_floor);
    m_floor->attachAxis(m_tauAxis);
    m_floor->attachAxis(m_devAxis);
    // The view takes ownership of the chart, and with it of the axes and series added above.
    m_view = new QChartView(m_chart, this);
    m_view->setObjectName("ChartView_Stability");
    m_view->setRenderHint(QPainter::Antialiasing, true);
    m_view->setMinimumHeight(260);
    // No result has been computed yet, so this pass sets the default ranges and hides what has no
    // points.
    drawChart();
}

// Tells whether the chosen source is phase or frequency. A file brings its own kind, the counter
// is phase, and of the remaining entries only 1 is frequency.
StabilityData StabilityView::dataKind() const
{
    if (fileShown())
        return m_file.kind;
    if (counterShown())
        return StabilityData::Phase;
    return m_data->currentIndex() == 1 ? StabilityData::Frequency : StabilityData::Phase;
}

// Needs a loaded file as well as the entry, so position 3 alone does not count as a file.
bool StabilityView::fileShown() const { return m_haveFile && m_data->currentIndex() == 3; }

bool StabilityView::counterShown() const { return m_data->currentIndex() == 2; }

// Null for a statistic that is not in kExtra. The chart owns the series.
QLineSeries* StabilityView::extraSeries(Stat s) const
{
    for (size_t i = 0; i < kExtra.size(); ++i)
        if (kExtra[i] == s)
            return m_extraTraces[i].series;
    return nullptr;
}

// Null for a deviation that is not in kShown; the chart owns what is returned.
QLineSeries* StabilityView::series(Deviation d) const
{
    for (size_t i = 0; i < kShown.size(); ++i)
        if (kShown[i] == d)
            return m_traces[i].series;
    return nullptr;
}

// Builds the statistics of one kind on first use and again when the window differs from the one
// they were built with: after a change from 3600 s to 600 s the next call replays the history. The
// reference holds until the slot is replaced or reset.
PlotLiveStability& StabilityView::live(StabilityData kind)
{
    auto& slot = m_live[size_t(kind)];
    if (!slot || slot->windowSeconds() != m_window) {
        slot = std::make_unique<PlotLiveStability>(kind, m_window);
        slot->rebuild(m_history);
    }
    return *slot;
}

// With a live window the phase statistics are built if need be. With a fixed range, where m_window
// is 0, an existing slot still answers with the window it was built for, and without one the
// result is empty.
StabilityResult StabilityView::livePhaseResult()
{
    if (m_window > 0)
        return live(StabilityData::Phase).result();
    const auto& slot = m_live[size_t(StabilityData::Phase)];
    return slot ? slot->result() : StabilityResult();
}

// Draws nothing; the new values show at the next refresh().
void StabilityView::addSample(const StabilitySample& s)
{
    // Only the statistics already built follow; the other is built from the
    // history when it is first asked for.
    for (auto& l : m_live)
        if (l)
            l->add(s);
}

// Drops the live statistics, as they cannot follow a replaced history sample by sample; live()
// rebuilds them when next asked. It does not refresh by itself.
void StabilityView::historyChanged()
{
    for (auto& l : m_live)
        l.reset();
    m_fixedStale = true;
    m_analysisStale = true;
}

void StabilityView::setLiveWindow(int64_t windowSeconds)
{
    // The lower limit of 3 also keeps the window away from 0, the value that stands for a fixed
    // range.
    const int64_t w = std::max<int64_t>(windowSeconds, 3);
    // Compared before m_window is overwritten, so setting the same window again costs no new
    // analysis.
    if (w != m_window)
        m_analysisStale = m_fixedStale = true;
    m_window = w;
}

void StabilityView::setFixedRange(int64_t t0, int64_t t1)
{
    // Only a repeated call in fixed mode returns early. Coming from a live window, the same bounds
    // still need a computation, since m_result holds the live values.
    if (m_window == 0 && t0 == m_t0 && t1 == m_t1)
        return;
    // From here recompute() takes the fixed range instead of the live statistics.
    m_window = 0;
    m_t0 = t0;
    m_t1 = t1;
    m_fixedStale = true;
    m_analysisStale = true;
}

void StabilityView::ComboBox_StabilityDataChange(int index)
{
    // Lets a caller pass an index directly; after a user's choice the box already stands there.
    if (index != m_data->currentIndex())
        m_data->setCurrentIndex(index);
    // Counter, file and fixed range share m_fixedSeries. Going from the counter to the PPS offset
    // leaves the kind at phase, so the kind test in recompute() would not notice the change and
    // the flag has to.
    m_fixedStale = true;
    m_analysisStale = true;
    refresh();
}

void StabilityView::setUnitKindCaptions(bool frequencyReference)
{
    // Only the captions change; the positions, and so the meaning for dataKind(), stay.
    m_data->setItemText(0, frequencyReference ? "PPS Offset (phase)" : "Bias (phase)");
    m_data->setItemText(1, frequencyReference ? "Frequency Offset" : "Bias Rate");
}

// The deviations as before (live sample by sample, or over the fixed range
// or the file), then the analysis of the same series, whose intervals the
// bars show and whose values replace them when a drift is taken out.
void StabilityView::recompute()
{
    const StabilityData kind = dataKind();
    // Counter and file are tested before the window, so both are shown whole even while a live
    // window is set.
    if (counterShown()) {
        if (m_fixedStale) {
            m_fixedSeries = counterSeries();
            m_result = ComputeStability(m_fixedSeries,
                                        AveragingFactors(kind, int64_t(m_fixedSeries.values.size()), TauSpacing::Octave));
            m_fixedStale = false;
        }
    } else if (fileShown()) {
        if (m_fixedStale) {
            m_fixedSeries = m_file;
            m_result = ComputeStability(m_file, AveragingFactors(kind, int64_t(m_file.values.size()), TauSpacing::Octave));
            m_fixedStale = false;
            m_analysisStale = true;
        }
    } else if (m_window > 0) {
        // Taken anew on each pass, without the stale flag, because addSample() may have moved the
        // live statistics on.
        m_result = live(kind).result();
    } else if (m_fixedStale || m_fixedSeries.kind != kind) {
        m_fixedSeries = PlotHistorySeries(m_history, kind, m_t0, m_t1);
        m_result = ComputeStability(
            m_fixedSeries, AveragingFactors(kind, int64_t(m_fixedSeries.values.size()), TauSpacing::Octave));
        m_fixedStale = false;
        m_analysisStale = true;
    }
    analyse();
    applyAnalysis();
}

// The full pass. The computation comes first because chart, table and status line show what it
// leaves behind.
void StabilityView::refresh()
{
    recompute();
    drawChart();
    fillTable();
    updateStatus();
}

// Returns the i-th error bar of a trace and creates those still lacking. Bars are reused and not
// removed, so their number grows to the largest ever needed. The axis counts only at creation, so
// a trace must pass the same one each time.
QLineSeries* StabilityView::barSeries(Trace& t, size_t i, QLogValueAxis* axis)
{
    while (t.bars.size() <= i) {
        auto* s = new QLineSeries;
        QPen pen(t.series->pen().color());
        pen.setWidthF(1.0);
        pen.setCosmetic(true);
        s->setPen(pen);
        m_chart->addSeries(s);
        s->attachAxis(m_tauAxis);
        s->attachAxis(axis);
        // A new series would show up in the legend; one entry per bar would bury the real ones.
        ShowUnlisted(m_chart, s, false);
        t.bars.push_back(s);
    }
    return t.bars[i];
}

// Redraws everything from m_result and m_analysis without computing them. The order follows the
// ranges: the traces gather their extent, the tau range is fixed, the mask is sampled over it and
// widens the right range, and the guides come last because they read the finished ranges.
void StabilityView::drawChart()
{
    // A low end at infinity and a high end at 0 mean nothing seen yet. As only values above 0 are
    // taken in, a high end of 0 is a clear sign of an empty axis.
    double tauLo = INFINITY, tauHi = 0;
    double lo[2] = {INFINITY, INFINITY}, hi[2] = {0, 0};   // left axis, right axis
    for (size_t i = 0; i < kShown.size(); ++i) {
        Trace& t = m_traces[i];
        const bool on = t.check->isChecked();
        // Also the index into lo and hi: false is 0, the left axis, and true is 1, the right.
        const bool right = kShown[i] == Deviation::Tdev;
        QList<QPointF> points;
        size_t bars = 0;
        for (const StabilityRow& row : m_result.rows) {
            const DeviationValue& v = row[kShown[i]];
            // Written as a negation so that nan is dropped along with 0 and below, none of which a
            // logarithmic axis can show.
            if (!(v.value > 0) || !on)
                continue;
            points.append(QPointF(row.tau, v.value));
            tauLo = std::min(tauLo, row.tau);
            tauHi = std::max(tauHi, row.tau);
            // The bar reaches down to the lower bound when it is above 0;
            // a value without an interval has none.
            const bool bar = m_errorBars->isChecked() && v.high > 0;
            // Without a usable lower bound the bar starts at the value: 2e-11 with bounds 0 and
            // 5e-11 gives a bar from 2e-11 to 5e-11.
            const double low = v.low > 0 ? v.low : v.value;
            lo[right] = std::min(lo[right], bar ? low : v.value);
            hi[right] = std::max(hi[right], bar ? v.high : v.value);
            if (bar) {
                QLineSeries* bar = barSeries(t, bars++, right ? m_tdevAxis : m_devAxis);
                bar->replace(QList<QPointF>{QPointF(row.tau, low), QPointF(row.tau, v.high)});
                ShowUnlisted(m_chart, bar, true);
            }
        }
        // Hides bars left from a fuller draw: if the last one used 12 and this one 9, bars 9 to 11
        // go.
        for (size_t b = bars; b < t.bars.size(); ++b)
            ShowUnlisted(m_chart, t.bars[b], false);
        t.series->replace(points);
        t.series->setVisible(on);
    }
    // Takes the extents by reference and widens them, so it must run before the ranges are set.
    drawExtras(tauLo, tauHi, lo, hi);
    // Nothing was plotted, so tauLo is still infinite and has no decade; 1 s to 1e4 s stands in.
    if (!(tauHi > 0)) {
        tauLo = 1;
        tauHi = 1e4;
    }
    double a = 0, b = 0;
    DecadeRange(tauLo, tauHi, a, b);
    m_tauAxis->setRange(a, b);
    // Copied because a and b are used again for the other axes.
    const double tauA = a, tauB = b;
    DecadeRange(hi[0] > 0 ? lo[0] : 1e-12, hi[0] > 0 ? hi[0] : 1e-9, a, b);
    m_devAxis->setRange(a, b);
    const double devA = a, devB = b;
    // Samples the mask over the whole decades shown, so it needs the final tau range, and it may
    // widen lo[1] and hi[1], so it comes before the right axis is set.
    drawMaskAndFloor(tauA, tauB, lo[1], hi[1]);
    DecadeRange(hi[1] > 0 ? lo[1] : 1e-10, hi[1] > 0 ? hi[1] : 1e-7, a, b);
    m_tdevAxis->setRange(a, b);
    // The right axis serves TDEV, MTIE and the mask, index 2 being the one in seconds in both
    // trace lists.
    const bool rightUsed =
        m_traces[2].check->isChecked() || m_extraTraces[2].check->isChecked() || !maskName().empty();
    m_tdevAxis->setVisible(rightUsed);
    // The left axis stays when the right one is unused, so the chart keeps a value axis even with
    // every box unchecked.
    m_devAxis->setVisible(m_traces[0].check->isChecked() || m_traces[1].check->isChecked() ||
                          m_traces[3].check->isChecked() || m_extraTraces[0].check->isChecked() ||
                          m_extraTraces[1].check->isChecked() || !rightUsed);
    drawGuides(tauA, tauB, devA, devB);
}

// TOTDEV, Theo1 and MTIE from the analysis, with their intervals.
void StabilityView::drawExtras(double& tauLo, double& tauHi, double lo[2], double hi[2])
{
    for (size_t i = 0; i < kExtra.size(); ++i) {
        Trace& t = m_extraTraces[i];
        const bool on = t.check->isChecked();
        const bool right = IsTimeStat(kExtra[i]);
        QList<QPointF> points;
        size_t bars = 0;
        for (const AnalysisRow& row : m_analysis.rows) {
            const StatValue& v = row[kExtra[i]];
            if (!on || !v.computed || !(v.value > 0))
                continue;
            // A statistic may carry its own averaging time, as Theo1 does with 0.75 m tau0: m = 16
            // at 1 s belongs at 12 s, not at the row's tau. 0 means the row's tau holds.
            const double tau = v.tau > 0 ? v.tau : row.tau;
            points.append(QPointF(tau, v.value));
            tauLo = std::min(tauLo, tau);
            tauHi = std::max(tauHi, tau);
            const bool bar = m_errorBars->isChecked() && v.hasInterval() && v.high > 0;
            const double low = v.low > 0 ? v.low : v.value;
            lo[right] = std::min(lo[right], bar ? low : v.value);
            hi[right] = std::max(hi[right], bar ? v.high : v.value);
            if (bar) {
                QLineSeries* s = barSeries(t, bars++, right ? m_tdevAxis : m_devAxis);
                s->replace(QList<QPointF>{QPointF(tau, low), QPointF(tau, v.high)});
                ShowUnlisted(m_chart, s, true);
            }
        }
        for (size_t b = bars; b < t.bars.size(); ++b)
            ShowUnlisted(m_chart, t.bars[b], false);
        t.series->replace(points);
        t.series->setVisible(on);
    }
}

// The mask's MTIE and TDEV limits over the averaging times shown (they
// widen the right axis), and the counter's white-PM floor.
void StabilityView::drawMaskAndFloor(double tauLo, double tauHi, double& rightLo, double& rightHi)
{
    const std::string mask = maskName();
    for (size_t q = 0; q < m_maskSeries.size(); ++q) {
        QList<QPointF> points;
        // Evenly spaced in the logarithm: over 1 s to 1e4 s that is 40 points per decade, close
        // enough to follow the bends of a limit.
        constexpr int kSteps = 160;
        for (int i = 0; i <= kSteps && !mask.empty(); ++i) {
            const double tau = tauLo * std::pow(tauHi / tauLo, double(i) / kSteps);
            double limit = 0;
            // Averaging times for which the mask has no limit are left out, so the line covers
            // only the range where it applies.
            if (MaskLimit(mask, MaskQuantity(q), tau, limit) && limit > 0) {
                points.append(QPointF(tau, limit));
                rightLo = std::min(rightLo, limit);
                rightHi = std::max(rightHi, limit);
            }
        }
        m_maskSeries[q]->replace(points);
        m_maskSeries[q]->setName(q == 0 ? QString("%1 MTIE/TDEV mask").arg(m_mask->currentText()) : QString());
        // Only the first line keeps its legend entry, which names both limits; the second is shown
        // without one.
        if (q == 0)
            m_maskSeries[q]->setVisible(!points.isEmpty());
        else
            ShowUnlisted(m_chart, m_maskSeries[q], !points.isEmpty());
    }
    QList<QPointF> floor;
    for (int i = 0; i <= 40 && m_resolution > 0; ++i) {
        // The divisor is a double; with whole numbers the quotient would be 0 up to the last step.
        // The floor does not widen the left axis, so it may run out of the plot.
        const double tau = tauLo * std::pow(tauHi / tauLo, i / 40.0);
        floor.append(QPointF(tau, WhitePmAdevFloor(m_resolution, tau)));
    }
    m_floor->replace(floor);
    m_floor->setVisible(!floor.isEmpty());
}

// Faint lines of the noise slopes through the first point of the first
// deviation shown, on that deviation's axis.
void StabilityView::drawGuides(double tauLo, double tauHi, double devLo, double devHi)
{
    const Trace* anchor = nullptr;
    Deviation kind = Deviation::Oadev;
    for (size_t i = 0; i < kShown.size() && !anchor; ++i)
        if (m_traces[i].check->isChecked() && m_traces[i].series->count() > 0) {
            anchor = &m_traces[i];
            kind = kShown[i];
        }
    const std::vector<NoiseSlope>& slopes =
        kind == Deviation::Mdev ? kModifiedSlopes : kind == Deviation::Tdev ? kTimeSlopes : kAllanSlopes;
    QLogValueAxis* axis = kind == Deviation::Tdev ? m_tdevAxis : m_devAxis;
    // The arguments describe the left axis; TDEV is measured on the right one, whose range
    // drawChart() has set by now.
    if (kind == Deviation::Tdev) {
        devLo = m_tdevAxis->min();
        devHi = m_tdevAxis->max();
    }
    for (size_t g = 0; g < m_guides.size(); ++g) {
        Guide& guide = m_guides[g];
        // The Allan list has four slopes, so the fifth guide is hidden for it.
        guide.shown = anchor && m_guidesBox->isChecked() && g < slopes.size();
        ShowUnlisted(m_chart, guide.series, guide.shown);
        guide.label->setVisible(guide.shown);
        if (!guide.shown)
            continue;
        // The guides change sides when the first deviation shown changes to or from TDEV. Only the
        // value axis is swapped; the tau axis stays attached.
        if (!guide.series->attachedAxes().contains(axis)) {
            for (QAbstractAxis* old : guide.series->attachedAxes())
                if (old != m_tauAxis)
                    guide.series->detachAxis(old);
            guide.series->attachAxis(axis);
        }
        const QPointF p0 = anchor->series->at(0);
        const double s = slopes[g].slope;
        // The power law through the first point: from 1e-11 at 1 s, slope -0.5 gives 1e-12 at 100
        // s. It is straight on two logarithmic axes, so the two ends are enough.
        auto at = [&](double tau) { return p0.y() * std::pow(tau / p0.x(), s); };
        guide.series->replace(QList<QPointF>{QPointF(tauLo, at(tauLo)), QPointF(tauHi, at(tauHi))});
        // The label sits where the line leaves the plot on the right or at
        // the top or bottom.
        guide.endTau = tauHi;
        guide.endDev = at(tauHi);
        // Solves the power law for the tau at which it meets the edge: from 1e-11 at 1 s with
        // slope 0.5 the upper edge 1e-10 is met at 10^2 = 100 s. A slope of 0 has no such tau and
        // would divide by zero.
        if (guide.endDev > devHi && s != 0) {
            guide.endDev = devHi;
            guide.endTau = p0.x() * std::pow(devHi / p0.y(), 1 / s);
        } else if (guide.endDev < devLo && s != 0) {
            guide.endDev = devLo;
            guide.endTau = p0.x() * std::pow(devLo / p0.y(), 1 / s);
        }
        guide.label->setText(QString("%1 %2").arg(slopes[g].name, SlopeText(s)));
    }
    placeGuideLabels();
}

// Kept apart from drawGuides() so that a resize can move the labels from the stored line ends
// without redrawing the data.
void StabilityView::placeGuideLabels()
{
    const QRectF area = m_chart->plotArea();
    for (Guide& g : m_guides) {
        if (!g.shown)
            continue;
        // The series is passed along because it decides which value axis the end is measured on.
        const QPointF end = m_chart->mapToPosition(QPointF(g.endTau, g.endDev), g.series);
        const QRectF box = g.label->boundingRect();
        // Inside the plot area, left of and above the end of the line.
        const double x = std::clamp(end.x() - box.width() - 4, area.left() + 2, area.right() - box.width() - 2);
        const double y = std::clamp(end.y() - box.height() - 2, area.top() + 2, area.bottom() - box.height() - 2);
        g.label->setPos(x, y);
    }
}

// Counts visible bars only, since barSeries() keeps surplus ones hidden in the list. 0 for a
// deviation not in kShown.
int StabilityView::errorBarsShown(Deviation d) const
{
    for (size_t i = 0; i < kShown.size(); ++i)
        if (kShown[i] == d)
            return int(std::count_if(m_traces[i].bars.begin(), m_traces[i].bars.end(),
                                     [](const QLineSeries* s) { return s->isVisible(); }));
    return 0;
}

int StabilityView::guidesShown() const
{
    return int(std::count_if(m_guides.begin(), m_guides.end(), [](const Guide& g) { return g.shown; }));
}

void StabilityView::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Waits for the event loop, so that the chart has laid itself out and plotArea() is the new
    // one. With this as the context the call is dropped if the view is destroyed first.
    QTimer::singleShot(0, this, [this] { placeGuideLabels(); });
}
