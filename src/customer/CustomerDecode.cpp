#include "customer/CustomerDecode.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "customer/VandrelMessages.h"
#include "customer/VandrelUploadMessages.h"
#include "platform/Text.h"
#include "zelk/Codec.h"

namespace {
void Key(std::string& s, const char* key)
{
    s += ",\"";
    s += key;
    s += "\":";
}

const char kHexUpper[] = "0123456789ABCDEF";

void Int(std::string& s, const char* key, int64_t v)
{
    Key(s, key);
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, r.ptr);
}

// "%04X" in quotes.
void QuotedHex4(std::string& s, uint16_t v)
{
    const char text[] = {'"', kHexUpper[v >> 12], kHexUpper[(v >> 8) & 0xF], kHexUpper[(v >> 4) & 0xF],
                         kHexUpper[v & 0xF], '"'};
    s.append(text, sizeof text);
}

void Hex4(std::string& s, const char* key, uint16_t v)
{
    Key(s, key);
    QuotedHex4(s, v);
}

void Real(std::string& s, const char* key, double v)
{
    Key(s, key);
    if (!std::isfinite(v)) {
        s += "null";
        return;
    }
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, r.ptr);
}

// A JSON string: quotes, backslashes and bytes outside printable ASCII escaped.
void Str(std::string& s, const char* key, const std::string& text)
{
    Key(s, key);
    s += '"';
    for (const char ch : text) {
        const uint8_t c = uint8_t(ch);
        if (c == '"' || c == '\\') {
            s += '\\';
            s += char(c);
        } else if (c < 0x20 || c >= 0x7F) {
            static const char kHexLower[] = "0123456789abcdef";
            const char escape[] = {'\\', 'u', '0', '0', kHexLower[c >> 4], kHexLower[c & 0xF]};
            s.append(escape, sizeof escape);
        } else {
            s += char(c);
        }
    }
    s += '"';
}

void Tod(std::string& s, const TodReport& t)
{
    Int(s, "week", t.week);
    Int(s, "tow", t.timeOfWeek);
    Int(s, "utc_offset", t.utcOffset);
    Int(s, "status", t.status);
    Int(s, "error_bits", t.error);   // "error" is kept for frames the monitor drops
}

void Degrees(std::string& s, int32_t lat, int32_t lon, int16_t alt)
{
    Real(s, "lat_deg", lat / kVandrelAngleUnitsPerDegree);
    Real(s, "lon_deg", lon / kVandrelAngleUnitsPerDegree);
    Int(s, "alt_m", alt);
}

// {"prn":n,"label":value,...} of one table row.
template <size_t N>
void Fields(std::string& s, const uint32_t (&raw)[N], std::span<const AidingField> fields)
{
    for (size_t i = 0; i < fields.size() && i < N; ++i)
        Int(s, fields[i].label, FieldValue(raw[i], fields[i]));
}

template <typename Record>
void Records(std::string& s, const char* key, const std::vector<Record>& records, std::span<const AidingField> fields)
{
    Key(s, key);
    s += '[';
    for (size_t i = 0; i < records.size(); ++i) {
        if (i)
            s += ',';
        s += "{\"prn\":";
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, int64_t(records[i].prn));
        s.append(buf, r.ptr);
        Fields(s, records[i].entry.raw, fields);
        s += '}';
    }
    s += ']';
}

