#include "logging/DecodeOutput.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "zelk/RouteTable.h"

DecodeWriter::DecodeWriter(DecodeFormat format, Sink sink)
    : m_format(format), m_sink(std::move(sink)), m_table(RouteTable::core()), m_records(m_table, format == DecodeFormat::Csv)
{
    if (m_format == DecodeFormat::Csv)
        m_row.reserve(kMaxRecord);
    if (m_format == DecodeFormat::Json) {
        m_members.resize(size_t(m_table.size()));
        m_headers.resize(size_t(m_table.size()) + 1);
    }
}

void DecodeWriter::packet(int id, const uint8_t* payload, int length)
{
    id &= 0xFF;
    if (length < 0 || !payload)
        length = 0;
    if (m_format == DecodeFormat::Summary) {
        countPacket(id, payload, length);
        return;
    }
    ++m_packets;
    reserve(kMaxRecord);
    if (m_format == DecodeFormat::Json)
        json(id, payload, length);
    else
        csv(id, payload, length);
}

void DecodeWriter::finish()
{
    if (m_format == DecodeFormat::Summary)
        summary();
    if (m_format == DecodeFormat::Csv && !m_headerDone)
        csvHeader();
    flush();
}

void DecodeWriter::reset()
{
    m_used = 0;
    m_failed = false;
    m_packets = 0;
    std::memset(m_byId, 0, sizeof m_byId);
    std::memset(m_bySub, 0, sizeof m_bySub);
    m_state = ReceiverState{};
    m_state.rolloverWeek = m_rolloverWeek;
    m_columns = DataLogColumns{};   // the captions settle again on the first row
    m_headerDone = false;
    m_first = true;
    m_depth = 0;
}

// ------------------------------------------------------------------ buffer

void DecodeWriter::reserve(size_t n)
{
    if (kBufferSize - m_used < n)
        flush();
}

void DecodeWriter::flush()
{
    if (m_used > 0 && !m_failed && m_sink) {
        m_failed = !m_sink(m_buffer, m_used);
        m_buffer = m_buffer == m_blocks[0] ? m_blocks[1] : m_blocks[0];
    }
    m_used = 0;
}

// Shortest text that reads back to the same value; NaN and infinity have no
// JSON form and print as null.
void DecodeWriter::real(float v)
{
    if (!std::isfinite(v)) {
        if (m_format == DecodeFormat::Json)
            lit("null");
        return;
    }
    m_used = size_t(ShortestText(m_buffer + m_used, v) - m_buffer);
}

void DecodeWriter::real(double v)
{
    if (!std::isfinite(v)) {
        if (m_format == DecodeFormat::Json)
            lit("null");
        return;
    }
    m_used = size_t(ShortestText(m_buffer + m_used, v) - m_buffer);
}

// -------------------------------------------------------------------- JSON

// {"id":"8F","sub":"AB","len":17 — made again only when the id, sub-code
// or length differs from the route's last packet.
void DecodeWriter::header(int route, int id, const uint8_t* payload, int length)
{
    Header& h = m_headers[route >= 0 ? size_t(route) : m_headers.size() - 1];
    const bool sub = HasSubCode(id) && length > 0;
    const uint32_t key = uint32_t(id) | uint32_t(sub ? payload[0] : 0) << 8 | uint32_t(sub) << 16 |
                         uint32_t(length) << 17;
    if (h.key != key) {
        const size_t at = m_used;
        lit("{\"id\":\"");
        hex2(id);
        lit("\",\"sub\":");
        if (sub) {
            put('"');
            hex2(payload[0]);
            put('"');
        } else {
            lit("null");
        }
        lit(",\"len\":");
        sint(length);
        h.key = key;
        h.size = uint32_t(m_used - at);
        std::memcpy(h.text, m_buffer + at, h.size);
        return;
    }
    std::memcpy(m_buffer + m_used, h.text, sizeof h.text);
    m_used += h.size;
}

void DecodeWriter::json(int id, const uint8_t* payload, int length)
{
    const PayloadView p{payload, length};
    const int route = m_table.find(id, p);
    header(route, id, payload, length);

    // Every route with described fields shows them; the others show the header alone.
    if (route >= 0 && m_table[route].fields) {
        const RouteEntry& e = m_table[route];
        const void* record = nullptr;
        const DecodeStatus st = m_records.decode(route, p, m_state, &record);
        if (st == DecodeStatus::Ok || (st == DecodeStatus::Short && e.partial)) {
            m_first = true;
            m_routeMembers = &m_members[size_t(route)];
            m_memberList = m_routeMembers->data();
            m_memberCount = m_routeMembers->size();
            m_place = 0;
            e.fields(record, *this);
            m_routeMembers = nullptr;
            m_memberList = nullptr;
            m_memberCount = 0;
            if (st != DecodeStatus::Ok)
                lit(",\"error\":\"short\"");
        } else if (st == DecodeStatus::Short) {
            lit(",\"error\":\"short\"");
        } else {
            lit(",\"error\":\"length\"");
        }
    }
    lit("}\n");
}

