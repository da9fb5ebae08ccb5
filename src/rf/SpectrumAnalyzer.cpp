#include "rf/SpectrumAnalyzer.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QDateTime>
#include <algorithm>
#include <cmath>

#include "ui/PictureExport.h"
#include "ui/Widgets.h"
#include "platform/QtPrompter.h"
#include "platform/Text.h"
#include "rf/UpDown.h"
#include "zelk/Commands.h"
#include "zelk/MainTick.h"
#include "zelk/ZelkLink.h"

namespace {
constexpr int64_t kSpectrumAnswerMs = 2000;   // a snapshot's answer takes about 0.1 s

constexpr int kDivisions = 6;
constexpr int kBinsPerGridLine = 100;
constexpr int kAxisLabels = 10;         // "100" ... "1000"
constexpr int kScaleMin = 5, kScaleMax = 50, kScaleStep = 5, kScaleStart = 10;
constexpr int kMarkerWidth = 5;

// x of grid line k (every 100 bins) on a plot `width` pixels wide.
double GridX(int width, int k) { return double(width) / kSpectrumShownBins * kBinsPerGridLine * k; }

// The frequency labels under the plot, at the plot's grid lines.
class SpectrumAxis : public QWidget {
public:
    explicit SpectrumAxis(QWidget* plot) : m_plot(plot)
    {
        setObjectName("Panel_Axis");
        setFixedHeight(fontMetrics().height() + 2);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int w = m_plot->width();
        const int x0 = m_plot->x() - x();
        p.drawText(QRect(x0, 0, 60, height()), Qt::AlignLeft | Qt::AlignVCenter, "kHz");
        for (int k = 1; k <= kAxisLabels; ++k) {
            const QString text = QString::number(k * kBinsPerGridLine);
            const int tw = fontMetrics().horizontalAdvance(text);
            int left = x0 + int(GridX(w, k)) - tw / 2;
            left = std::min(left, x0 + w - tw);
            p.drawText(QRect(left, 0, tw, height()), Qt::AlignCenter, text);
        }
    }

private:
    QWidget* m_plot;
};
} // namespace

// ------------------------------------------------------------------- plot

SpectrumPlot::SpectrumPlot(QWidget* parent) : QWidget(parent)
{
    setObjectName("Image_Spectrum");
    setMinimumSize(512, 300);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    render();
}

void SpectrumPlot::draw(const SpectrumLevels* levels, const SpectrumStats& stats, int dbPerDivision)
{
    m_levels = levels;
    m_stats = stats;
    m_dbPerDivision = dbPerDivision;
    render();
    update();
}

void SpectrumPlot::render()
{
    if (m_image.size() != size())
        m_image = QImage(size(), QImage::Format_RGB32);
    m_image.fill(Qt::white);
    QPainter p(&m_image);
    paintPlot(p, width(), height());
}

void SpectrumPlot::paintPlot(QPainter& p, int w, int h)
{
    p.save();
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    for (int k = 1; k < kDivisions; ++k) {
        const double y = double(h) * k / kDivisions;
        p.drawLine(QLineF(0, y, w, y));
    }
    for (int k = 1; GridX(w, k) < w; ++k)
        p.drawLine(QLineF(GridX(w, k), 0, GridX(w, k), h));
    if (!m_levels) {
        p.restore();
        return;
    }

    const SpectrumScale scale = MakeSpectrumScale(h, m_dbPerDivision, m_stats.mean);
    BuildSpectrumTrace(*m_levels, scale, w, m_trace);
    // Consecutive segments of one colour go out in one call.
    QLineF lines[kSpectrumShownBins];
    int i = 0;
    while (i < kSpectrumShownBins) {
        const bool red = m_trace[size_t(i)].red;
        int n = 0;
        for (; i < kSpectrumShownBins && m_trace[size_t(i)].red == red; ++i, ++n) {
            const TraceSegment& s = m_trace[size_t(i)];
            lines[n] = QLineF(s.x0, s.y0, s.x1, s.y1);
        }
        p.setPen(QPen(red ? Colors::Red : QColor(Qt::black), 1, Qt::SolidLine));
        p.drawLines(lines, n);
    }
    const TracePoint peak = SpectrumPeakPoint(m_stats, scale, w);
    p.setPen(QPen(Colors::Lime, kMarkerWidth, Qt::SolidLine, Qt::RoundCap));
    p.drawPoint(QPointF(peak.x, peak.y));
    p.restore();
}

