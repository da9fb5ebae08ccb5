#include "diag/DiagJson.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "diag/DiagPackets.h"

namespace {
// Appends into a fixed buffer and refuses what does not fit, so that a
// field is either whole or absent.
class Out {
public:
    Out(char* buffer, size_t room) : m_b(buffer), m_room(room) {}
    size_t used() const { return m_used; }
    size_t left() const { return m_room - m_used; }

    bool raw(const char* s, size_t n)
    {
        if (n > left())
            return false;
        std::memcpy(m_b + m_used, s, n);
        m_used += n;
        return true;
    }
    bool lit(const char* s) { return raw(s, std::strlen(s)); }
    bool uint(uint64_t v)
    {
        char t[24];
        const auto r = std::to_chars(t, t + sizeof t, v);
        return raw(t, size_t(r.ptr - t));
    }
    bool real(double v)
    {
        if (!std::isfinite(v))
            return lit("null");
        char t[40];
        const auto r = std::to_chars(t, t + sizeof t, v);
        return raw(t, size_t(r.ptr - t));
    }
    bool hex(unsigned v, int digits)
    {
        static const char kHex[] = "0123456789ABCDEF";
        char t[8];
        for (int i = 0; i < digits; ++i)
            t[i] = kHex[(v >> (4 * (digits - 1 - i))) & 15];
        return raw(t, size_t(digits));
    }
    bool field(const char* name, uint64_t v) { return lit(",\"") && lit(name) && lit("\":") && uint(v); }
    bool fieldReal(const char* name, double v) { return lit(",\"") && lit(name) && lit("\":") && real(v); }
    bool fieldHex(const char* name, unsigned v, int digits)
    {
        return lit(",\"") && lit(name) && lit("\":\"") && hex(v, digits) && lit("\"");
    }

private:
    char* m_b;
    size_t m_room;
    size_t m_used = 0;
};

// Room kept for the fields that follow a text and for the caller's "}\n".
constexpr size_t kTail = 24;

// A JSON string of the text, cut at a whole character when the room ends.
void Text(Out& o, const std::string& text)
{
    o.lit(",\"text\":\"");
    bool cut = false;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        char esc[8];
        size_t n = 0;
        if (c == '"' || c == '\\') {
            esc[0] = '\\', esc[1] = char(c), n = 2;
        } else if (c < 0x20 || c >= 0x7F) {
            static const char kHex[] = "0123456789ABCDEF";
            std::memcpy(esc, "\\u00", 4);
            esc[4] = kHex[c >> 4], esc[5] = kHex[c & 15], n = 6;
        } else {
            esc[0] = char(c), n = 1;
        }
        if (o.left() < n + kTail + 1) {
            cut = true;
            break;
        }
        o.raw(esc, n);
    }
    o.lit("\"");
    if (cut)
        o.lit(",\"truncated\":true");
}
} // namespace

size_t AppendDiagReportJson(int id, const PayloadView& p, char* out, size_t room)
{
    bool tooShort = false;
    const DiagRoute* r = DiagRouteFor(id, p, &tooShort);
    if (!r && !tooShort)
        return 0;
    Out o(out, room);
    if (tooShort) {
        // Known class and code, too few bytes for the row.
        if (id == 0x5F)
            o.field("class", p.u8(0));
        o.lit(",\"error\":\"short\"");
        return o.used();
    }
    o.lit(",\"report\":\"");
    o.lit(r->name);
    o.lit("\"");
    if (id == 0x5F) {
        o.field("class", r->level1);
        if (r->level1 == 0x50)
            o.fieldHex("key", r->key, 4);
        else
            o.fieldHex("code", r->key, 2);
    } else {
        o.fieldHex("code", r->key, 2);
    }
    switch (r->kind) {
    case DiagReportKind::MemoryResult: {
        MemoryAccessResult m;
        const DecodeStatus st = DecodeMemoryResult(p, m);
        if (st == DecodeStatus::Length) {
            o.field("access_type", p.u8(2));
            o.lit(",\"error\":\"type\"");
        } else if (st == DecodeStatus::Short) {
            o.field("access_type", p.u8(2));
            o.lit(",\"error\":\"short\"");
        } else {
            o.field("access_type", uint8_t(m.type));
            o.field("address", m.address);
            o.field("data", m.data);
        }
        break;
    }
    case DiagReportKind::PpsDiagnostics: {
        PpsDiagRecord d;
        if (DecodePpsDiagnostics(p, d) != DecodeStatus::Ok) {
            o.lit(",\"error\":\"short\"");
            break;
        }
        o.field("value_a", d.valueA);
        o.field("value_b", d.valueB);
        o.field("value_c", d.valueC);
        o.field("count", d.count);
        o.fieldReal("first_ns", d.first);
        o.fieldReal("second_ns", d.second);
        break;
    }
    case DiagReportKind::ErrorLogEntry: {
        ErrorLogEntry e;
        if (DecodeErrorLogEntry(p, e) != DecodeStatus::Ok) {
            o.lit(",\"error\":\"short\"");
            break;
        }
        o.field("error_code", e.code);
        Text(o, e.text);
        break;
    }
    case DiagReportKind::FpgaAck: {
        FpgaAck a;
        if (DecodeFpgaAck(p, a) != DecodeStatus::Ok) {
            o.lit(",\"error\":\"short\"");
            break;
        }
        o.field("status", a.status);
        break;
    }
    default:
        break;
    }
    return o.used();
}