// JSON of the described fields; `m_first` says whether a comma is due.
void DecodeWriter::name(std::string_view n)
{
    char* out = m_buffer + m_used;
    if (!m_first || m_depth == 0)
        *out++ = ',';
    m_first = false;
    if (!n.empty()) {
        *out++ = '"';
        std::memcpy(out, n.data(), n.size());
        out += n.size();
        *out++ = '"';
        *out++ = ':';
    }
    m_used = size_t(out - m_buffer);
}

// The member at place `at` of the route's description made for `n` (it
// held another name, or none yet); null when it keeps no text (a long
// name, past kMaxMembers).
DecodeWriter::Member* DecodeWriter::newMember(size_t at, std::string_view n)
{
    if (!m_routeMembers)
        return nullptr;
    std::vector<Member>& list = *m_routeMembers;
    if (at == list.size() && at < kMaxMembers) {
        list.emplace_back();
        m_memberList = list.data();
        m_memberCount = list.size();
    }
    if (at >= list.size() || n.size() > kMaxName)
        return nullptr;
    Member& m = list[at];
    m.name = n.data();
    m.nameSize = uint32_t(n.size());
    m.kind = Kind::None;
    m.valueKept = false;
    char* out = m.text;
    *out++ = ',';
    if (!n.empty()) {
        *out++ = '"';
        std::memcpy(out, n.data(), n.size());
        out += n.size();
        *out++ = '"';
        *out++ = ':';
    }
    m.keySize = uint8_t(out - m.text);
    return &m;
}

// The JSON text of a number member's value at `out`; returns its end.
template <DecodeWriter::Kind K>
inline char* DecodeWriter::valueText(char* out, uint64_t bits)
{
    if constexpr (K == Kind::Unsigned) {
        return UnsignedText(out, bits);
    } else if constexpr (K == Kind::Signed) {
        return SignedText(out, int64_t(bits));
    } else if constexpr (K == Kind::Float) {
        const float v = std::bit_cast<float>(uint32_t(bits));
        return std::isfinite(v) ? ShortestText(out, v) : static_cast<char*>(std::memcpy(out, "null", 4)) + 4;
    } else {
        const double v = std::bit_cast<double>(bits);
        return std::isfinite(v) ? ShortestText(out, v) : static_cast<char*>(std::memcpy(out, "null", 4)) + 4;
    }
}

// A number member written as it would be without the member texts.
void DecodeWriter::plainField(std::string_view n, Kind kind, uint64_t bits)
{
    name(n);
    switch (kind) {
    case Kind::Unsigned: uint(bits); break;
    case Kind::Signed: sint(int64_t(bits)); break;
    case Kind::Float: real(std::bit_cast<float>(uint32_t(bits))); break;
    case Kind::Double: real(std::bit_cast<double>(bits)); break;
    case Kind::None: break;
    }
}

// A number member: its ready text when the place holds this name and the
// value is the one the text was made for; else the text is made now.
template <DecodeWriter::Kind K>
inline void DecodeWriter::cachedField(std::string_view n, uint64_t bits)
{
    const size_t at = m_place++;
    Member* m = at < m_memberCount && m_memberList[at].name == n.data() && m_memberList[at].nameSize == n.size()
                    ? &m_memberList[at]
                    : newMember(at, n);
    if (!m) {
        plainField(n, K, bits);
        return;
    }
    const size_t skip = !m_first || m_depth == 0 ? 0 : 1;   // the comma only when due
    m_first = false;
    // Copies of 32 bytes (the buffer and the text have the room).
    const char* from = m->text + skip;
    char* to = m_buffer + m_used;
    const bool same = m->kind == K && m->bits == bits;
    if (same && m->valueKept) {
        const size_t size = m->size - skip;
        std::memcpy(to, from, 32);   // most members fit one piece
        for (size_t done = 32; done < size; done += 32)
            std::memcpy(to + done, from + done, 32);
        m_used += size;
        return;
    }
    // The key, then the value formatted in place. A value is kept only
    // when it comes a second time in a row: one that changes with every
    // report is not copied back for nothing.
    const size_t keySize = m->keySize - skip;
    std::memcpy(to, from, 32);
    for (size_t done = 32; done < keySize; done += 32)
        std::memcpy(to + done, from + done, 32);
    char* const value = to + keySize;
    char* const end = valueText<K>(value, bits);
    if (same) {
        // One fixed-size copy: a value's text is at most 24 long, and the
        // member's text and the buffer have the room.
        std::memcpy(m->text + m->keySize, value, kValueCopy);
        m->size = uint8_t(m->keySize + size_t(end - value));
        m->valueKept = true;
    } else {
        m->kind = K;
        m->bits = bits;
        m->valueKept = false;
    }
    m_used = size_t(end - m_buffer);
}

