#include "rf/SpectrumAnalyzer.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>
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
constexpr int kScaleMin = 5, kScaleMax = 50, kScaleStep = 5, kScaleStart = 10;
constexpr int kMarkerWidth = 5;

constexpr double kMinShownBins = 16;
constexpr int kMinGridLines = 4;

// The frequency labels under the plot, at the plot's grid lines.
class SpectrumAxis : public QWidget {
public:
    explicit SpectrumAxis(SpectrumPlot* plot) : m_plot(plot)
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
        const int unitWidth = fontMetrics().horizontalAdvance("kHz") + 6;
        p.drawText(QRect(x0, 0, unitWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, "kHz");
        for (int bin : m_plot->gridBins()) {
            const QString text = QString::number(bin);
            const int tw = fontMetrics().horizontalAdvance(text);
            int left = x0 + int(m_plot->xOfBin(bin, w)) - tw / 2;
            if (left < x0 + unitWidth)
                continue;   // under the unit
            left = std::min(left, x0 + w - tw);
            p.drawText(QRect(left, 0, tw, height()), Qt::AlignCenter, text);
        }
    }

private:
    SpectrumPlot* m_plot;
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
    for (int bin : gridBins())
        p.drawLine(QLineF(xOfBin(bin, w), 0, xOfBin(bin, w), h));
    if (!m_levels) {
        p.restore();
        return;
    }
    // Zoomed, the whole trace is drawn stretched sideways and clipped.
    const bool zoomed = m_binLo > 0 || m_binHi < kSpectrumShownBins;
    if (zoomed) {
        p.setClipRect(QRect(0, 0, w, h));
        p.translate(xOfBin(0, w), 0);
        p.scale(kSpectrumShownBins / (m_binHi - m_binLo), 1);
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
        QPen pen(red ? Colors::Red : QColor(Qt::black), 1, Qt::SolidLine);
        pen.setCosmetic(zoomed);
        p.setPen(pen);
        p.drawLines(lines, n);
    }
    const TracePoint peak = SpectrumPeakPoint(m_stats, scale, w);
    QPen marker(Colors::Lime, kMarkerWidth, Qt::SolidLine, Qt::RoundCap);
    marker.setCosmetic(zoomed);
    p.setPen(marker);
    p.drawPoint(QPointF(peak.x, peak.y));
    p.restore();
}

double SpectrumPlot::binAt(double x) const
{
    return width() > 0 ? m_binLo + x * (m_binHi - m_binLo) / width() : 0;
}

double SpectrumPlot::xOfBin(double bin, int w) const { return (bin - m_binLo) * double(w) / (m_binHi - m_binLo); }

std::vector<int> SpectrumPlot::gridBins() const
{
    static const int kSteps[] = {100, 50, 20, 10, 5, 2, 1};
    const double span = m_binHi - m_binLo;
    int step = 1;
    for (int s : kSteps) {
        if (span / s >= kMinGridLines) {
            step = s;
            break;
        }
    }
    std::vector<int> bins;
    for (int b = (int(std::floor(m_binLo)) / step + 1) * step; b < m_binHi; b += step)
        if (b > m_binLo)
            bins.push_back(b);
    return bins;
}

void SpectrumPlot::zoomAround(double bin, double factor)
{
    if (!(factor > 0) || !std::isfinite(factor) || !std::isfinite(bin))
        return;
    const double full = kSpectrumShownBins;
    const double span = std::clamp((m_binHi - m_binLo) * factor, kMinShownBins, full);
    const double c = std::clamp(bin, m_binLo, m_binHi);
    // The bin under the cursor stays where it is, the range inside the spectrum.
    const double share = (c - m_binLo) / (m_binHi - m_binLo);
    const double lo = std::clamp(c - share * span, 0.0, full - span);
    if (lo == m_binLo && lo + span == m_binHi)
        return;
    m_binLo = lo;
    m_binHi = lo + span;
    render();
    if (m_readoutBin >= 0)
        readoutAt(m_cursor);
    update();
    emit rangeChanged();
}

void SpectrumPlot::resetZoom()
{
    if (m_binLo == 0 && m_binHi == kSpectrumShownBins)
        return;
    m_binLo = 0;
    m_binHi = kSpectrumShownBins;
    render();
    update();
    emit rangeChanged();
}

void SpectrumPlot::wheelEvent(QWheelEvent* e)
{
    const QPoint d = e->angleDelta();
    const int delta = d.y() != 0 ? d.y() : d.x();
    if (delta == 0) {
        e->ignore();
        return;
    }
    if (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
        // Forward: fewer dB per division, the trace taller.
        emit scaleStepRequested(delta > 0 ? -1 : 1);
    } else {
        zoomAround(binAt(e->position().x()), std::pow(0.8, double(delta) / 120.0));
    }
    e->accept();
}

void SpectrumPlot::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        resetZoom();
    QWidget::mouseDoubleClickEvent(e);
}

bool SpectrumPlot::readoutAt(QPointF pos)
{
    m_cursor = pos;
    const int before = m_readoutBin;
    m_readoutBin = -1;
    if (m_levels && width() > 0 && rect().contains(pos.toPoint())) {
        // The strongest of the bins drawn in the pixel column under the
        // cursor (a narrow plot has more bins than columns), else the nearest.
        const auto clampBin = [](double b) { return int(std::clamp(b, 0.0, double(kSpectrumShownBins - 1))); };
        const int lo = clampBin(std::ceil(binAt(pos.x() - 0.5)));
        const int hi = clampBin(std::floor(binAt(pos.x() + 0.5)));
        int best = clampBin(std::round(binAt(pos.x())));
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
    const double x = xOfBin(m_readoutBin, width());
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
    connect(m_plot, &SpectrumPlot::rangeChanged, axis, qOverload<>(&QWidget::update));
    connect(m_plot, &SpectrumPlot::scaleStepRequested, this, [this](int steps) { m_scaleUpDown->stepBy(steps); });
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
