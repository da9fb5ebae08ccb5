// Where stability series come from: time-stamped samples put on a regular
// grid (gaps become missing samples), a column of numbers in a text or CSV
// file, and the PPS or frequency offset of every 8F-AC in a packet log.
// Plain C++.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "stability/Deviations.h"
#include "zelk/reports/ReceiverState.h"

struct PortChannel;

// Puts samples that arrive with a time stamp on a grid of `stepMs`.
class RegularSampler {
public:
    explicit RegularSampler(int64_t stepMs) : m_step(stepMs > 0 ? stepMs : 1) {}
    // The missing samples before a sample at `timeMs`: the grid steps skipped
    // since the previous one (a step counts when it is more than half over).
    // A time that does not move on by at least half a step (repeated, or
    // going back) breaks the series: one missing sample.
    int64_t missingBefore(int64_t timeMs);
    void reset() { m_have = false; }

private:
    int64_t m_step;
    int64_t m_last = 0;
    bool m_have = false;
};

// Which numbers of a text file form the series: the 1-based column, or the
// column whose header cell is `field`.
struct TextColumn {
    int column = 1;
    std::string field;
};

struct TextSeries {
    std::vector<double> values;    // NaN where a row has no number
    int64_t rows = 0;              // data rows read
    std::string error;             // set when the input cannot give a series
};

// Reads one sample per row. Cells are split at commas, semicolons, tabs or
// blanks; a cell may be quoted. Lines starting with '#' and empty lines are
// skipped. A first row whose chosen cell is not a number is the header; in a
// later row an empty, non-numeric or non-finite cell (or a missing column) is
// a missing sample. Numbers are read in the C locale and multiplied by
// `scale`.
TextSeries ReadTextSeries(std::istream& in, const TextColumn& column, double scale);

// The same reader fed in blocks of any size (a file streamed): each row is
// cut and its number read in place, without a copy of the row.
class TextSeriesReader {
public:
    TextSeriesReader(const TextColumn& column, double scale);
    void feed(const char* bytes, size_t count);
    // The series, after the last block (a last row without a line end counts).
    TextSeries finish();

private:
    void row(std::string_view line);

    TextColumn m_column;
    double m_scale;
    int m_index;
    bool m_first = true;
    bool m_stopped = false;
    std::string m_partial;         // a row cut by the end of a block
    TextSeries m_out;
};

enum class LogQuantity : uint8_t { PpsOffset, FrequencyOffset };

// Collects a series from a ZELK packet log fed in blocks of any size: the PPS
// offset (ns, given in s) or the frequency offset (ppb, given as a fraction)
// of each 8F-AC. Each 8F-AC is timed by the 8F-AB (week and time of week)
// received since the previous one, or one step after the previous 8F-AC when
// none came; skipped seconds become a gap of missing samples, held as its
// length. An 8F-AB whose time of week lies outside a week, whose week is 0 or
// whose timing flags say the time is not set gives no time (it is counted in
// `refusedTimes`). A time that jumps ahead by more than a day (two logs end
// to end, a corrupt report) or goes back starts a new segment: one missing
// sample between them, not the seconds between. The reports are decoded by
// the route table's entries.
class PacketLogSeries {
public:
    PacketLogSeries(LogQuantity quantity, int64_t stepMs);
    ~PacketLogSeries();
    void feed(const uint8_t* bytes, size_t count);
    // Starts again as a new series of `quantity` would (same step), keeping
    // the framer and the decoders' subscriptions.
    void reset(LogQuantity quantity);

    std::vector<double> values;
    std::vector<SeriesGap> gaps;   // runs of missing samples, as in StabilitySeries
    int64_t reports = 0;           // 8F-AC decoded
    int64_t refusedTimes = 0;      // 8F-AB whose time was refused
    int64_t segments = 0;          // 1 + the jumps that started a new one

    // A jump of the time beyond this starts a new segment.
    static constexpr int64_t kSegmentJumpMs = 86400 * 1000LL;

private:
    void packet(PortChannel& c);
    void primaryTiming(const PrimaryTiming& p);
    void supplementalTiming(const SupplementalTiming& s);

    struct Channel;
    std::unique_ptr<Channel> m_channel;
    LogQuantity m_quantity;
    RegularSampler m_sampler;
    int64_t m_stepMs;
    int64_t m_timeMs = 0;          // of the latest 8F-AB, or the previous 8F-AC
    bool m_haveTime = false;
    bool m_freshTime = false;
    int64_t m_lastMs = 0;          // time of the latest timed 8F-AC
    bool m_haveLast = false;
};

// Whether a file that starts with these bytes is a packet log rather than
// text: it holds a DLE or another control byte that text does not.
bool LooksLikePacketLog(const uint8_t* bytes, size_t count);

// The one-value-per-line text other stability tools read: each value with
// 10 significant digits in the C locale, "nan" for a missing one. Returns
// the lines written.
size_t WriteValuesPerLine(std::ostream& out, const std::vector<double>& values);
