#include "stability/StabilityPlot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/Text.h"
#include "stability/TelecomMasks.h"

namespace {
constexpr PlotColor kAxis{0x40, 0x40, 0x40}, kGrid{0xdc, 0xdc, 0xdc}, kMinorGrid{0xee, 0xee, 0xee},
    kMaskColor{0xd0, 0x10, 0x60}, kFloorColor{0x80, 0x80, 0x80};

struct Range {
    double lo = INFINITY, hi = 0;
    void take(double v)
    {
        if (v > 0 && std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    bool empty() const { return !(hi > 0); }
    // Out to whole decades.
    void decades(double fallbackLo, double fallbackHi)
    {
        if (empty()) {
            lo = fallbackLo;
            hi = fallbackHi;
        }
        lo = std::pow(10.0, std::floor(std::log10(lo) + 1e-9));
        hi = std::pow(10.0, std::ceil(std::log10(hi) - 1e-9));
        if (hi <= lo)
            hi = lo * 10;
    }
};

double TauOf(const AnalysisRow& row, const StatValue& v) { return v.tau > 0 ? v.tau : row.tau; }

std::string Decade(double v, bool tau)
{
    char text[32];
    if (tau && v >= 0.01 && v <= 10000)
        std::snprintf(text, sizeof text, "%g", v);
    else
        std::snprintf(text, sizeof text, "%.0e", v);
    for (char* c = text; *c; ++c)
        if (*c == ',')
            *c = '.';
    return text;
}

std::string MaskTitle(const std::string& mask)
{
    std::string out;
    for (const char c : mask)
        out.push_back(c == '-' ? '-' : char(std::toupper(static_cast<unsigned char>(c))));
    return out == "G811" ? "G.811" : out;
}

// The limit of a mask sampled on a log scale of tau in [a, b].
std::vector<std::pair<double, double>> MaskCurve(const std::string& mask, MaskQuantity q, double a, double b)
{
    std::vector<std::pair<double, double>> out;
    const std::span<const MaskSegment> segments = MaskSegments(mask, q);
    if (segments.empty())
        return out;
    constexpr int kSteps = 240;
    out.reserve(kSteps + 1);
    for (int i = 0; i <= kSteps; ++i) {
        const double tau = a * std::pow(b / a, double(i) / kSteps);
        double limit = 0;
        if (MaskLimit(segments, tau, limit) && limit > 0)
            out.emplace_back(tau, limit);
    }
    return out;
}
} // namespace

bool IsTimeStat(Stat s) { return s == Stat::Tdev || s == Stat::Ttot || s == Stat::Mtie || s == Stat::TieRms; }

PlotColor StatColor(Stat s)
{
    switch (s) {
    case Stat::Adev: return {0x5a, 0x8a, 0xd8};
    case Stat::Oadev: return {0x1f, 0x4e, 0xa8};
    case Stat::Mdev: return {0x1a, 0x7f, 0x37};
    case Stat::Tdev: return {0xc0, 0x6a, 0x00};
    case Stat::Hdev: return {0xe0, 0x60, 0x60};
    case Stat::Ohdev: return {0xb0, 0x20, 0x20};
    case Stat::Totdev: return {0x7b, 0x3f, 0xa0};
    case Stat::Mtot: return {0x3f, 0xa0, 0x7b};
    case Stat::Ttot: return {0xa0, 0x7b, 0x3f};
    case Stat::Htot: return {0xa0, 0x3f, 0x7b};
    case Stat::Theo1: return {0x00, 0x80, 0x80};
    case Stat::TheoBr: return {0x00, 0x60, 0xa0};
    case Stat::Mtie: return {0x30, 0x30, 0x30};
    case Stat::TieRms: return {0x78, 0x78, 0x78};
    }
    return {};
}

double WhitePmAdevFloor(double resolution, double tau) { return std::sqrt(3.0) * resolution / tau; }

double WhitePmTdevFloor(double resolution, double tau, double tau0)
{
    return resolution / std::sqrt(std::max(tau / tau0, 1.0));
}

void DrawStabilityPlot(PlotCanvas& canvas, const AnalysisResult& result, const StabilityPlotOptions& o, double width,
                       double height)
{
    // What goes on which axis, and the ranges they need.
    Range taus, left, right;
    bool anyLeft = false, anyRight = false;
    for (const Stat s : o.stats) {
        (IsTimeStat(s) ? anyRight : anyLeft) = true;
        for (const AnalysisRow& row : result.rows) {
            const StatValue& v = row[s];
            if (!v.computed || !(v.value > 0))
                continue;
            taus.take(TauOf(row, v));
            Range& r = IsTimeStat(s) ? right : left;
            r.take(v.value);
            if (o.errorBars && v.hasInterval()) {
                r.take(v.low);
                r.take(v.high);
            }
        }
    }
    taus.decades(1, 1e4);
    const bool maskShown = !o.mask.empty() && IsTelecomMask(o.mask);
    // The mask's MTIE and TDEV limits over the averaging times shown.
    std::vector<std::pair<double, double>> maskCurves[2];
    if (maskShown) {
        anyRight = true;
        for (const MaskQuantity q : {MaskQuantity::Mtie, MaskQuantity::Tdev}) {
            maskCurves[int(q)] = MaskCurve(o.mask, q, taus.lo, taus.hi);
            for (const auto& p : maskCurves[int(q)])
                right.take(p.second);
        }
    }
    if (!anyLeft && !anyRight)
        anyLeft = true;
    left.decades(1e-12, 1e-9);
    right.decades(1e-10, 1e-7);

    const double fontSize = std::clamp(height / 48.0, 9.0, 14.0);
    const double ml = anyLeft ? fontSize * 5.5 : fontSize * 2;
    const double mr = anyRight ? fontSize * 5.5 : fontSize * 2;
    const double mt = fontSize * (o.title.empty() ? 3.2 : 4.6);
    const double mb = fontSize * 3.8;
    const double px = ml, py = mt, pw = std::max(10.0, width - ml - mr), ph = std::max(10.0, height - mt - mb);
    auto xOf = [&](double tau) { return px + pw * std::log10(tau / taus.lo) / std::log10(taus.hi / taus.lo); };
    auto yOf = [&](const Range& r, double v) {
        return py + ph - ph * std::log10(v / r.lo) / std::log10(r.hi / r.lo);
    };

    // Grid and decades.
    for (double d = taus.lo; d <= taus.hi * 1.0001; d *= 10) {
        for (int k = 2; k <= 9 && d * k < taus.hi; ++k)
            canvas.line(xOf(d * k), py, xOf(d * k), py + ph, kMinorGrid, 1);
        canvas.line(xOf(d), py, xOf(d), py + ph, kGrid, 1);
        canvas.text(xOf(d), py + ph + fontSize * 1.3, Decade(d, true), fontSize, PlotCanvas::Anchor::Middle, kAxis);
    }
    const Range& grid = anyLeft ? left : right;
    for (double d = grid.lo; d <= grid.hi * 1.0001; d *= 10) {
        for (int k = 2; k <= 9 && d * k < grid.hi; ++k)
            canvas.line(px, yOf(grid, d * k), px + pw, yOf(grid, d * k), kMinorGrid, 1);
        canvas.line(px, yOf(grid, d), px + pw, yOf(grid, d), kGrid, 1);
    }
    if (anyLeft)
        for (double d = left.lo; d <= left.hi * 1.0001; d *= 10)
            canvas.text(px - fontSize * 0.4, yOf(left, d) + fontSize * 0.35, Decade(d, false), fontSize,
                        PlotCanvas::Anchor::End, kAxis);
    if (anyRight)
        for (double d = right.lo; d <= right.hi * 1.0001; d *= 10)
            canvas.text(px + pw + fontSize * 0.4, yOf(right, d) + fontSize * 0.35, Decade(d, false), fontSize,
                        PlotCanvas::Anchor::Start, kAxis);
    const std::pair<double, double> frame[] = {{px, py}, {px + pw, py}, {px + pw, py + ph}, {px, py + ph}, {px, py}};
    canvas.polyline(frame, kAxis, 1, false);
    canvas.text(px + pw / 2, height - fontSize * 0.8, "Averaging time tau (s)", fontSize, PlotCanvas::Anchor::Middle,
                kAxis);
    if (anyLeft)
        canvas.text(fontSize * 1.2, py + ph / 2, "Deviation sigma(tau)", fontSize, PlotCanvas::Anchor::Middle, kAxis,
                    true);
    if (anyRight)
        canvas.text(width - fontSize * 0.6, py + ph / 2, "Time statistics (s)", fontSize, PlotCanvas::Anchor::Middle,
                    kAxis, true);
    if (!o.title.empty())
        canvas.text(px + pw / 2, fontSize * 1.4, o.title, fontSize * 1.15, PlotCanvas::Anchor::Middle, kAxis);

    // The legend: one entry per trace, mask and floor, along the top.
    struct Entry {
        std::string name;
        PlotColor color;
        bool dashed;
    };
    std::vector<Entry> legend;
    for (const Stat s : o.stats)
        legend.push_back({StatName(s), StatColor(s), false});

    canvas.clip(px, py, pw, ph);
    if (maskShown) {
        for (const MaskQuantity q : {MaskQuantity::Mtie, MaskQuantity::Tdev}) {
            std::vector<std::pair<double, double>>& curve = maskCurves[int(q)];
            for (auto& p : curve)
                p = {xOf(p.first), yOf(right, p.second)};
            canvas.polyline(curve, kMaskColor, q == MaskQuantity::Mtie ? 1.4 : 1.0, true);
        }
        legend.push_back({MaskTitle(o.mask) + " MTIE/TDEV", kMaskColor, true});
    }
    std::vector<std::pair<double, double>> pts;
    if (o.resolution > 0) {
        const bool onLeft = anyLeft;
        for (int i = 0; i <= 60; ++i) {
            const double tau = taus.lo * std::pow(taus.hi / taus.lo, i / 60.0);
            const double v = onLeft ? WhitePmAdevFloor(o.resolution, tau) : WhitePmTdevFloor(o.resolution, tau, o.tau0);
            pts.emplace_back(xOf(tau), yOf(onLeft ? left : right, v));
        }
        canvas.polyline(pts, kFloorColor, 1.2, true);
        legend.push_back({onLeft ? "counter floor (ADEV)" : "counter floor (TDEV)", kFloorColor, true});
    }
    for (const Stat s : o.stats) {
        const Range& r = IsTimeStat(s) ? right : left;
        const PlotColor c = StatColor(s);
        pts.clear();
        for (const AnalysisRow& row : result.rows) {
            const StatValue& v = row[s];
            if (!v.computed || !(v.value > 0))
                continue;
            const double x = xOf(TauOf(row, v));
            pts.emplace_back(x, yOf(r, v.value));
            if (o.errorBars && v.hasInterval() && v.high > 0) {
                const double low = v.low > 0 ? v.low : v.value;
                canvas.line(x, yOf(r, low), x, yOf(r, v.high), c, 1);
                canvas.line(x - 3, yOf(r, low), x + 3, yOf(r, low), c, 1);
                canvas.line(x - 3, yOf(r, v.high), x + 3, yOf(r, v.high), c, 1);
            }
        }
        if (pts.size() > 1)
            canvas.polyline(pts, c, 1.6, false);
        for (const auto& p : pts)
            canvas.dot(p.first, p.second, 2.6, c);
    }
    canvas.unclip();

    double x = px;
    const double y = py - fontSize * 0.9;
    for (const Entry& e : legend) {
        canvas.line(x, y - fontSize * 0.35, x + fontSize * 1.6, y - fontSize * 0.35, e.color, 2, e.dashed);
        canvas.text(x + fontSize * 2, y, e.name, fontSize, PlotCanvas::Anchor::Start, kAxis);
        x += fontSize * (2.8 + 0.6 * double(e.name.size()));
    }
}

namespace {
// Writes v to hundredths with two decimals so that it ends at `end`, and
// returns where it starts; null when v is too large for whole hundredths
// in 64 bits (or not finite). Two digits at a time from a table.
char* HundredthsBackwards(char* end, double v)
{
    const double hundredths = std::round(v * 100);
    if (!(std::fabs(hundredths) < 1e15))
        return nullptr;
    char* p = end;
    uint64_t n = uint64_t(std::fabs(hundredths));
    const unsigned cents = unsigned(n % 100);
    n /= 100;
    *--p = kDigitPairs[2 * cents + 1];
    *--p = kDigitPairs[2 * cents];
    *--p = '.';
    while (n >= 100) {
        const unsigned two = unsigned(n % 100);
        n /= 100;
        *--p = kDigitPairs[2 * two + 1];
        *--p = kDigitPairs[2 * two];
    }
    if (n >= 10) {
        *--p = kDigitPairs[2 * n + 1];
        *--p = kDigitPairs[2 * n];
    } else {
        *--p = char('0' + n);
    }
    if (std::signbit(hundredths))
        *--p = '-';
    return p;
}

// The drawing's text is built in place: each number and colour is written
// straight onto its end.
struct Svg {
    std::string& out;
    Svg& operator<<(const char* t)
    {
        out += t;
        return *this;
    }
    Svg& operator<<(const std::string& t)
    {
        out += t;
        return *this;
    }
    // A coordinate or size to hundredths, always with two decimals.
    Svg& operator<<(double v)
    {
        // Whole hundredths as an integer: the same digits as the general
        // path, without its cost.
        char text[24];
        if (const char* p = HundredthsBackwards(text + sizeof text, v)) {
            out.append(p, size_t(text + sizeof text - p));
            return *this;
        }
        // Room for any double written out whole (and nan, inf).
        char wide[330];
        const auto r = std::to_chars(wide, wide + sizeof wide, std::round(v * 100) / 100, std::chars_format::fixed, 2);
        out.append(wide, r.ptr);
        return *this;
    }
    Svg& operator<<(PlotColor c)
    {
        static constexpr char kDigits[] = "0123456789abcdef";
        const char text[7] = {'#',
                              kDigits[c.r >> 4], kDigits[c.r & 15],
                              kDigits[c.g >> 4], kDigits[c.g & 15],
                              kDigits[c.b >> 4], kDigits[c.b & 15]};
        out.append(text, sizeof text);
        return *this;
    }
};

void AppendEscaped(std::string& out, const std::string& s)
{
    for (const char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out.push_back(c);
        }
    }
}

class SvgCanvas : public PlotCanvas {
public:
    std::string body;
    void polyline(std::span<const std::pair<double, double>> points, PlotColor c, double width,
                  bool dashed) override
    {
        if (points.size() < 2)
            return;
        Svg svg{body};
        svg << "<polyline fill=\"none\" stroke=\"" << c << "\" stroke-width=\"" << width << "\"";
        if (dashed)
            svg << " stroke-dasharray=\"6,4\"";
        svg << " points=\"";
        for (size_t i = 0; i < points.size(); ++i) {
            // "x,y" written whole, after a space from the point before.
            char text[48];
            char* const end = text + sizeof text;
            char* p = HundredthsBackwards(end, points[i].second);
            if (p) {
                *--p = ',';
                p = HundredthsBackwards(p, points[i].first);
            }
            if (p) {
                if (i)
                    *--p = ' ';
                body.append(p, end);
                continue;
            }
            if (i)
                body.push_back(' ');
            svg << points[i].first << "," << points[i].second;
        }
        svg << "\"/>\n";
    }
    void dot(double x, double y, double radius, PlotColor c) override
    {
        Svg{body} << "<circle cx=\"" << x << "\" cy=\"" << y << "\" r=\"" << radius << "\" fill=\"" << c << "\"/>\n";
    }
    void text(double x, double y, const std::string& s, double size, Anchor anchor, PlotColor c,
              bool vertical) override
    {
        const char* a = anchor == Anchor::Start ? "start" : anchor == Anchor::Middle ? "middle" : "end";
        Svg svg{body};
        svg << "<text x=\"" << x << "\" y=\"" << y << "\" font-size=\"" << size << "\" text-anchor=\"" << a
            << "\" fill=\"" << c << "\"";
        if (vertical)
            svg << " transform=\"rotate(-90 " << x << " " << y << ")\"";
        svg << ">";
        AppendEscaped(body, s);
        svg << "</text>\n";
    }
    void clip(double x, double y, double w, double h) override
    {
        const std::string id = "c" + std::to_string(++m_clips);
        Svg{body} << "<clipPath id=\"" << id << "\"><rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << w
                  << "\" height=\"" << h << "\"/></clipPath>\n<g clip-path=\"url(#" << id << ")\">\n";
    }
    void unclip() override { body += "</g>\n"; }

private:
    int m_clips = 0;
};
} // namespace

std::string StabilityPlotSvg(const AnalysisResult& result, const StabilityPlotOptions& options, int width, int height)
{
    SvgCanvas canvas;
    canvas.body.reserve(64 * 1024);
    DrawStabilityPlot(canvas, result, options, width, height);
    const std::string w = std::to_string(width), h = std::to_string(height);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w +
           "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h +
           "\" font-family=\"sans-serif\">\n<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n" + canvas.body +
           "</svg>\n";
}
