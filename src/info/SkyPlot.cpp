#include "info/SkyPlot.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "info/SkyTrails.h"
#include "ui/SatelliteColors.h"
#include "ui/Widgets.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
const QColor kSky{0x12, 0x1E, 0x33};
const QColor kGrid{0x5A, 0x6E, 0x8C};
const QColor kGridText{0xB8, 0xC6, 0xDA};

struct Band {
    float from;
    const char* label;
    QColor color;    // of the trail: brighter is stronger
    double scale;    // of the disc
};
// Highest band first. The colour of a satellite is its state (the same as in
// the main window); its level is the size of its disc and the brightness of
// its trail.
const Band kBands[] = {
    {40, ">= 40", QColor(0xE8, 0xEC, 0xF2), 1.0},
    {30, "30-40", QColor(0xB8, 0xC2, 0xD0), 0.9},
    {20, "20-30", QColor(0x8A, 0x96, 0xA8), 0.8},
    {0, "< 20", QColor(0x64, 0x70, 0x84), 0.72},
};
const QColor kNoLevel{0x4A, 0x52, 0x60};
constexpr double kNoLevelScale = 0.66;
const QColor kOutline{0x20, 0x20, 0x20};

double LevelScale(float level)
{
    if (!(level > 0))
        return kNoLevelScale;
    for (const Band& b : kBands)
        if (level >= b.from)
            return b.scale;
    return kNoLevelScale;
}

int LegendHeight(const QFontMetrics& fm) { return 2 * fm.height() + 18; }

// Room a legend swatch with its label takes.
double SwatchWidth(const QFontMetrics& fm, const QString& label) { return fm.height() * 0.84 + 16 + fm.horizontalAdvance(label); }

// The wider of the legend's two rows, margins included.
int LegendWidth(const QFontMetrics& fm)
{
    const int title = std::max(fm.horizontalAdvance("Satellite"), fm.horizontalAdvance("Level")) + 10;
    double first = title;
    for (int i = 0; i < kSatelliteLooks; ++i)
        first += SwatchWidth(fm, SatelliteLookAt(i).label);
    double second = title + SwatchWidth(fm, "none");
    for (const Band& b : kBands)
        second += SwatchWidth(fm, b.label);
    return int(std::max(first, second)) + 24;
}
} // namespace

QColor SkyLevelColor(float level)
{
    if (!(level > 0))
        return kNoLevel;
    for (const Band& b : kBands)
        if (level >= b.from)
            return b.color;
    return kNoLevel;
}

SkyPlot::SkyPlot(QWidget* parent) : QWidget(parent)
{
    setObjectName("SkyPlot");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    const QString hint = "Sky plot: north up, east right; rings at 0, 30 and 60 degrees elevation. "
                         "Green: used for fixes; yellow: rejected by the integrity check; white: tracked, "
                         "not used (as in the main window). Size: signal level. Packets 5C, 6D";
    setToolTip(hint);
    setStatusTip(hint);
}

QSize SkyPlot::sizeHint() const
{
    const QFontMetrics fm(font());
    const int w = std::max(420, LegendWidth(fm));
    return {w, w + LegendHeight(fm)};
}

QSize SkyPlot::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    const int w = std::max(260, LegendWidth(fm));
    return {w, 220 + LegendHeight(fm)};
}

void SkyPlot::setSatellites(std::vector<SkySatellite> satellites)
{
    m_sats = std::move(satellites);
    update();
}

void SkyPlot::setTrails(const SkyTrails* trails)
{
    m_trails = trails;
    update();
}

QPointF SkyPlot::SkyToPlot(const QRectF& circle, float azimuthDeg, float elevationDeg)
{
    const double el = std::clamp(double(elevationDeg), 0.0, 90.0);
    const double r = (90.0 - el) / 90.0 * circle.width() / 2;
    const double az = double(azimuthDeg) * kPi / 180.0;
    return {circle.center().x() + r * std::sin(az), circle.center().y() - r * std::cos(az)};
}

QRectF SkyPlot::plotCircle() const
{
    const QFontMetrics fm(font());
    const double margin = fm.height() + 6;   // room for the compass letters
    const double w = width() - 2 * margin;
    const double h = height() - LegendHeight(fm) - 2 * margin;
    const double d = std::max(10.0, std::min(w, h));
    return {(width() - d) / 2, margin + (h - d) / 2, d, d};
}