bool SpectrumPlot::readoutAt(QPointF pos)
{
    m_cursor = pos;
    const int before = m_readoutBin;
    m_readoutBin = -1;
    if (m_levels && width() > 0 && rect().contains(pos.toPoint())) {
        // The strongest of the bins drawn in the pixel column under the
        // cursor (a narrow plot has more bins than columns), else the nearest.
        const double perPixel = double(kSpectrumShownBins) / width();
        const auto clampBin = [](double b) { return int(std::clamp(b, 0.0, double(kSpectrumShownBins - 1))); };
        const int lo = clampBin(std::ceil((pos.x() - 0.5) * perPixel));
        const int hi = clampBin(std::floor((pos.x() + 0.5) * perPixel));
        int best = clampBin(std::round(pos.x() * perPixel));
        for (int b = lo; b <= hi; ++b)
            if ((*m_levels)[size_t(b)] > (*m_levels)[size_t(best)])
                best = b;
        m_readoutBin = best;
    }
    if (before != m_readoutBin)
        update();
    return m_readoutBin >= 0;
}

void SpectrumPlot::clearReadout()
{
    if (m_readoutBin < 0)
        return;
    m_readoutBin = -1;
    update();
}

QString SpectrumPlot::readoutText() const
{
    if (m_readoutBin < 0 || !m_levels)
        return {};
    return QString::fromStdString(Fmt("%d kHz: %.1f dB", m_readoutBin, double((*m_levels)[size_t(m_readoutBin)])));
}

void SpectrumPlot::mouseMoveEvent(QMouseEvent* e)
{
    readoutAt(e->position());
    QWidget::mouseMoveEvent(e);
}

void SpectrumPlot::leaveEvent(QEvent* e)
{
    clearReadout();
    QWidget::leaveEvent(e);
}

void SpectrumPlot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, m_image);
    if (m_readoutBin < 0 || !m_levels)
        return;
    // The cursor line at the bin, a ring where the trace is, the label beside it.
    const SpectrumScale scale = MakeSpectrumScale(height(), m_dbPerDivision, m_stats.mean);
    const double x = double(width()) * m_readoutBin / kSpectrumShownBins;
    const double y = std::clamp(scale.y((*m_levels)[size_t(m_readoutBin)]), 0.0, double(height()));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(0x30, 0x60, 0xD0), 1, Qt::DashLine));
    p.drawLine(QPointF(x, 0), QPointF(x, height()));
    p.setPen(QPen(QColor(0x30, 0x60, 0xD0), 1.5));
    p.drawEllipse(QPointF(x, y), 3.5, 3.5);
    const QString text = readoutText();
    const QRect size = fontMetrics().boundingRect(text);
    QRectF box(0, 0, size.width() + 10, fontMetrics().height() + 6);
    double bx = x + 10, by = m_cursor.y() - box.height() - 10;
    if (bx + box.width() > width())
        bx = x - 10 - box.width();
    if (by < 0)
        by = m_cursor.y() + 12;
    box.moveTo(std::max(0.0, bx), std::clamp(by, 0.0, std::max(0.0, height() - box.height())));
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    p.setBrush(QColor(0xff, 0xff, 0xe8, 0xf0));
    p.drawRect(box);
    p.setPen(Qt::black);
    p.drawText(box, Qt::AlignCenter, text);
}

void SpectrumPlot::resizeEvent(QResizeEvent*) { render(); }

// ----------------------------------------------------------------- window

