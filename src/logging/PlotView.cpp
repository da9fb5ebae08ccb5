/*
 * Draws markers, a guide line and a read-out over a chart, and turns mouse input into signals.
 * Positions pass between viewport pixels, scene and axis values through the anchor series, with
 * m_shiftMs taken off UTC times on the way in and added on the way back. Hovering leads through
 * readoutAt, which stores the picked point and its text for drawForeground to paint later. The
 * wheel and a double-click only emit requests; the ranges are not changed here. The legend widget
 * paints one dashed stroke and text for each marker class.
 */
#include "logging/PlotView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <algorithm>
#include <cmath>

#include "logging/PlotMarkers.h"

namespace {
constexpr double kMarkerRadius = 3.5;
constexpr int kLabelPadding = 4;
constexpr int kLabelGap = 12;   // between the cursor and the label
} // namespace

// The view keeps the two pointers and copies neither the series nor the marker lines, so both must
// outlive its use of them. The lines pointer is dereferenced at each paint without a null test.
PlotView::PlotView(QChart* chart, QLineSeries* anchor, const std::vector<PlotMarkerLine>* lines, QWidget* parent)
    : QChartView(chart, parent), m_anchor(anchor), m_lines(lines)
{
    // Without tracking, Qt sends move events only while a button is held, and the read-out would
    // not follow a plain hover.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

// The vector is kept by address, so its owner may refill it in place and then call refreshReadout.
// A read-out already picked holds its own copy of the point and text until then.
void PlotView::setReadoutSource(const std::vector<PlotPoint>* points, std::function<QString(const PlotPoint&)> label)
{
    m_points = points;
    m_label = std::move(label);
}

QRectF PlotView::plotAreaInViewport() const
{
    const QChart* c = chart();
    return mapFromScene(c->mapRectToScene(c->plotArea())).boundingRect();
}

// The view's mapFromScene gives whole pixels, so the distances readoutAt compares are between
// rounded positions. The shift must come off the time first, because the anchor's axis does not
// run in UTC.
QPointF PlotView::pixelOf(const PlotPoint& p) const
{
    QChart* c = chart();
    const QPointF scene = c->mapToScene(c->mapToPosition(QPointF(p.x - m_shiftMs, p.y), m_anchor));
    return QPointF(mapFromScene(scene));
}

// Reverses pixelOf to within a pixel: the position is rounded before mapping, then the shift is
// added to return to UTC.
PlotPoint PlotView::pointAt(QPointF pos) const
{
    QChart* c = chart();
    const QPointF v = c->mapToValue(c->mapFromScene(mapToScene(pos.toPoint())), m_anchor);
    return {v.x() + m_shiftMs, v.y()};
}

bool PlotView::readoutAt(QPointF pos)
{
    m_cursor = pos;
    // The earlier state is kept so that losing a read-out also repaints and signals, not just
    // gaining one.
    const bool had = m_hasReadout;
    m_hasReadout = false;
    const QRectF area = plotAreaInViewport();
    if (m_points && !m_points->empty() && area.contains(pos)) {
        // Nearest in pixels: start from the first point at or after the
        // cursor's time and walk both ways while the time alone is nearer
        // than the best found.
        const std::vector<PlotPoint>& pts = *m_points;
        const double t = pointAt(pos).x;
        // The binary search relies on the points being in time order. A cursor past the last point
        // gives start equal to the size; the forward walk is then empty and the backward one
        // begins at the last point.
        const auto it = std::lower_bound(pts.begin(), pts.end(), t,
                                         [](const PlotPoint& p, double x) { return p.x < x; });
        const ptrdiff_t start = it - pts.begin();
        double best = INFINITY;
        ptrdiff_t bestAt = -1;
        auto consider = [&](ptrdiff_t i) {
            const QPointF px = pixelOf(pts[size_t(i)]);
            const double dx = px.x() - pos.x();
            // Ends the walk in this direction: with a best point 5 pixels off, best is 25, and a
            // point 6 pixels away in time alone gives 36. Later points lie at least as far off in
            // x, so none can win whatever their value.
            if (dx * dx >= best)
                return false;
            const double dy = px.y() - pos.y();
            if (dx * dx + dy * dy < best) {
                best = dx * dx + dy * dy;
                bestAt = i;
            }
            return true;
        };
        for (ptrdiff_t i = start; i < ptrdiff_t(pts.size()) && consider(i); ++i) {
        }
        // Keeps the best distance of the forward walk, so this one stops as soon as time alone is
        // no nearer.
        for (ptrdiff_t i = start - 1; i >= 0 && consider(i); --i) {
        }
        if (bestAt >= 0) {
            m_readoutPoint = pts[size_t(bestAt)];
            m_readoutText = m_label ? m_label(m_readoutPoint) : QString();
            m_hasReadout = true;
        }
    }
    if (had || m_hasReadout)
        viewport()->update();
    // A hover that stays on a point still signals its time, while a lost read-out signals NaN. A
    // move with no read-out before or after stays silent.
    if (had != m_hasReadout || m_hasReadout)
        emit readoutMoved(m_hasReadout ? m_readoutPoint.x : NAN);
    return m_hasReadout;
}

void PlotView::setGuideTime(double timeMs)
{
    // NaN never equals itself, so two "none" values need their own test to avoid a repaint.
    if (timeMs == m_guideMs || (std::isnan(timeMs) && std::isnan(m_guideMs)))
        return;
    m_guideMs = timeMs;
    viewport()->update();
}

void PlotView::refreshReadout()
{
    if (m_hovering)
        readoutAt(m_cursor);
    else
        clearReadout();
}

void PlotView::clearReadout()
{
    if (!m_hasReadout)
        return;
    m_hasReadout = false;
    viewport()->update();
    emit readoutMoved(NAN);
}

void PlotView::mouseMoveEvent(QMouseEvent* e)
{
    // The base class goes first, so its rubber-band selection still follows the mouse.
    QChartView::mouseMoveEvent(e);
    m_hovering = true;
    readoutAt(e->position());
}

void PlotView::leaveEvent(QEvent* e)
{
    QChartView::leaveEvent(e);
    // With m_hovering off, a later refreshReadout clears instead of picking again at the stale
    // cursor position.
    m_hovering = false;
    clearReadout();
}

void PlotView::wheelEvent(QWheelEvent* e)
{
    const QPoint d = e->angleDelta();
    // Some systems turn the wheel with Shift into a sideways one.
    const int steps = d.y() != 0 ? d.y() : d.x();
    if (steps == 0) {
        e->ignore();
        return;
    }
    const QRectF area = plotAreaInViewport();
    // Over the axis labels or margins the zoom centres on the nearest edge of the plot area.
    const QPointF at(std::clamp(e->position().x(), area.left(), area.right()),
                     std::clamp(e->position().y(), area.top(), area.bottom()));
    const PlotPoint v = pointAt(at);
    const bool valueAxis = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    // A notch is 120 units: 120 gives 0.8, -120 gives 1.25 and a half notch of 60 about 0.89.
    // Fine-grained wheels thus add up to the same zoom as whole notches.
    emit zoomRequested(v.x, v.y, std::pow(kWheelZoomIn, double(steps) / 120.0), valueAxis);
    e->accept();
}

void PlotView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        emit resetRequested();
        e->accept();
        return;
    }
    QChartView::mouseDoubleClickEvent(e);
}

