// One chart of the plots window: the event markers as dashed lines over the
// plot area, a read-out of the drawn sample nearest the cursor (a cross-hair
// through it and a label with its time and value), and the wheel and a
// double-click turned into zoom requests for the window, which owns the
// ranges of all its charts.
#pragma once
#include <QColor>
#include <QString>
#include <QWidget>
#include <QtCharts/QChartView>
#include <cmath>
#include <functional>
#include <vector>

#include "logging/PlotHistory.h"

class QLineSeries;

// A marker as drawn: its x on the time axes and its colour.
struct PlotMarkerLine {
    double x = 0;
    QColor color;
};

class PlotView : public QChartView {
    Q_OBJECT
public:
    // Zoom steps: one wheel notch narrows the range to this share of itself.
    static constexpr double kWheelZoomIn = 0.8;

    PlotView(QChart* chart, QLineSeries* anchor, const std::vector<PlotMarkerLine>* lines, QWidget* parent);

    // The points the read-out picks from (time ordered, x in UTC ms, as the
    // window drew them) and the label of a picked point.
    void setReadoutSource(const std::vector<PlotPoint>* points, std::function<QString(const PlotPoint&)> label);
    // The axis x of a UTC time is the time less this (see the window's displayShiftMs).
    void setAxisShift(double shiftMs) { m_shiftMs = shiftMs; }

    // Picks the point nearest to `pos` (viewport pixels) as hovering there
    // does; false, and no read-out, outside the plot area or without points.
    bool readoutAt(QPointF pos);
    // Picks again at the last cursor position (the points were redrawn).
    void refreshReadout();
    void clearReadout();
    bool hasReadout() const { return m_hasReadout; }
    QString readoutText() const { return m_hasReadout ? m_readoutText : QString(); }
    PlotPoint readoutPoint() const { return m_readoutPoint; }

    // A dotted line at a UTC time that another chart reads out (NaN: none),
    // so that the four plots are read at one time.
    void setGuideTime(double timeMs);
    double guideTime() const { return m_guideMs; }

    // Viewport pixels of a point (x in UTC ms), and back.
    QPointF pixelOf(const PlotPoint& p) const;
    PlotPoint pointAt(QPointF pos) const;

signals:
    // The wheel at (timeMs, value): the time range (or, with Shift or Ctrl,
    // the value range) scaled by `factor` around it.
    void zoomRequested(double timeMs, double value, double factor, bool valueAxis);
    // A double-click: back to the window's own ranges.
    void resetRequested();
    // The read-out moved to a sample at this UTC time, or went (NaN).
    void readoutMoved(double timeMs);

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    QRectF plotAreaInViewport() const;
    void drawReadout(QPainter* painter, const QRectF& area);

    QLineSeries* m_anchor;
    const std::vector<PlotMarkerLine>* m_lines;
    const std::vector<PlotPoint>* m_points = nullptr;
    std::function<QString(const PlotPoint&)> m_label;
    double m_shiftMs = 0;
    bool m_hovering = false;
    QPointF m_cursor;
    bool m_hasReadout = false;
    double m_guideMs = NAN;
    PlotPoint m_readoutPoint;
    QString m_readoutText;
};

// The key to the event markers: a dashed stroke in each marker colour and
// what it stands for, in one row.
class MarkerLegend : public QWidget {
    Q_OBJECT
public:
    explicit MarkerLegend(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The entries as drawn, left to right.
    struct Entry {
        QColor color;
        QString text;
    };
    const std::vector<Entry>& entries() const { return m_entries; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<Entry> m_entries;
};
