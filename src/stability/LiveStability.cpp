#include "stability/LiveStability.h"

#include <algorithm>
#include <cmath>

LiveStability::LiveStability(StabilityData kind, double tau0, int64_t window, TauSpacing spacing)
    : m_kind(kind), m_tau0(tau0), m_window(std::max<int64_t>(window, 3)), m_builder(kind, tau0)
{
    // A frequency sample is a step between two phase points.
    m_points = m_window + (kind == StabilityData::Frequency ? 1 : 0);
    m_capacity = m_points + 1;
    m_factorList = AveragingFactors(kind, m_window, spacing);
    for (const int64_t m : m_factorList) {
        Factor f;
        f.m = m;
        f.modified = 3 * m <= m_points;
        m_factors.push_back(f);
    }
    m_x.assign(size_t(m_capacity), 0.0);
    m_breaks.assign(size_t(m_capacity), 0);
    m_missing.assign(size_t(m_window + 1), 0);
}

void LiveStability::clear()
{
    for (Factor& f : m_factors) {
        const int64_t m = f.m;
        const bool modified = f.modified;
        f = Factor();
        f.m = m;
        f.modified = modified;
    }
    m_builder.reset();
    m_next = m_start = 0;
    m_values = m_firstValue = 0;
    m_windowMissing = m_windowGaps = 0;
}

void LiveStability::push(double value)
{
    countValue(!std::isfinite(value));
    m_builder.add(value, [this](double phase, bool broken) { addPoint(phase, broken); });
}

void LiveStability::pushMissing(int64_t count)
{
    // Past a full window of missing samples every term has left.
    count = std::min(count, m_points + 1);
    for (int64_t i = 0; i < count; ++i)
        push(kNoValue);
}

void LiveStability::countValue(bool missing)
{
    const size_t ring = m_missing.size();
    if (m_values - m_firstValue == m_window) {
        // The oldest sample leaves; its run of missing ones ends with it
        // unless the next one is missing too.
        const int64_t old = m_firstValue++;
        if (m_missing[size_t(old) % ring]) {
            --m_windowMissing;
            if (!m_missing[size_t(old + 1) % ring])
                --m_windowGaps;
        }
    }
    const bool prevMissing = m_values > m_firstValue && m_missing[size_t(m_values - 1) % ring];
    m_missing[size_t(m_values) % ring] = missing ? 1 : 0;
    ++m_values;
    if (missing) {
        ++m_windowMissing;
        if (!prevMissing)
            ++m_windowGaps;
    }
}

void LiveStability::addPoint(double phase, bool broken)
{
    const int64_t n = m_next++;
    const int64_t before = n > 0 ? m_breaks[slot(n - 1)] : 0;
    m_x[slot(n)] = phase;
    m_breaks[slot(n)] = before + (broken ? 1 : 0);
    // The ring holds one point more than the window, so the oldest point is
    // still there while its terms are taken out.
    if (n - m_start + 1 > m_points)
        evictOldest(n);
    for (Factor& f : m_factors)
        addTerms(f, n);
}

void LiveStability::evictOldest(int64_t newest)
{
    const int64_t s = m_start++;
    for (Factor& f : m_factors)
        removeTerms(f, s, newest);
}

namespace {
void TakeOut(long double& sum, int64_t& terms, long double value)
{
    // A sum with no terms left is exactly 0, whatever rounding left in it.
    if (--terms == 0)
        sum = 0;
    else
        sum -= value;
}
} // namespace

// Takes out the terms that start at point s, the oldest; those were added
// before point n came.
void LiveStability::removeTerms(Factor& f, int64_t s, int64_t n)
{
    const int64_t m = f.m;
    if (s + 2 * m <= n - 1 && intact(s, s + 2 * m)) {
        const double d = SecondDifference(x(s), x(s + m), x(s + 2 * m));
        const long double sq = static_cast<long double>(d) * d;
        TakeOut(f.sums.oadev, f.sums.oadevTerms, sq);
        if (s % m == 0)
            TakeOut(f.sums.adev, f.sums.adevTerms, sq);
    }
    if (!f.modified)
        return;
    if (s + 3 * m <= n - 1 && intact(s, s + 3 * m)) {
        const double h = ThirdDifference(x(s), x(s + m), x(s + 2 * m), x(s + 3 * m));
        TakeOut(f.sums.hdev, f.sums.hdevTerms, static_cast<long double>(h) * h);
    }
    if (f.trailSet) {
        if (intact(s, s + 3 * m - 1))
            TakeOut(f.sums.mdev, f.sums.mdevTerms, f.trail * f.trail);
        // The next oldest term is complete once point s + 3m is in.
        if (s + 3 * m <= n) {
            f.trail += brokenOrD2(s + m, m);
            f.trail -= brokenOrD2(s, m);
        } else {
            f.trailSet = false;
        }
    }
}

// Adds the terms that point n completes.
void LiveStability::addTerms(Factor& f, int64_t n)
{
    const int64_t m = f.m;
    const int64_t i = n - 2 * m;
    if (i < m_start)
        return;
    if (intact(i, n)) {
        const double d = SecondDifference(x(i), x(i + m), x(n));
        const long double sq = static_cast<long double>(d) * d;
        f.sums.oadev += sq;
        ++f.sums.oadevTerms;
        if (i % m == 0) {
            f.sums.adev += sq;
            ++f.sums.adevTerms;
        }
    }
    if (!f.modified)
        return;
    f.lead += brokenOrD2(i, m);
    if (i - m >= 0)
        f.lead -= brokenOrD2(i - m, m);
    const int64_t j = i - m + 1;
    if (j >= m_start) {
        if (intact(j, n)) {
            f.sums.mdev += f.lead * f.lead;
            ++f.sums.mdevTerms;
        }
        if (!f.trailSet && j == m_start) {
            f.trail = f.lead;
            f.trailSet = true;
        }
    }
    const int64_t h0 = n - 3 * m;
    if (h0 >= m_start && intact(h0, n)) {
        const double h = ThirdDifference(x(h0), x(h0 + m), x(h0 + 2 * m), x(n));
        f.sums.hdev += static_cast<long double>(h) * h;
        ++f.sums.hdevTerms;
    }
}

StabilityResult LiveStability::result() const
{
    StabilityResult out;
    out.samples = samples();
    out.missing = m_windowMissing;
    out.gaps = m_windowGaps;
    for (const Factor& f : m_factors)
        out.rows.push_back(RowFromSums(f.m, m_tau0, f.sums));
    return out;
}