void MessageFields(std::string& s, const VandrelHeader& h)
{
    switch (h.id) {
    case vandrel::HardwareReply:
    case vandrel::FirmwareReply:
    case vandrel::VendorReply: {
        VandrelInfoReply r;
        DecodeInfoReply(h.message, r);
        const bool hw = h.id == vandrel::HardwareReply;
        Int(s, "error_flag", r.errorFlag);
        Str(s, "version", hw ? HardwareVersionText(r) : FirmwareVersionText(r));
        Str(s, "text", hw ? r.text : FirmwareDescriptionText(r));
        break;
    }
    case vandrel::StatusReply: {
        VandrelStatusReply r;
        if (DecodeStatusReply(h.message, r) != DecodeStatus::Ok) {
            s += ",\"error\":\"length\"";
            break;
        }
        Int(s, "sequence", r.sequence);
        if (r.tod.crcGood)
            Tod(s, r.tod);
        else
            s += ",\"tod_error\":\"crc\"";
        Degrees(s, r.latitude, r.longitude, r.altitude);
        Str(s, "satellites", SatelliteListText(r));
        break;
    }
    case vandrel::PositionReply: {
        VandrelPositionReply r;
        if (DecodePositionReply(h.message, r) != DecodeStatus::Ok) {
            s += ",\"error\":\"length\"";
            break;
        }
        Int(s, "fixed", r.fixedFlag);
        Degrees(s, r.latitude, r.longitude, r.altitude);
        break;
    }
    case vandrel::IonUtcAiding: {
        IonUtcRecord r;
        if (DecodeIonUtcAiding(h.message, r) != DecodeStatus::Ok) {
            s += ",\"error\":\"length\"";
            break;
        }
        std::string row;
        Fields(row, r.raw, IonUtcFields());
        Key(s, "ion_utc");
        s += "{" + row.substr(1) + "}";
        break;
    }
    case vandrel::AlmanacAiding:
    case vandrel::EphemerisAiding: {
        const bool alm = h.id == vandrel::AlmanacAiding;
        std::vector<AidingAlmanacRecord> a;
        std::vector<AidingEphemerisRecord> e;
        const DecodeStatus st = alm ? DecodeAlmanacAiding(h.message, a) : DecodeEphemerisAiding(h.message, e);
        if (st != DecodeStatus::Ok)
            s += ",\"error\":\"length\"";
        else if (alm)
            Records(s, "almanac", a, AlmanacFields());
        else
            Records(s, "ephemeris", e, EphemerisFields());
        break;
    }
    default:
        break;
    }
}
} // namespace

CustomerDecodeWriter::CustomerDecodeWriter(Sink sink) : m_sink(std::move(sink)) { m_parser.setSink(this); }

void CustomerDecodeWriter::feed(const uint8_t* bytes, size_t count)
{
    if (!m_failed)
        m_parser.feed(bytes, count);
}

void CustomerDecodeWriter::reset()
{
    m_parser.reset();
    m_failed = false;
    m_frames = 0;
}

void CustomerDecodeWriter::emitLine(std::string& line)
{
    ++m_frames;
    line += "}\n";
    if (!m_failed && !m_sink(line.data(), line.size()))
        m_failed = true;
}

void CustomerDecodeWriter::vandrelFrame(const uint8_t* frame, int length)
{
    VandrelHeader h;
    if (DecodeVandrelHeader(PayloadView{frame, length}, h) != DecodeStatus::Ok)
        return;
    std::string& s = m_line;
    s.assign("{\"frame\":\"general\",\"id\":");
    QuotedHex4(s, uint16_t(h.id));
    const VandrelCatalogueEntry* entry = FindVandrelMessage(h.id);
    if (entry)
        Str(s, "name", entry->name);
    else
        s += ",\"name\":null";
    Hex4(s, "dst", h.destination);
    Hex4(s, "src", h.source);
    Int(s, "var1", h.var1);
    Int(s, "var2", h.var2);
    Int(s, "var3", h.var3);
    Int(s, "len", h.length);
    if (h.id == vandrel::TimeOfDay) {
        TodReport t;
        if (h.length != kVandrelFrameHeader + kTodLength)
            s += ",\"error\":\"length\"";
        else if (DecodeTod(h.message, t) == DecodeStatus::Ok && t.crcGood)
            Tod(s, t);
        else
            s += ",\"error\":\"crc\"";
    } else if (!entry || !entry->out) {
        MessageFields(s, h);
    }
    emitLine(s);
}

void CustomerDecodeWriter::vandrelTod(const uint8_t* tod)
{
    TodReport t;
    DecodeTod(PayloadView{tod, kTodLength}, t);
    std::string& s = m_line;
    s.assign("{\"frame\":\"bare\",\"id\":\"AACC\"");
    Tod(s, t);
    emitLine(s);
}

void CustomerDecodeWriter::vandrelDropped(VandrelDrop why, const uint8_t* bytes, int count)
{
    const bool bare = count >= 2 && bytes[1] == kVandrelTod;
    std::string& s = m_line;
    s.assign(bare ? "{\"frame\":\"bare\"" : "{\"frame\":\"general\"");
    if (!bare && count >= 4)
        Int(s, "len", GetU16(bytes + 2));
    static const char* const kWhy[] = {"length", "crc", "trailer"};
    s += ",\"error\":\"";
    s += kWhy[size_t(why)];
    s += '"';
    emitLine(s);
}
