#include "info/SkyTrails.h"

#include <cmath>

namespace {
constexpr double kDegToRadians = 3.14159265358979323846 / 180.0;
} // namespace

double SkySeparationDeg(const SkyPoint& a, const SkyPoint& b)
{
    const double e1 = a.elevation * kDegToRadians, e2 = b.elevation * kDegToRadians;
    const double da = (a.azimuth - b.azimuth) * kDegToRadians;
    double c = std::sin(e1) * std::sin(e2) + std::cos(e1) * std::cos(e2) * std::cos(da);
    c = c > 1 ? 1 : (c < -1 ? -1 : c);
    return std::acos(c) / kDegToRadians;
}

void SkyTrails::add(int prn, float azimuthDeg, float elevationDeg)
{
    if (prn < 0 || prn >= kTrailPrns || !std::isfinite(azimuthDeg) || !std::isfinite(elevationDeg) ||
        elevationDeg < 0 || elevationDeg > 90)
        return;
    Trail& t = m_trails[size_t(prn)];
    const SkyPoint p{azimuthDeg, elevationDeg};
    if (t.size > 0) {
        const SkyPoint& last = t.points[(t.start + t.size - 1) % kTrailPoints];
        const double moved = SkySeparationDeg(last, p);
        if (moved < kTrailStepDeg)
            return;
        if (moved > kTrailJumpDeg)
            t.size = 0;
    }
    if (t.size < kTrailPoints) {
        t.points[(t.start + t.size) % kTrailPoints] = p;
        ++t.size;
    } else {
        t.points[t.start] = p;
        t.start = uint8_t((t.start + 1) % kTrailPoints);
    }
}

void SkyTrails::clear()
{
    for (Trail& t : m_trails)
        t.size = t.start = 0;
}

void SkyTrails::clear(int prn)
{
    if (prn >= 0 && prn < kTrailPrns)
        m_trails[size_t(prn)].size = m_trails[size_t(prn)].start = 0;
}

int SkyTrails::count(int prn) const
{
    return prn >= 0 && prn < kTrailPrns ? m_trails[size_t(prn)].size : 0;
}

SkyPoint SkyTrails::point(int prn, int index) const
{
    if (index < 0 || index >= count(prn))
        return {};
    const Trail& t = m_trails[size_t(prn)];
    return t.points[(t.start + index) % kTrailPoints];
}
