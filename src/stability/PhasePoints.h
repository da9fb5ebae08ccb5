// The phase points that the deviations are computed from, shared by the
// batch computation and the running one so that both do the same
// arithmetic in the same order. Plain C++.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "stability/Deviations.h"

inline double SecondDifference(double x0, double x1, double x2) { return x2 - 2 * x1 + x0; }
inline double ThirdDifference(double x0, double x1, double x2, double x3) { return x3 - 3 * x2 + 3 * x1 - x0; }

inline double SecondDifference(const double* x, int64_t i, int64_t m)
{
    return SecondDifference(x[i], x[i + m], x[i + 2 * m]);
}
inline double ThirdDifference(const double* x, int64_t i, int64_t m)
{
    return ThirdDifference(x[i], x[i + m], x[i + 2 * m], x[i + 3 * m]);
}

// Turns samples into phase points, each with a flag that says whether the
// step from the point before it is broken by a gap. A span of points [a, b]
// is intact when no point in (a, b] is flagged.
class PhaseBuilder {
public:
    PhaseBuilder(StabilityData kind, double tau0) : m_kind(kind), m_tau0(tau0) {}

    // Calls out(x, broken) for every point the sample adds: one, or two for
    // the first frequency value (the phase before it, 0, comes first).
    template <typename Out>
    void add(double value, Out&& out)
    {
        const bool missing = !std::isfinite(value);
        if (missing) {
            ++missingCount;
            if (!m_prevMissing)
                ++gapCount;
        }
        if (m_kind == StabilityData::Phase) {
            // A missing point breaks the steps on both sides of it.
            out(missing ? 0.0 : value, missing || m_prevMissing);
        } else {
            if (!m_started)
                out(0.0, false);
            // Summed less the first value: a constant frequency changes no
            // deviation, and a phase kept near 0 keeps its small steps exact.
            if (!missing && !m_haveReference) {
                m_reference = value;
                m_haveReference = true;
            }
            if (!missing)
                m_phase += (value - m_reference) * m_tau0;
            out(m_phase, missing);
        }
        m_started = true;
        m_prevMissing = missing;
    }
    void reset() { *this = PhaseBuilder(m_kind, m_tau0); }

    int64_t missingCount = 0;
    int64_t gapCount = 0;

private:
    StabilityData m_kind;
    double m_tau0;
    double m_phase = 0;
    double m_reference = 0;
    bool m_haveReference = false;
    bool m_started = false;
    bool m_prevMissing = false;
};

// All phase points of a series with the running count of flagged points.
struct PhasePoints {
    std::vector<double> x;
    std::vector<int64_t> breaks;   // flagged points in [0, k]
    int64_t missing = 0, gaps = 0;

    void build(const StabilitySeries& s)
    {
        PhaseBuilder b(s.kind, s.tau0);
        x.clear();
        breaks.clear();
        x.reserve(s.values.size() + 1);
        breaks.reserve(s.values.size() + 1);
        int64_t count = 0;
        for (const double v : s.values)
            b.add(v, [&](double phase, bool broken) {
                count += broken ? 1 : 0;
                x.push_back(phase);
                breaks.push_back(count);
            });
        missing = b.missingCount;
        gaps = b.gapCount;
    }
    bool spanIntact(int64_t a, int64_t b) const { return breaks[size_t(b)] == breaks[size_t(a)]; }
};
