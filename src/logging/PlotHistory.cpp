#include "logging/PlotHistory.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

#include "logging/ReceiverTime.h"
#include "platform/CivilDays.h"
#include "platform/FilePaths.h"

PlotHistory::PlotHistory(size_t capacity, size_t markerCapacity, Storage storage)
    : m_capacity(capacity > 0 ? capacity : 1), m_grown(storage == Storage::Grown),
      m_markers(markerCapacity > 0 ? markerCapacity : 1)
{
    // A grown ring reserves its whole capacity as address space at once: the
    // pages are committed only as samples are written, so memory follows the
    // samples held, and the ring is never copied to a larger block (which
    // left the smaller blocks behind as heap holes as it doubled).
    if (m_grown)
        m_ring.reserve(m_capacity);
    else
        m_ring.resize(m_capacity);
}

void PlotHistory::addMarker(PlotMarker marker)
{
    const size_t cap = m_markers.size();
    if (m_markerSize < cap) {
        m_markers[(m_markerHead + m_markerSize) % cap] = std::move(marker);
        ++m_markerSize;
    } else {
        m_markers[m_markerHead] = std::move(marker);
        m_markerHead = (m_markerHead + 1) % cap;
    }
}

void PlotHistory::markersIn(int64_t t0, int64_t t1, std::vector<const PlotMarker*>& out) const
{
    out.clear();
    for (size_t i = 0; i < m_markerSize; ++i) {
        const PlotMarker& m = m_markers[(m_markerHead + i) % m_markers.size()];
        if (m.timeMs >= t0 && m.timeMs <= t1)
            out.push_back(&m);
    }
}

void PlotHistory::push(const PlotSample& sample)
{
    // A grown ring holds its samples from index 0 until it is full.
    if (m_grown && m_ring.size() < m_capacity) {
        m_ring.push_back(sample);
        m_size = m_ring.size();
        return;
    }
    const size_t cap = m_ring.size();
    if (m_size < cap) {
        m_ring[(m_head + m_size) % cap] = sample;
        ++m_size;
    } else {
        m_ring[m_head] = sample;
        m_head = (m_head + 1) % cap;
    }
}

void PlotHistory::shiftTimes(int64_t deltaMs)
{
    for (size_t i = 0; i < m_size; ++i)
        m_ring[(m_head + i) % m_ring.size()].timeMs += deltaMs;
    for (size_t i = 0; i < m_markerSize; ++i)
        m_markers[(m_markerHead + i) % m_markers.size()].timeMs += deltaMs;
}

void PlotHistory::shiftNewest(size_t samples, size_t markers, int64_t deltaMs)
{
    for (size_t i = m_size - std::min(samples, m_size); i < m_size; ++i)
        m_ring[(m_head + i) % m_ring.size()].timeMs += deltaMs;
    for (size_t i = m_markerSize - std::min(markers, m_markerSize); i < m_markerSize; ++i)
        m_markers[(m_markerHead + i) % m_markers.size()].timeMs += deltaMs;
}

void PlotHistory::clear()
{
    if (m_grown)
        m_ring.clear();
    m_head = 0;
    m_size = 0;
    m_markerHead = 0;
    m_markerSize = 0;
}

bool PlotHistory::timeBounds(int64_t& earliest, int64_t& latest) const
{
    if (m_size == 0)
        return false;
    earliest = latest = at(0).timeMs;
    for (size_t i = 1; i < m_size; ++i) {
        const int64_t t = at(i).timeMs;
        if (t < earliest)
            earliest = t;
        if (t > latest)
            latest = t;
    }
    return true;
}

