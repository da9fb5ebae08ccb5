// Recent sky positions of each satellite for the sky plot's trails: a point
// is kept each time a satellite has moved at least kTrailStepDeg from the
// last one, up to kTrailPoints per satellite (about three quarters of an
// hour of a satellite's path). A jump of more than kTrailJumpDeg (the
// satellite set and rose elsewhere, or a bad report) starts a new trail.
#pragma once
#include <array>
#include <cstdint>

constexpr int kTrailPoints = 24;
constexpr double kTrailStepDeg = 1.0;
constexpr double kTrailJumpDeg = 20.0;
constexpr int kTrailPrns = 256;   // the PRN byte of a report

struct SkyPoint {
    float azimuth = 0;     // degrees, 0 = north, clockwise
    float elevation = 0;   // degrees
};

// Angle between two sky positions, in degrees.
double SkySeparationDeg(const SkyPoint& a, const SkyPoint& b);

class SkyTrails {
public:
    // Adds a position of `prn` (degrees); a position that is not a finite
    // number, or below the horizon, is not kept.
    void add(int prn, float azimuthDeg, float elevationDeg);
    void clear();
    void clear(int prn);

    // Points of `prn`, oldest first: point(prn, 0) ... point(prn, count(prn) - 1).
    int count(int prn) const;
    SkyPoint point(int prn, int index) const;

private:
    struct Trail {
        std::array<SkyPoint, kTrailPoints> points{};
        uint8_t start = 0;   // index of the oldest point
        uint8_t size = 0;
    };
    std::array<Trail, kTrailPrns> m_trails{};
};