void SkyPlot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm(font());
    const QRectF c = plotCircle();
    const QPointF centre = c.center();
    const double radius = c.width() / 2;

    // Sky, elevation rings, and the north-south and east-west lines.
    p.setPen(QPen(kGrid, 1.5));
    p.setBrush(kSky);
    p.drawEllipse(c);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kGrid, 1, Qt::DashLine));
    for (int el : {30, 60})
        p.drawEllipse(centre, radius * (90 - el) / 90, radius * (90 - el) / 90);
    p.drawLine(QPointF(centre.x(), c.top()), QPointF(centre.x(), c.bottom()));
    p.drawLine(QPointF(c.left(), centre.y()), QPointF(c.right(), centre.y()));
    // Ring labels just inside their rings, south-south-east where the
    // compass letters are not.
    p.setPen(kGridText);
    for (int el : {0, 30, 60}) {
        const QPointF at = SkyToPlot(c, 157.5f, float(el) + 2.0f);
        p.drawText(QRectF(at.x() - 30, at.y() - fm.height(), 60, fm.height()), Qt::AlignCenter,
                   QString("%1\u00B0").arg(el));
    }
    // Compass letters outside the rim.
    p.setPen(palette().color(QPalette::WindowText));
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    const QFontMetrics bfm(bold);
    struct { const char* text; double az; } compass[] = {{"N", 0}, {"E", 90}, {"S", 180}, {"W", 270}};
    for (const auto& k : compass) {
        const double a = k.az * kPi / 180;
        const double rr = radius + bfm.height() * 0.6 + 2;
        const QPointF at(centre.x() + rr * std::sin(a), centre.y() - rr * std::cos(a));
        const QRectF box(at.x() - bfm.height(), at.y() - bfm.height() / 2.0, 2.0 * bfm.height(), bfm.height());
        p.drawText(box, Qt::AlignCenter, k.text);
    }

    // Trails behind the discs.
    const double disc = std::clamp(radius / 14, 9.0, 16.0);
    if (m_trails) {
        for (const SkySatellite& s : m_sats) {
            const int n = m_trails->count(s.prn);
            if (n < 2)
                continue;
            QPainterPath path;
            for (int i = 0; i < n; ++i) {
                const SkyPoint pt = m_trails->point(s.prn, i);
                const QPointF q = SkyToPlot(c, pt.azimuth, pt.elevation);
                if (i == 0)
                    path.moveTo(q);
                else
                    path.lineTo(q);
            }
            QColor col = SkyLevelColor(s.level);
            col.setAlpha(150);
            p.setPen(QPen(col, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(path);
        }
    }

    // The satellites: used ones last, so that they stay on top.
    QFont prnFont = bold;
    prnFont.setPointSizeF(std::max(7.0, bold.pointSizeF() * (disc >= 12 ? 1.0 : 0.85)));
    p.setFont(prnFont);
    int used = 0, shown = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (const SkySatellite& s : m_sats) {
            if (!std::isfinite(s.elevation) || !std::isfinite(s.azimuth) || s.elevation < 0)
                continue;
            if ((s.mark == SvMark::Used) != (pass == 1))
                continue;
            const QPointF q = SkyToPlot(c, s.azimuth, s.elevation);
            used += s.mark == SvMark::Used;
            const double d = disc * LevelScale(s.level);
            p.setPen(QPen(kOutline, 1.5));
            p.setBrush(SatelliteColor(s.mark));
            p.drawEllipse(q, d, d);
            p.setPen(Qt::black);
            p.drawText(QRectF(q.x() - disc, q.y() - disc, 2 * disc, 2 * disc), Qt::AlignCenter,
                       QString::number(s.prn));
            ++shown;
        }
    }

    // Counts at the top left, the legend below the plot.
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QPointF(4, fm.ascent() + 2), QString("%1 in view, %2 used").arg(shown).arg(used));
    // The legend on a strip of the plot's own sky, so that its rings look
    // as they do in the plot.
    const QRectF strip(4, height() - LegendHeight(fm) + 2, width() - 8, LegendHeight(fm) - 4);
    p.setPen(Qt::NoPen);
    p.setBrush(kSky);
    p.drawRoundedRect(strip, 6, 6);
    const double r = fm.height() * 0.42;
    auto swatch = [&](double& at, double y, const QColor& fill, const QPen& ring, const QString& label) {
        p.setPen(ring);
        p.setBrush(fill);
        p.drawEllipse(QPointF(at + r, y + fm.height() / 2.0), r, r);
        p.setPen(Qt::white);
        p.drawText(QPointF(at + 2 * r + 5, y + fm.ascent()), label);
        at += SwatchWidth(fm, label);
    };
    const double y1 = strip.top() + 4, y2 = y1 + fm.height() + 4;
    const double titles = std::max(fm.horizontalAdvance("Satellite"), fm.horizontalAdvance("Level")) + 10;
    double x = strip.left() + 8;
    p.setPen(Qt::white);
    p.drawText(QPointF(x, y1 + fm.ascent()), "Satellite");
    x += titles;
    const QPen thin(kOutline, 1);
    for (int i = 0; i < kSatelliteLooks; ++i)
        swatch(x, y1, SatelliteLookAt(i).color, thin, SatelliteLookAt(i).label);
    double x2 = strip.left() + 8;
    p.setPen(Qt::white);
    p.drawText(QPointF(x2, y2 + fm.ascent()), "Level");
    x2 += titles;
    // The level's swatches are discs of its size.
    auto levelSwatch = [&](double scale, const char* label) {
        p.setPen(thin);
        p.setBrush(Colors::White);
        p.drawEllipse(QPointF(x2 + r, y2 + fm.height() / 2.0), r * scale, r * scale);
        p.setPen(Qt::white);
        p.drawText(QPointF(x2 + 2 * r + 5, y2 + fm.ascent()), label);
        x2 += SwatchWidth(fm, label);
    };
    for (const Band& b : kBands)
        levelSwatch(b.scale, b.label);
    levelSwatch(kNoLevelScale, "none");
}