void PlotHistory::decimate(int64_t t0, int64_t t1, int buckets, PlotTraces& out) const
{
    for (int q = 0; q < kPlotQuantities; ++q) {
        out.points[q].clear();
        out.hasValues[q] = false;
        out.minValue[q] = out.maxValue[q] = 0;
    }
    out.samplesInRange = 0;
    if (t1 < t0 || m_size == 0)
        return;
    if (buckets < 1)
        buckets = 1;
    m_buckets.resize(size_t(buckets));
    for (auto& b : m_buckets)
        b.used.fill(false);

    // Spans and offsets in double: the range comes from the caller and may be
    // wider than int64 differences allow.
    const double span = double(t1) - double(t0);
    const double perMs = span > 0 ? double(buckets) / span : 0;
    const size_t cap = m_ring.size();
    for (size_t i = 0, k = m_head; i < m_size; ++i, k = (k + 1 == cap ? 0 : k + 1)) {
        const PlotSample& s = m_ring[k];
        if (s.timeMs < t0 || s.timeMs > t1)
            continue;
        ++out.samplesInRange;
        int bi = int((double(s.timeMs) - double(t0)) * perMs);
        if (bi >= buckets)
            bi = buckets - 1;
        Bucket& b = m_buckets[size_t(bi)];
        const float v[kPlotQuantities] = {s.pps, s.freq, s.dac, s.temp};
        for (int q = 0; q < kPlotQuantities; ++q) {
            if (!std::isfinite(v[q]))
                continue;
            if (!b.used[q]) {
                b.used[q] = true;
                b.lo[q] = b.hi[q] = v[q];
                b.tLo[q] = b.tHi[q] = s.timeMs;
                continue;
            }
            if (v[q] < b.lo[q] || (v[q] == b.lo[q] && s.timeMs < b.tLo[q])) {
                b.lo[q] = v[q];
                b.tLo[q] = s.timeMs;
            }
            if (v[q] > b.hi[q] || (v[q] == b.hi[q] && s.timeMs < b.tHi[q])) {
                b.hi[q] = v[q];
                b.tHi[q] = s.timeMs;
            }
        }
    }

    for (int q = 0; q < kPlotQuantities; ++q) {
        auto& pts = out.points[q];
        double lo = 0, hi = 0;
        bool any = false;
        for (const Bucket& b : m_buckets) {
            if (!b.used[q])
                continue;
            if (!any || b.lo[q] < lo)
                lo = b.lo[q];
            if (!any || b.hi[q] > hi)
                hi = b.hi[q];
            any = true;
            const PlotPoint pLo{double(b.tLo[q]), double(b.lo[q])};
            const PlotPoint pHi{double(b.tHi[q]), double(b.hi[q])};
            if (b.tLo[q] == b.tHi[q] && b.lo[q] == b.hi[q]) {
                pts.push_back(pLo);
            } else if (b.tLo[q] <= b.tHi[q]) {
                pts.push_back(pLo);
                pts.push_back(pHi);
            } else {
                pts.push_back(pHi);
                pts.push_back(pLo);
            }
        }
        out.hasValues[q] = any;
        out.minValue[q] = lo;
        out.maxValue[q] = hi;
    }
}

size_t PlotHistory::exportCsv(std::ostream& os, int64_t t0, int64_t t1) const
{
    os << "Time (UTC),PPS Offset (ns),Frequency Offset (ppb),DAC Voltage (V),Temperature (deg C)\r\n";
    size_t rows = 0;
    char when[40];
    for (size_t i = 0; i < m_size; ++i) {
        const PlotSample& s = at(i);
        if (s.timeMs < t0 || s.timeMs > t1)
            continue;
        FormatUtcMs(s.timeMs, when, sizeof when);
        // "%.7g" of each value as the C locale writes it: the decimal
        // point stays '.' whatever LC_NUMERIC the desktop set.
        std::string row = when;
        for (const float v : {s.pps, s.freq, s.dac, s.temp}) {
            char cell[32];
            const auto r = std::to_chars(cell, cell + sizeof cell, double(v), std::chars_format::general, 7);
            row.push_back(',');
            row.append(cell, size_t(r.ptr - cell));
        }
        row += "\r\n";
        os << row;
        ++rows;
    }
    return rows;
}

// ---------------------------------------------------------------- files