void PlotView::drawForeground(QPainter* painter, const QRectF& rect)
{
    QChartView::drawForeground(painter, rect);
    QChart* c = chart();
    const QRectF area = c->mapRectToScene(c->plotArea());
    painter->save();
    // Painting here is in scene coordinates, so the clip uses the scene rectangle rather than
    // plotAreaInViewport.
    painter->setClipRect(area);
    if (!m_lines->empty()) {
        QPen pen;
        pen.setCosmetic(true);
        pen.setStyle(Qt::DashLine);
        for (const PlotMarkerLine& l : *m_lines) {
            // Only the x of the mapping is used, so any value serves for y. Marker times are
            // already on the axis and take no shift, unlike the guide time below.
            const qreal x = c->mapToScene(c->mapToPosition(QPointF(l.x, 0), m_anchor)).x();
            if (x < area.left() || x > area.right())
                continue;
            pen.setColor(l.color);
            painter->setPen(pen);
            painter->drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        }
    }
    // A view with its own read-out draws the cross-hair instead, so the guide does not compete
    // with it.
    if (!std::isnan(m_guideMs) && !m_hasReadout) {
        const qreal x = c->mapToScene(c->mapToPosition(QPointF(m_guideMs - m_shiftMs, 0), m_anchor)).x();
        QPen guide(QColor(0x50, 0x50, 0x50));
        guide.setCosmetic(true);
        guide.setStyle(Qt::DotLine);
        painter->setPen(guide);
        painter->drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    }
    if (m_hasReadout)
        drawReadout(painter, area);
    painter->restore();
}

