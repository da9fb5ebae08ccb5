// Text forms of received ZELK packets for the offline decoder, the fuzzer
// and the benchmarks: one JSON object per packet per line, a count per
// id/sub-code, or the data log's CSV table (its default columns, one row per
// supplemental timing report).
//
// The writer formats into its own fixed buffer and hands the text to the sink
// in large blocks; nothing is allocated per packet.
#pragma once
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "logging/DataLogFormat.h"
#include "logging/NumberText.h"
#include "zelk/Fields.h"
#include "zelk/PortChannel.h"
#include "zelk/Routes.h"
#include "zelk/reports/ReceiverState.h"

enum class DecodeFormat : uint8_t { Json, Summary, Csv };

class DecodeWriter : private FieldSink {
public:
    // Receives the formatted text in blocks; returns false when it could not
    // take them (the writer then stops producing output and reports failed()).
    // A block stays untouched until the sink is called with the next one, or
    // the writer is gone: a sink may write it out while the next is made.
    using Sink = std::function<bool(const char* text, size_t length)>;

    DecodeWriter(DecodeFormat format, Sink sink);
    DecodeWriter(const DecodeWriter&) = delete;
    DecodeWriter& operator=(const DecodeWriter&) = delete;

    // One received packet: its id and its payload (sub-code included).
    void packet(int id, const uint8_t* payload, int length);
    // The summary's count of one packet, inline for the framer's loop: it
    // reads the payload's first byte only, so a framer that keeps no more
    // (FrameKeep::FirstByte) serves it. A summary writer's packet() is this.
    void countPacket(int id, const uint8_t* payload, int length)
    {
        id &= 0xFF;
        ++m_packets;
        if (HasSubCode(id) && length > 0 && payload)
            ++m_bySub[id & 1][payload[0]];
        else
            ++m_byId[id];
    }
    // Week-rollover correction of 8F-AB (JSON and CSV) against `buildWeek`;
    // 0, the default, leaves the weeks as recorded.
    void setWeekRollover(uint32_t buildWeek)
    {
        m_rolloverWeek = buildWeek;
        m_state.rolloverWeek = buildWeek;
        m_records.blank().rolloverWeek = buildWeek;
    }
    // Ends the output: the summary table is written, everything is flushed.
    void finish();
    // Starts again as a new writer would, keeping the buffers (the fuzz
    // targets write many inputs with one writer).
    void reset();

    // Hands what is buffered to the sink now (live output).
    void flush();

    bool failed() const { return m_failed; }
    uint64_t packets() const { return m_packets; }
    DecodeFormat format() const { return m_format; }

private:
    void json(int id, const uint8_t* payload, int length);
    // The fields of a described record as JSON members.
    void name(std::string_view n);
    void field(std::string_view n, uint64_t v) override;
    void field(std::string_view n, int64_t v) override;
    void field(std::string_view n, float v) override;
    void field(std::string_view n, double v) override;
    void field(std::string_view n, std::string_view text) override;
    void beginArray(std::string_view n) override;
    void endArray() override;
    void beginObject(std::string_view n) override;
    void endObject() override;
    using FieldSink::field;
    void csv(int id, const uint8_t* payload, int length);
    void summary();
    void csvHeader();
    void reserve(size_t n);

    // Appenders into the buffer; the caller has reserved room. Inline: they
    // run a few dozen times per packet.
    void raw(const char* s, size_t n)
    {
        std::memcpy(m_buffer + m_used, s, n);
        m_used += n;
    }
    template <size_t N>
    void lit(const char (&s)[N])
    {
        raw(s, N - 1);
    }
    void put(char c) { m_buffer[m_used++] = c; }
    void uint(uint64_t v) { m_used = size_t(UnsignedText(m_buffer + m_used, v) - m_buffer); }
    void sint(int64_t v) { m_used = size_t(SignedText(m_buffer + m_used, v) - m_buffer); }
    void real(float v);
    void real(double v);
    void hex2(int v)
    {
        static constexpr char kHex[] = "0123456789ABCDEF";
        put(kHex[(v >> 4) & 0xF]);
        put(kHex[v & 0xF]);
    }

