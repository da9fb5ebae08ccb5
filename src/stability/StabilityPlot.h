// The stability plot as a picture without a display: deviation against
// averaging time, log-log, with the chi-squared error bars, a telecom
// mask's MTIE and TDEV limits and a counter's white-PM floor, drawn on an
// abstract canvas. The SVG canvas here is plain C++; the view and the tool
// paint the same drawing on an image for PNG (PlotPainter.h).
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "stability/StabilityAnalysis.h"

struct PlotColor {
    uint8_t r = 0, g = 0, b = 0;
};

class PlotCanvas {
public:
    enum class Anchor : uint8_t { Start, Middle, End };
    virtual ~PlotCanvas() = default;
    virtual void polyline(std::span<const std::pair<double, double>> points, PlotColor c, double width,
                          bool dashed) = 0;
    virtual void dot(double x, double y, double radius, PlotColor c) = 0;
    // Text whose baseline starts, is centred or ends at (x, y); a vertical
    // text reads upwards.
    virtual void text(double x, double y, const std::string& s, double size, Anchor anchor, PlotColor c,
                      bool vertical = false) = 0;
    // What follows is clipped to the rectangle until unclip().
    virtual void clip(double x, double y, double w, double h) = 0;
    virtual void unclip() = 0;
    void line(double x1, double y1, double x2, double y2, PlotColor c, double width, bool dashed = false)
    {
        const std::pair<double, double> points[2] = {{x1, y1}, {x2, y2}};
        polyline(points, c, width, dashed);
    }
};

struct StabilityPlotOptions {
    std::vector<Stat> stats;     // the traces, in this order
    bool errorBars = true;
    std::string mask;            // a telecom mask whose limits are drawn, or empty
    double resolution = 0;       // s: a counter's resolution drawn as the white-PM floor; 0: none
    double tau0 = 1;             // s, of the floor's time deviation
    std::string title;
};

// Statistics in seconds (on the right axis): tdev, ttot, mtie, tierms.
bool IsTimeStat(Stat s);
// The colour of a statistic's trace, as the view draws it too.
PlotColor StatColor(Stat s);

// The white-PM floor of a resolution r (s, taken as the rms of the phase
// readings): the overlapping Allan deviation sqrt(3) r / tau and the time
// deviation r / sqrt(tau / tau0).
double WhitePmAdevFloor(double resolution, double tau);
double WhitePmTdevFloor(double resolution, double tau, double tau0);

void DrawStabilityPlot(PlotCanvas& canvas, const AnalysisResult& result, const StabilityPlotOptions& options,
                       double width, double height);
// The drawing as an SVG document.
std::string StabilityPlotSvg(const AnalysisResult& result, const StabilityPlotOptions& options, int width,
                             int height);