TForm_Spectrum::TForm_Spectrum(ZelkLink& link, QWidget* parent)
    : SetupDialog("Form_Spectrum", "RF Spectrum Analyzer", parent),
      m_link(link),
      m_ownPrompter(std::make_unique<QtPrompter>(this)),
      m_prompter(m_ownPrompter.get()),
      m_snapshot(std::make_unique<SpectrumSnapshot>())
{
    m_plot = new SpectrumPlot;
    auto* axis = new SpectrumAxis(m_plot);
    m_axis = axis;

    QPushButton* capture = MakeButton("Button_Capture", "Capture");
    SetHint(capture, "Packet 3F-01-1D");
    m_continuous = MakeCheck("CheckBox_Continuous", "Continuous", true);
    m_scale = MakeEdit("Edit_Scale", QString::number(kScaleStart), 32);
    m_scale->setReadOnly(true);
    m_scaleUpDown = new TUpDown("UpDown_Scale", m_scale, kScaleMin, kScaleMax, kScaleStep);
    m_peak = new TPanel("Panel_FreqPeak");
    m_peak->setFixedWidth(80);
    // A right-click on the plot exports it (a button would widen the window).
    auto* exportAction = new QAction("Export...", m_plot);
    exportAction->setObjectName("Action_Export");
    exportAction->setStatusTip("Write the spectrum as shown as a PNG image or an SVG drawing");
    m_plot->addAction(exportAction);
    m_plot->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto* controls = new QHBoxLayout;
    controls->addWidget(capture);
    controls->addWidget(m_continuous);
    controls->addSpacing(16);
    controls->addWidget(m_scale);
    controls->addWidget(m_scaleUpDown);
    controls->addWidget(new QLabel("dB/Div"));
    controls->addSpacing(16);
    controls->addWidget(new QLabel("Peak"));
    controls->addWidget(m_peak);
    controls->addStretch(1);
    controls->addWidget(MakeCloseButton(this));

    auto* top = new QVBoxLayout(this);
    top->addWidget(m_plot, 1);
    top->addWidget(axis);
    top->setSpacing(2);
    top->addSpacing(6);
    top->addLayout(controls);

    connect(capture, &QPushButton::clicked, this, &TForm_Spectrum::Button_CaptureClick);
    connect(exportAction, &QAction::triggered, this, &TForm_Spectrum::exportPlot);
    connect(m_scaleUpDown, &TUpDown::positionChanged, this, &TForm_Spectrum::UpDown_ScaleClick);
}

TForm_Spectrum::~TForm_Spectrum() = default;

int TForm_Spectrum::dbPerDivision() const { return m_scaleUpDown->position(); }

void TForm_Spectrum::ShowSpectrumBlock(const SpectrumBlock& block)
{
    if (!m_snapshot->addBlock(block))
        return;
    redraw();
    m_peak->setText(QString::fromStdString(Fmt("%0.0f kHz", double(m_snapshot->stats().peakBin))));
    // One cycle at most: while another request's answer is on its way
    // (a Capture click during Continuous) this snapshot asks for nothing.
    const int64_t now = m_link.tick().clock().nowMs();
    while (!m_unanswered.empty() && now - m_unanswered.front() >= kSpectrumAnswerMs)
        m_unanswered.pop_front();
    if (!m_unanswered.empty())
        m_unanswered.pop_front();
    if (!m_unanswered.empty())
        return;
    // A hidden window does not keep the receiver busy with snapshots no
    // one sees; "Capture" or the menu starts the cycle again.
    if (m_continuous->isChecked() && isVisible())
        request();
}

void TForm_Spectrum::Button_CaptureClick() { request(); }

void TForm_Spectrum::request()
{
    m_unanswered.push_back(m_link.tick().clock().nowMs());
    RequestSpectrum(m_link);
}

void TForm_Spectrum::UpDown_ScaleClick()
{
    if (m_snapshot->count())
        redraw();
}

void TForm_Spectrum::redraw() { m_plot->draw(&m_snapshot->levels(), m_snapshot->stats(), dbPerDivision()); }

QSize TForm_Spectrum::pictureSize() const { return {m_plot->width(), m_plot->height() + m_axis->height()}; }

void TForm_Spectrum::exportPlot()
{
    m_plot->clearReadout();
    const int w = m_plot->width(), h = m_plot->height();
    const PictureExportResult r = ExportPicture(
        *m_prompter, "Export Spectrum",
        QDateTime::currentDateTimeUtc().toString("'Spectrum_'yyyyMMdd_hhmmss'.png'").toStdString(), pictureSize(),
        [this, w, h](QPainter& p) {
            m_plot->paintPlot(p, w, h);
            m_axis->render(&p, QPoint(0, h), QRegion(), QWidget::DrawChildren);
        });
    if (!r.path.empty() && !r.written)
        m_prompter->inform("Export Spectrum", "Could not write " + r.path);
}
