// Running stability statistics over the latest samples: every new sample
// adds the terms that it completes at each averaging factor, and the oldest
// sample's terms are taken out once the window is full, so an update costs
// a fixed amount of work per factor whatever the length of the history.
// Without eviction the sums are built in the same order and the same
// arithmetic as ComputeStability, so both agree to the last bit; with
// eviction they agree to rounding. Plain C++.
#pragma once
#include <cstdint>
#include <vector>

#include "stability/Deviations.h"
#include "stability/PhasePoints.h"

class LiveStability {
public:
    // `window` samples at most are kept (at least 3).
    LiveStability(StabilityData kind, double tau0, int64_t window, TauSpacing spacing = TauSpacing::Octave);

    // A non-finite value is a missing sample.
    void push(double value);
    // `count` missing samples (more than the window holds changes nothing more).
    void pushMissing(int64_t count);
    void clear();

    // The deviations of the samples in the window. The non-overlapping Allan
    // deviation counts its terms from the first sample ever pushed, so once
    // samples have left the window it may differ from a batch computation
    // that starts at the window's first sample.
    StabilityResult result() const;

    StabilityData kind() const { return m_kind; }
    double tau0() const { return m_tau0; }
    int64_t window() const { return m_window; }
    // Samples in the window, missing ones included.
    int64_t samples() const { return m_values - m_firstValue; }
    const std::vector<int64_t>& factors() const { return m_factorList; }

private:
    struct Factor {
        int64_t m = 1;
        bool modified = false;          // room for the modified and Hadamard terms
        DeviationSums sums;
        long double lead = 0;           // sum of the newest m second differences
        long double trail = 0;          // the same for the oldest modified term
        bool trailSet = false;
    };
    void addPoint(double x, bool broken);
    void countValue(bool missing);
    void evictOldest(int64_t newest);
    void addTerms(Factor& f, int64_t n);
    void removeTerms(Factor& f, int64_t s, int64_t n);

    size_t slot(int64_t i) const { return size_t(i % m_capacity); }
    double x(int64_t i) const { return m_x[slot(i)]; }
    bool intact(int64_t a, int64_t b) const { return m_breaks[slot(a)] == m_breaks[slot(b)]; }
    // Second difference at i, 0 across a gap (as the batch computation keeps it).
    double brokenOrD2(int64_t i, int64_t m) const
    {
        return intact(i, i + 2 * m) ? SecondDifference(x(i), x(i + m), x(i + 2 * m)) : 0.0;
    }

    StabilityData m_kind;
    double m_tau0;
    int64_t m_window;        // samples
    int64_t m_points;        // phase points in a full window
    int64_t m_capacity;      // m_points + 1: the oldest stays readable while it leaves
    std::vector<int64_t> m_factorList;
    std::vector<Factor> m_factors;
    PhaseBuilder m_builder;

    std::vector<double> m_x;
    std::vector<int64_t> m_breaks;   // flagged points since the first one, up to each point
    int64_t m_next = 0;              // index of the next point
    int64_t m_start = 0;             // index of the oldest point in the window

    // Missing samples and their runs among the samples in the window.
    std::vector<uint8_t> m_missing;  // per sample, a ring of m_window + 1
    int64_t m_values = 0, m_firstValue = 0;
    int64_t m_windowMissing = 0, m_windowGaps = 0;
};