    // JSON: the text of each member that a route's description writes, by
    // its place in the description: the key (comma, quoted name, colon)
    // made once, then the last value's text, kept while the value's bits
    // stay the same. Names are string literals, so a place keeps its
    // name's address. Nothing is allocated once each route was seen.
    static constexpr size_t kMaxName = 48;
    static constexpr size_t kMemberRoom = 128;   // 4 + kMaxName + kShortestTextRoom, in 32-byte copies
    static constexpr size_t kMaxMembers = 512;   // places per route that keep their text
    enum class Kind : uint8_t { None, Unsigned, Signed, Float, Double };
    struct alignas(64) Member {
        const char* name = nullptr;
        uint32_t nameSize = 0;
        uint8_t keySize = 0;   // text[0, keySize) is the key, its comma first
        uint8_t size = 0;      // key and value
        Kind kind = Kind::None;   // the last value's
        bool valueKept = false;   // the text holds the last value after the key
        uint64_t bits = 0;
        char text[104];   // key and value (at most 4 + kMaxName + 24), and the 32-byte copies past them
    };
    static_assert(sizeof(Member) == 128, "a member in two cache lines");
    // A kept value's text is copied back in one piece of this size.
    static constexpr size_t kValueCopy = 32;
    static_assert(4 + kMaxName + kValueCopy <= sizeof(Member::text));
    static_assert((4 + kMaxName + 24 + 31) / 32 * 32 + 1 <= sizeof(Member::text));
    // The same for the members every packet starts with.
    struct Header {
        uint32_t key = ~0u;
        uint32_t size = 0;
        char text[48];
    };
    Member* newMember(size_t at, std::string_view n);
    template <Kind K>
    static char* valueText(char* out, uint64_t bits);
    void plainField(std::string_view n, Kind kind, uint64_t bits);
    template <Kind K>
    void cachedField(std::string_view n, uint64_t bits);
    void header(int route, int id, const uint8_t* payload, int length);
    std::vector<std::vector<Member>> m_members;   // by route
    std::vector<Member>* m_routeMembers = nullptr;   // the route being written
    Member* m_memberList = nullptr;                  // its places, as a flat list
    size_t m_memberCount = 0;
    size_t m_place = 0;
    std::vector<Header> m_headers;                // by route, the last one for no route

    DecodeFormat m_format;
    Sink m_sink;
    bool m_failed = false;
    uint64_t m_packets = 0;

    // Summary: counts per id, and per sub-code for the two ids that have one;
    // an 0x8E/0x8F packet without payload counts under its bare id.
    uint64_t m_byId[256] = {};
    uint64_t m_bySub[2][256] = {};

    // CSV: the receiver state that the status reports build up and the data
    // log's default columns.
    // The header waits for the first row, whose unit kind names the bias
    // columns; an input without one gets the header alone at the end.
    // The route table decodes every packet into the state (status reports)
    // or a record of its own, as the monitor's dispatcher does.
    const RouteTable& m_table;
    RouteRecords m_records;
    ReceiverState m_state;
    bool m_first = true;
    uint32_t m_rolloverWeek = 0;
    int m_depth = 0;
    DataLogColumns m_columns;
    std::string m_row;
    std::string m_header;             // the text of the last header written
    DataLogColumns m_headerColumns;   // and its columns
    bool m_headerDone = false;

    static constexpr size_t kBufferSize = 256 * 1024;
    // Longest line any packet can give: a 1024-byte payload as text escapes
    // to at most six characters a byte, with room to spare.
    static constexpr size_t kMaxRecord = 8192;
    size_t m_used = 0;
    // Two blocks, filled in turn: the one handed to the sink stays as it
    // is while the other is filled. Room beyond kBufferSize for the
    // fixed-size copies of a member's text.
    char m_blocks[2][kBufferSize + kMemberRoom];
    char* m_buffer = m_blocks[0];
};

// Frames `count` bytes on `ch` as the monitor does (FeedBytes) and writes
// every packet; the summary's framing keeps each packet's first byte alone.
inline void DecodeBytes(DecodeWriter& writer, PortChannel& ch, const uint8_t* bytes, uint32_t count)
{
    if (writer.format() == DecodeFormat::Summary)
        FeedBytes<FrameKeep::FirstByte>(ch, bytes, count, [&writer](PortChannel& c) {
            writer.countPacket(c.packetId, c.packetBuffer, c.packetLength);
        });
    else
        FeedBytes(ch, bytes, count, [&writer](PortChannel& c) { writer.packet(c.packetId, c.packetBuffer, c.packetLength); });
}