// The cross-hair through the picked point, a ring on it and the label beside
// the cursor, kept inside the plot area. Painted in scene coordinates.
void PlotView::drawReadout(QPainter* painter, const QRectF& area)
{
    QChart* c = chart();
    const QPointF p = c->mapToScene(c->mapToPosition(QPointF(m_readoutPoint.x - m_shiftMs, m_readoutPoint.y), m_anchor));
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPen cross(QColor(0x50, 0x50, 0x50));
    cross.setCosmetic(true);
    cross.setStyle(Qt::DotLine);
    painter->setPen(cross);
    painter->drawLine(QPointF(p.x(), area.top()), QPointF(p.x(), area.bottom()));
    painter->drawLine(QPointF(area.left(), p.y()), QPointF(area.right(), p.y()));
    painter->setPen(QPen(Qt::black, 1.5));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(p, kMarkerRadius, kMarkerRadius);

    const QFontMetrics fm(font());
    // The large rectangle leaves room for the label's line breaks, and its measured size sets the
    // box.
    const QRect textSize = fm.boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft | Qt::AlignTop, m_readoutText);
    QRectF box(0, 0, textSize.width() + 2 * kLabelPadding, textSize.height() + 2 * kLabelPadding);
    const QPointF cursor = mapToScene(m_cursor.toPoint());
    // Right of and above the cursor; to the left or below where that leaves the area.
    double x = cursor.x() + kLabelGap, y = cursor.y() - kLabelGap - box.height();
    if (x + box.width() > area.right())
        x = cursor.x() - kLabelGap - box.width();
    if (y < area.top())
        y = cursor.y() + kLabelGap;
    // The inner maximum keeps the upper bound from falling below the lower one, which std::clamp
    // does not allow. A label wider than the area therefore starts at its left edge.
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() - box.width()));
    y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() - box.height()));
    box.moveTo(x, y);
    // The label may be larger than the area, so it is drawn unclipped. The caller's restore brings
    // the painter's state back.
    painter->setClipping(false);
    painter->setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    painter->setBrush(QColor(0xff, 0xff, 0xe8, 0xf0));
    painter->drawRect(box);
    painter->setPen(Qt::black);
    painter->setFont(font());
    painter->drawText(box.adjusted(kLabelPadding, kLabelPadding, -kLabelPadding, -kLabelPadding),
                      Qt::AlignLeft | Qt::AlignTop, m_readoutText);
}

// ------------------------------------------------------------------ legend

namespace {
constexpr int kSwatch = 18;       // the stroke's length
constexpr int kSwatchGap = 4;     // stroke to text
constexpr int kEntryGap = 14;     // text to the next stroke
} // namespace

MarkerLegend::MarkerLegend(QWidget* parent) : QWidget(parent)
{
    setObjectName("Legend_Markers");
    // Entries follow the numeric order of the classes, so kMarkerClasses must match the enum or a
    // class goes missing from the legend.
    for (int c = 0; c < kMarkerClasses; ++c)
        m_entries.push_back({MarkerColor(uint8_t(c)), MarkerClassName(uint8_t(c))});
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Adds up the same advances as paintEvent; a change to the spacing in one must be made in the
// other, or the last entry is cut.
QSize MarkerLegend::sizeHint() const
{
    int w = fontMetrics().horizontalAdvance("Events:") + kEntryGap;
    for (const Entry& e : m_entries)
        w += kSwatch + kSwatchGap + fontMetrics().horizontalAdvance(e.text) + kEntryGap;
    return {w, fontMetrics().height() + 4};
}

void MarkerLegend::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int mid = height() / 2;
    int x = 0;
    const QString head = "Events:";
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(x, 0, fontMetrics().horizontalAdvance(head) + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, head);
    x += fontMetrics().horizontalAdvance(head) + kEntryGap;
    for (const Entry& e : m_entries) {
        QPen pen(e.color, 2, Qt::DashLine);
        p.setPen(pen);
        p.drawLine(x, mid, x + kSwatch, mid);
        x += kSwatch + kSwatchGap;
        const int tw = fontMetrics().horizontalAdvance(e.text);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRect(x, 0, tw + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, e.text);
        x += tw + kEntryGap;
    }
}
