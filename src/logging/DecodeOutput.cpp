#include "logging/DecodeOutput.h"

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
    if (m_used > 0 && !m_failed && m_sink)
        m_failed = !m_sink(m_buffer, m_used);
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
    m_used = size_t(std::to_chars(m_buffer + m_used, m_buffer + kBufferSize, v).ptr - m_buffer);
}

void DecodeWriter::real(double v)
{
    if (!std::isfinite(v)) {
        if (m_format == DecodeFormat::Json)
            lit("null");
        return;
    }
    m_used = size_t(std::to_chars(m_buffer + m_used, m_buffer + kBufferSize, v).ptr - m_buffer);
}

// -------------------------------------------------------------------- JSON

void DecodeWriter::json(int id, const uint8_t* payload, int length)
{
    const PayloadView p{payload, length};
    lit("{\"id\":\"");
    hex2(id);
    lit("\",\"sub\":");
    if (HasSubCode(id) && length > 0) {
        put('"');
        hex2(payload[0]);
        put('"');
    } else {
        lit("null");
    }
    lit(",\"len\":");
    sint(length);

    // Every route with described fields shows them; the others show the header alone.
    const int route = m_table.find(id, p);
    if (route >= 0 && m_table[route].fields) {
        const RouteEntry& e = m_table[route];
        const void* record = nullptr;
        const DecodeStatus st = m_records.decode(route, p, m_state, &record);
        if (st == DecodeStatus::Ok || (st == DecodeStatus::Short && e.partial)) {
            m_first = true;
            e.fields(record, *this);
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

void DecodeWriter::field(std::string_view n, uint64_t v) { name(n); uint(v); }
void DecodeWriter::field(std::string_view n, int64_t v) { name(n); sint(v); }
void DecodeWriter::field(std::string_view n, float v) { name(n); real(v); }
void DecodeWriter::field(std::string_view n, double v) { name(n); real(v); }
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
// decoders do; every valid 8F-AC is a row, the data log's default pacing.
void DecodeWriter::csv(int id, const uint8_t* payload, int length)
{
    const PayloadView p{payload, length};
    const int route = m_table.find(id, p);
    if (route < 0 || !m_table[route].stateSlot)
        return;
    const void* record = nullptr;
    const DecodeStatus st = m_records.decode(route, p, m_state, &record);
    if (m_table[route].step != RouteStep::SupplementalTiming || st != DecodeStatus::Ok)
        return;
    ReceiverState& state = m_state;
    if (!m_headerDone) {
        SettleDataLogCaptions(m_columns, state);
        csvHeader();
    }
    m_row.clear();
    AppendDataLogRow(m_row, m_columns, state);
    reserve(m_row.size());
    raw(m_row.data(), m_row.size());
}

void DecodeWriter::csvHeader()
{
    const std::string header = DataLogHeader(m_columns);
    reserve(header.size());
    raw(header.data(), header.size());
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