namespace {
constexpr char kFileMagic[8] = {'Q', 'P', 'L', 'H', 'I', 'S', 'T', '1'};
constexpr int64_t kDayMs = 86400 * 1000LL;
constexpr const char* kFilePrefix = "plots-";
constexpr const char* kFileSuffix = ".qph";

int64_t DayOf(int64_t ms) { return (ms >= 0 ? ms : ms - (kDayMs - 1)) / kDayMs; }


// The day of a file name "plots-YYYYMMDD.qph"; false for any other name.
bool DayOfName(const std::string& name, int64_t& day)
{
    const size_t pre = std::strlen(kFilePrefix), suf = std::strlen(kFileSuffix);
    if (name.size() != pre + 8 + suf || name.compare(0, pre, kFilePrefix) != 0 ||
        name.compare(pre + 8, suf, kFileSuffix) != 0)
        return false;
    unsigned v[3] = {0, 0, 0};
    const size_t widths[3] = {4, 2, 2};
    size_t at = pre;
    for (int k = 0; k < 3; ++k) {
        const auto r = std::from_chars(name.data() + at, name.data() + at + widths[k], v[k]);
        if (r.ec != std::errc() || r.ptr != name.data() + at + widths[k])
            return false;
        at += widths[k];
    }
    if (v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31)
        return false;
    day = DaysFromCivil(v[0], v[1], v[2]);
    return true;
}

void PutLe(uint64_t v, unsigned char* p, int n)
{
    for (int i = 0; i < n; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint64_t GetLe(const unsigned char* p, int n)
{
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v |= uint64_t(p[i]) << (8 * i);
    return v;
}

void PutFloat(float f, unsigned char* p)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    PutLe(u, p, 4);
}

float GetFloat(const unsigned char* p)
{
    const uint32_t u = uint32_t(GetLe(p, 4));
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

std::string PathText(const std::filesystem::path& p)
{
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}
} // namespace

PlotHistoryFiles::PlotHistoryFiles(std::string dir) : m_dir(std::move(dir)) {}

PlotHistoryFiles::~PlotHistoryFiles()
{
    flush();
}

std::string PlotHistoryFiles::fileOf(int64_t timeMs) const
{
    int64_t y;
    int m, d;
    CivilFromDays(DayOf(timeMs), y, m, d);
    char name[40];
    std::snprintf(name, sizeof name, "%s%04lld%02d%02d%s", kFilePrefix, static_cast<long long>(y), m, d, kFileSuffix);
    return PathText(LogPath(m_dir) / name);
}

size_t PlotHistoryFiles::load(PlotHistory& history, int64_t sinceMs)
{
    std::error_code ec;
    std::vector<std::pair<int64_t, std::filesystem::path>> days;
    for (std::filesystem::directory_iterator it(LogPath(m_dir), ec), end; !ec && it != end; it.increment(ec)) {
        int64_t day = 0;
        if (DayOfName(PathText(it->path().filename()), day) && day >= DayOf(sinceMs))
            days.emplace_back(day, it->path());
    }
    std::sort(days.begin(), days.end());
    size_t read = 0;
    std::vector<unsigned char> bytes;
    for (const auto& [day, path] : days) {
        std::ifstream f(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        if (bytes.size() < sizeof kFileMagic || std::memcmp(bytes.data(), kFileMagic, sizeof kFileMagic) != 0)
            continue;
        const int64_t t0 = day * kDayMs;
        for (size_t at = sizeof kFileMagic; at + kRecordBytes <= bytes.size(); at += kRecordBytes) {
            const unsigned char* r = bytes.data() + at;
            PlotSample s;
            s.timeMs = int64_t(GetLe(r, 8));
            if (s.timeMs < t0 || s.timeMs >= t0 + kDayMs || s.timeMs < sinceMs)
                continue;
            s.pps = GetFloat(r + 8);
            s.freq = GetFloat(r + 12);
            s.dac = GetFloat(r + 16);
            s.temp = GetFloat(r + 20);
            history.push(s);
            ++read;
        }
    }
    return read;
}

void PlotHistoryFiles::add(const PlotSample& sample)
{
    m_queue.push_back(sample);
    if (m_queue.size() >= kBatch)
        flush();
}

bool PlotHistoryFiles::flush()
{
    if (m_queue.empty())
        return true;
    std::error_code ec;
    std::filesystem::create_directories(LogPath(m_dir), ec);
    bool ok = true;
    std::string out;
    for (size_t i = 0; i < m_queue.size();) {
        // One write per day's file.
        const int64_t day = DayOf(m_queue[i].timeMs);
        const std::string path = fileOf(m_queue[i].timeMs);
        out.clear();
        const auto size = std::filesystem::file_size(LogPath(path), ec);
        if (ec || size == 0)
            out.append(kFileMagic, sizeof kFileMagic);
        else if (size > sizeof kFileMagic && (size - sizeof kFileMagic) % kRecordBytes != 0)
            // A record cut short (the program stopped mid-write): zeros
            // complete it (a time of no day, passed over) so that the new
            // records line up.
            out.append(kRecordBytes - (size - sizeof kFileMagic) % kRecordBytes, '\0');
        for (; i < m_queue.size() && DayOf(m_queue[i].timeMs) == day; ++i) {
            const PlotSample& s = m_queue[i];
            unsigned char r[kRecordBytes];
            PutLe(uint64_t(s.timeMs), r, 8);
            PutFloat(s.pps, r + 8);
            PutFloat(s.freq, r + 12);
            PutFloat(s.dac, r + 16);
            PutFloat(s.temp, r + 20);
            out.append(reinterpret_cast<const char*>(r), kRecordBytes);
        }
        errno = 0;
        std::ofstream f(LogPath(path), std::ios::binary | std::ios::app);
        f.write(out.data(), std::streamsize(out.size()));
        f.close();
        if (!f) {
            m_error = path + ": " + LastFileError();
            ok = false;
        }
    }
    m_queue.clear();
    return ok;
}

bool PrimaryTimingUtcMs(const PrimaryTiming& p, int64_t& ms)
{
    int64_t seconds = 0;
    if (!ReceiverUtcSeconds(p, seconds))
        return false;
    ms = seconds * 1000;
    return true;
}

int64_t PlotSampleClock::primaryTiming(const PrimaryTiming& primary, int64_t wallMs)
{
    int64_t ms;
    if (!PrimaryTimingUtcMs(primary, ms))
        return 0;
    const int64_t step = m_have ? 0 : ms - wallMs;
    m_have = true;
    m_fresh = true;
    m_gpsMs = ms;
    m_wallAtGps = wallMs;
    return step;
}

int64_t PlotSampleClock::now(int64_t wallMs) const
{
    if (!m_have)
        return wallMs;
    const int64_t elapsed = wallMs - m_wallAtGps;
    return m_gpsMs + (elapsed > 0 ? elapsed : 0);
}

int64_t PlotSampleClock::sampleTime(int64_t wallMs)
{
    if (!m_have)
        return wallMs;
    if (m_fresh) {
        m_fresh = false;
        return m_gpsMs;
    }
    const int64_t elapsed = wallMs - m_wallAtGps;
    return m_gpsMs + (elapsed > 0 ? elapsed : 0);
}
