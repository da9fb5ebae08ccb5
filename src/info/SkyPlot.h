// The sky plot of the tracking window: a polar plot with north up and east
// to the right, the horizon at the rim and rings at 30 and 60 degrees of
// elevation. Each satellite is a disc at its azimuth and elevation in the
// colour of its state, as the main window shows it (used for fixes, rejected
// by the integrity check, tracked: ui/SatelliteColors.h), sized by its
// signal level, with a short trail of where it was (brighter for a stronger
// signal); the legend below the plot says both.
#pragma once
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <vector>

#include "zelk/reports/ReceiverState.h"

class SkyTrails;

struct SkySatellite {
    int prn = 0;
    float azimuth = 0;     // degrees
    float elevation = 0;   // degrees
    float level = 0;
    SvMark mark = SvMark::None;
};

// Signal level bands of the plot (below 20, 20-30, 30-40, 40 and above) as
// the brightness of a trail; darkest when there is no level (0 or not a
// number).
QColor SkyLevelColor(float level);

class SkyPlot : public QWidget {
    Q_OBJECT
public:
    explicit SkyPlot(QWidget* parent = nullptr);

    // The satellites to show now (below the horizon they are left out).
    void setSatellites(std::vector<SkySatellite> satellites);
    const std::vector<SkySatellite>& satellites() const { return m_sats; }
    // The trails drawn behind the satellites; null: none.
    void setTrails(const SkyTrails* trails);

    // Where a sky position falls in a plot circle.
    static QPointF SkyToPlot(const QRectF& circle, float azimuthDeg, float elevationDeg);
    // The circle of the plot in the widget as it is sized now.
    QRectF plotCircle() const;

    // Room for the legend at least; square plots above it.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<SkySatellite> m_sats;
    const SkyTrails* m_trails = nullptr;
};