void DecodeWriter::field(std::string_view n, uint64_t v) { cachedField<Kind::Unsigned>(n, v); }
void DecodeWriter::field(std::string_view n, int64_t v) { cachedField<Kind::Signed>(n, uint64_t(v)); }
void DecodeWriter::field(std::string_view n, float v) { cachedField<Kind::Float>(n, std::bit_cast<uint32_t>(v)); }
void DecodeWriter::field(std::string_view n, double v) { cachedField<Kind::Double>(n, std::bit_cast<uint64_t>(v)); }
void DecodeWriter::field(std::string_view n, std::string_view text)
{
    name(n);
    put('"');
    for (char c : text) {
        if (c == '"' || c == '\\') {
            put('\\');
            put(c);
        } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
            lit("\\u00");
            hex2(c);
        } else {
            put(c);
        }
    }
    put('"');
}
void DecodeWriter::beginArray(std::string_view n) { name(n); put('['); ++m_depth; m_first = true; }
void DecodeWriter::endArray() { put(']'); --m_depth; m_first = false; }
void DecodeWriter::beginObject(std::string_view n) { name(n); put('{'); ++m_depth; m_first = true; }
void DecodeWriter::endObject() { put('}'); --m_depth; m_first = false; }

// --------------------------------------------------------------------- CSV

// The status reports update the state exactly as the dispatcher's built-in
// decoders do; every 8F-AC that closes a row of the live data log (its
// default pacing) is a row here.
void DecodeWriter::csv(int id, const uint8_t* payload, int length)
{
    const PayloadView p{payload, length};
    const int route = m_table.find(id, p);
    if (route < 0 || !m_table[route].stateSlot)
        return;
    const void* record = nullptr;
    const DecodeStatus st = m_records.decode(route, p, m_state, &record);
    if (!ClosesDataLogRow(m_table[route], st))
        return;
    ReceiverState& state = m_state;
    if (!m_headerDone) {
        SettleDataLogCaptions(m_columns, state);
        csvHeader();
    }
    // Straight into the block; a row too long for the room left is made
    // apart and copied.
    if (char* end = WriteDataLogRow(m_buffer + m_used, kBufferSize - m_used, m_columns, state)) {
        m_used = size_t(end - m_buffer);
        return;
    }
    m_row.clear();
    AppendDataLogRow(m_row, m_columns, state);
    reserve(m_row.size());
    raw(m_row.data(), m_row.size());
}

// The header's text is made again only when its columns differ from the
// last one's (a writer reset for each input writes the same header).
void DecodeWriter::csvHeader()
{
    if (m_header.empty() || !(m_headerColumns == m_columns)) {
        m_header = DataLogHeader(m_columns);
        m_headerColumns = m_columns;
    }
    reserve(m_header.size());
    raw(m_header.data(), m_header.size());
    m_headerDone = true;
}

// ----------------------------------------------------------------- summary

// One line per id, or per id and sub-code for 0x8E/0x8F, in ascending
// order: "47 12", "8F-AB 107"; then "total N".
void DecodeWriter::summary()
{
    auto line = [this](int id, int sub, uint64_t count) {
        reserve(64);
        hex2(id);
        if (sub >= 0) {
            put('-');
            hex2(sub);
        }
        put(' ');
        uint(count);
        put('\n');
    };
    for (int id = 0; id < 256; ++id) {
        if (m_byId[id])
            line(id, -1, m_byId[id]);
        if (HasSubCode(id))
            for (int sub = 0; sub < 256; ++sub)
                if (m_bySub[id & 1][sub])
                    line(id, sub, m_bySub[id & 1][sub]);
    }
    reserve(64);
    lit("total ");
    uint(m_packets);
    put('\n');
}
