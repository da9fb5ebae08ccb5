#include "stability/PlotPainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace {
QColor Q(PlotColor c) { return QColor(c.r, c.g, c.b); }

class PainterCanvas : public PlotCanvas {
public:
    explicit PainterCanvas(QPainter& p) : m_p(p) {}
    void polyline(std::span<const std::pair<double, double>> points, PlotColor c, double width,
                  bool dashed) override
    {
        if (points.size() < 2)
            return;
        QPen pen(Q(c), width);
        if (dashed)
            pen.setDashPattern({6.0 / width, 4.0 / width});
        m_p.setPen(pen);
        m_p.setBrush(Qt::NoBrush);
        QPolygonF poly;
        for (const auto& pt : points)
            poly << QPointF(pt.first, pt.second);
        m_p.drawPolyline(poly);
    }
    void dot(double x, double y, double radius, PlotColor c) override
    {
        m_p.setPen(Qt::NoPen);
        m_p.setBrush(Q(c));
        m_p.drawEllipse(QPointF(x, y), radius, radius);
    }
    void text(double x, double y, const std::string& s, double size, Anchor anchor, PlotColor c,
              bool vertical) override
    {
        QFont f = m_p.font();
        f.setPixelSize(std::max(1, int(size + 0.5)));
        m_p.setFont(f);
        m_p.setPen(Q(c));
        const QString text = QString::fromStdString(s);
        const double w = QFontMetricsF(f).horizontalAdvance(text);
        const double dx = anchor == Anchor::Start ? 0 : anchor == Anchor::Middle ? -w / 2 : -w;
        m_p.save();
        m_p.translate(x, y);
        if (vertical)
            m_p.rotate(-90);
        m_p.drawText(QPointF(dx, 0), text);
        m_p.restore();
    }
    void clip(double x, double y, double w, double h) override { m_p.setClipRect(QRectF(x, y, w, h)); }
    void unclip() override { m_p.setClipping(false); }

private:
    QPainter& m_p;
};
} // namespace

QImage StabilityPlotImage(const AnalysisResult& result, const StabilityPlotOptions& options, int width, int height)
{
    QImage image(std::max(width, 16), std::max(height, 16), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    PainterCanvas canvas(p);
    DrawStabilityPlot(canvas, result, options, image.width(), image.height());
    return image;
}
