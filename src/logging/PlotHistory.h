// Rolling history of the receiver's disciplining quantities for the live
// plots: a ring of fixed capacity (allocated once, or reserved once and
// filled as samples come), min/max decimation for drawing, CSV export of a
// time range, and its files on disk (one a UTC day). Plain C++.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "logging/ReceiverTime.h"
#include "zelk/reports/ReceiverState.h"

// One second of receiver state. Times are milliseconds since
// 1970-01-01 00:00:00 UTC, the x values of the plots.
struct PlotSample {
    int64_t timeMs = 0;
    float pps = 0;    // PPS offset, ns
    float freq = 0;   // frequency (clock) offset, ppb
    float dac = 0;    // DAC voltage, V
    float temp = 0;   // temperature, deg C
};

// An event drawn across the plots at its time: what it is by colour class,
// and its text for the view's hint.
struct PlotMarker {
    int64_t timeMs = 0;
    uint8_t colorClass = 0;
    std::string text;
};

enum class PlotQuantity : uint8_t { Pps, Freq, Dac, Temp };
constexpr int kPlotQuantities = 4;

struct PlotPoint {
    double x = 0;   // ms since 1970 UTC
    double y = 0;
};

// Decimated traces of a time range: per quantity the points to draw (time
// ordered) and the extremes of the finite values in the range.
struct PlotTraces {
    std::array<std::vector<PlotPoint>, kPlotQuantities> points;
    std::array<double, kPlotQuantities> minValue{};
    std::array<double, kPlotQuantities> maxValue{};
    std::array<bool, kPlotQuantities> hasValues{};
    size_t samplesInRange = 0;
};

class PlotHistory {
public:
    static constexpr size_t kDefaultCapacity = 86400;   // 24 h at one sample a second
    static constexpr size_t kMarkerCapacity = 2000;

    // A history of weeks: the windows' rings grow to it as samples come.
    static constexpr size_t kWeeksCapacity = 28 * 86400;
    enum class Storage : uint8_t { Upfront, Grown };

    explicit PlotHistory(size_t capacity = kDefaultCapacity, size_t markerCapacity = kMarkerCapacity,
                         Storage storage = Storage::Upfront);

    // Adds a sample; when full, the oldest one is overwritten.
    void push(const PlotSample& sample);
    // Adds a marker; when full, the oldest one goes.
    void addMarker(PlotMarker marker);
    // Forgets the samples and the markers.
    void clear();
    // Moves every sample and marker held by `deltaMs` (those timed by the PC
    // clock put on the receiver's time once it is known).
    void shiftTimes(int64_t deltaMs);
    // The same for the newest `samples` samples and `markers` markers only
    // (those taken since the time base was lost; older ones keep theirs).
    void shiftNewest(size_t samples, size_t markers, int64_t deltaMs);
    size_t markerCount() const { return m_markerSize; }
    // The markers with t0 <= time <= t1, oldest first.
    void markersIn(int64_t t0, int64_t t1, std::vector<const PlotMarker*>& out) const;

    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    // 0 is the oldest sample kept, size()-1 the newest.
    const PlotSample& at(size_t i) const { return m_ring[(m_head + i) % m_ring.size()]; }
    const PlotSample& newest() const { return at(m_size - 1); }

    // Earliest and latest time held. Times need not arrive in order (a log
    // replayed after live data, a receiver that changes its time), so these
    // are searched rather than taken from the ends. False when empty.
    bool timeBounds(int64_t& earliest, int64_t& latest) const;

    // Reduces the samples with t0 <= time <= t1 to at most two points per
    // bucket and quantity (the minimum and the maximum, in time order), the
    // range split into `buckets` equal columns. Non-finite values are not
    // drawn. Reuses the vectors of `out`.
    void decimate(int64_t t0, int64_t t1, int buckets, PlotTraces& out) const;

    // Writes a header and one row per sample with t0 <= time <= t1, oldest
    // first; the number of rows.
    size_t exportCsv(std::ostream& os, int64_t t0, int64_t t1) const;

private:
    struct Bucket {
        std::array<float, kPlotQuantities> lo, hi;
        std::array<int64_t, kPlotQuantities> tLo, tHi;
        std::array<bool, kPlotQuantities> used;
    };
    std::vector<PlotSample> m_ring;   // while it grows: the samples, oldest first
    size_t m_capacity = 1;
    bool m_grown = false;
    size_t m_head = 0;   // index of the oldest sample
    size_t m_size = 0;
    std::vector<PlotMarker> m_markers;
    size_t m_markerHead = 0;
    size_t m_markerSize = 0;
    mutable std::vector<Bucket> m_buckets;
};

// A history's files: one a UTC day in a folder ("plots-YYYYMMDD.qph"), each
// an 8-byte header and 24-byte records (time in ms, int64; PPS offset,
// frequency offset, DAC voltage and temperature, float; little-endian).
// Samples are added as they come and reach the disk in batches; a record
// cut short or timed outside its file's day (a damaged file) is skipped.
class PlotHistoryFiles {
public:
    static constexpr size_t kRecordBytes = 24;
    static constexpr size_t kBatch = 60;   // samples held before a write

    explicit PlotHistoryFiles(std::string dir);
    ~PlotHistoryFiles();
    PlotHistoryFiles(const PlotHistoryFiles&) = delete;
    PlotHistoryFiles& operator=(const PlotHistoryFiles&) = delete;

    // Reads the days from the one of `sinceMs` on into `history`, oldest
    // day first, the samples older than `sinceMs` left out; the count read.
    size_t load(PlotHistory& history, int64_t sinceMs);
    // Queues a sample for its day's file; a full batch is written.
    void add(const PlotSample& sample);
    // Writes what is queued; false (see error()) when a file cannot be written.
    bool flush();
    const std::string& dir() const { return m_dir; }
    const std::string& error() const { return m_error; }
    // The file of the UTC day that holds `timeMs`.
    std::string fileOf(int64_t timeMs) const;

private:
    std::string m_dir;
    std::string m_error;
    std::vector<PlotSample> m_queue;
};

// UTC time of an 8F-AB in ms since 1970 (ReceiverUtcSeconds); false while
// the report carries none.
bool PrimaryTimingUtcMs(const PrimaryTiming& primary, int64_t& ms);

// Times each 8F-AC sample: by the 8F-AB received since the previous sample;
// when none came, by the last good 8F-AB carried forward by the wall clock;
// before any good 8F-AB, by the wall clock itself.
class PlotSampleClock {
public:
    // Takes the time of an 8F-AB. Returns the step from the wall clock to the
    // receiver's time when this is the first good one (the samples timed by
    // the wall clock so far move by it, so one history has one time base),
    // else 0.
    int64_t primaryTiming(const PrimaryTiming& primary, int64_t wallMs);
    int64_t sampleTime(int64_t wallMs);
    // The time a sample taken now would get, without taking one (for the
    // markers of events between samples).
    int64_t now(int64_t wallMs) const;
    void reset() { *this = PlotSampleClock(); }
    // Whether a good 8F-AB has come since the last reset.
    bool hasTime() const { return m_have; }

private:
    bool m_have = false;
    bool m_fresh = false;
    int64_t m_gpsMs = 0;
    int64_t m_wallAtGps = 0;
};
