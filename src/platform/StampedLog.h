// The time-stamped packet log (".zlt"), beside the plain one (".zlk", the
// bytes as read and nothing else): the same bytes, each read kept as a
// record with the machine time it was read at, so that a replay can follow
// the timing it was recorded with.
//
// File: a 16-byte header, then records, to the end of the file. All numbers
// little-endian.
//   header  8 bytes  magic "ZLKT\r\n\x1A\n"
//           2 bytes  version (1)
//           2 bytes  header length (16; a reader skips what it does not know)
//           4 bytes  0 (reserved)
//   record  8 bytes  machine time of the read, ns since 1970-01-01 00:00 UTC (signed)
//           4 bytes  count of bytes that follow (1 ... kStampedLogMaxRecord)
//           4 bytes  CRC-32 (as zlib's) of the 12 bytes before it
//           count bytes, as read
// A record whose check or count is wrong, or that the file ends inside, is
// damage: a reader gives every byte before it and says where it is.
//
// LogReader reads either kind, told apart by the magic, from any source of
// bytes (a file stream, standard input): the replay's transport and
// zelk-decode read through it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

inline constexpr char kStampedLogMagic[8] = {'Z', 'L', 'K', 'T', '\r', '\n', '\x1A', '\n'};
inline constexpr uint16_t kStampedLogVersion = 1;
inline constexpr size_t kStampedLogHeaderSize = 16;
inline constexpr size_t kStampedRecordHeaderSize = 16;
inline constexpr uint32_t kStampedLogMaxRecord = 1u << 20;
// The extension of the time-stamped kind, without the dot.
inline constexpr const char* kStampedLogExtension = "zlt";

// CRC-32 (reflected, polynomial 0xEDB88320), as zlib computes it.
uint32_t Crc32(const uint8_t* bytes, size_t n, uint32_t crc = 0);

// The file's header.
std::string StampedLogHeader();
// A record's header for `count` bytes read at `unixNs`.
void StampedRecordHeader(int64_t unixNs, uint32_t count, uint8_t out[kStampedRecordHeaderSize]);

enum class LogKind : uint8_t { Plain, Stamped };

class LogReader {
public:
    // Fills `buffer` with up to `max` bytes; fewer means the input ended (or
    // failed: the source says so itself).
    using Source = std::function<size_t(uint8_t* buffer, size_t max)>;
    explicit LogReader(Source source);
    // A reader that takes the input as `kind` without looking (a plain log
    // read on from the middle).
    LogReader(Source source, LogKind kind);

    // Reads up to `max` bytes of the recorded stream (a time-stamped log's
    // record headers are not part of it). With `oneRecord`, a read of a
    // time-stamped log stops at the end of its record, so that all it gave
    // was read at one machine time. 0 at the end or at damage.
    size_t read(uint8_t* out, size_t max, bool oneRecord = false);

    // Known after the first read (or peek): a plain log until then.
    LogKind kind() const { return m_kind; }
    // Every byte was given, or damage stopped the reading (error()).
    bool atEnd() const { return m_atEnd; }
    // Where and what the damage is; empty while there is none.
    const std::string& error() const { return m_error; }
    // The machine time (ns since 1970) of the record the last read came
    // from; 0 for a plain log.
    int64_t timeNs() const { return m_timeNs; }
    // The machine time of the bytes the next read gives (it reads the next
    // record's header when needed); -1 at the end, for a plain log or at damage.
    int64_t nextTimeNs();
    // Bytes of the file taken so far, headers included.
    uint64_t fileOffset() const { return m_offset; }
    // Goes on at the record that holds file offset `offset` (read from here
    // to there, the records before it skipped whole); false when the input
    // ends or is damaged before. A plain log skips to the offset itself.
    bool skipTo(uint64_t offset);

private:
    bool detect();
    bool nextRecord();
    size_t fill(uint8_t* out, size_t n);
    void damage(const std::string& what);

    Source m_source;
    LogKind m_kind = LogKind::Plain;
    bool m_detected = false;
    bool m_atEnd = false;
    std::string m_error;
    // Bytes read while telling the kinds apart, given first to a plain log.
    std::vector<uint8_t> m_head;
    size_t m_headAt = 0;
    uint64_t m_offset = 0;
    uint32_t m_left = 0;   // bytes of the current record not given yet
    int64_t m_timeNs = 0;
    int64_t m_nextNs = 0;  // of the record whose header was read
    bool m_inRecord = false;
};
