#include "zelk/reports/DiagPackets.h"

#include "platform/Text.h"

namespace {
using K = DiagReportKind;

// Class 1 and 8F-AF rows need the class and the code (2 bytes); the
// decoders' rows need what their fields need.
const DiagRoute kRoutes[] = {
    {0x5F, 0x01, 0x02, 7, K::MemoryResult, "memory/IO result"},
    {0x5F, 0x01, 0x03, 2, K::FirmwareVersions, "firmware versions"},
    {0x5F, 0x01, 0x09, kPpsDiagnosticsLength, K::PpsDiagnostics, "PPS diagnostics"},
    {0x5F, 0x01, 0x0B, 6, K::ErrorLogEntry, "error log entry"},
    {0x5F, 0x01, 0x12, 2, K::SerialEcho, "serial echo result"},
    {0x5F, 0x01, 0x19, 2, K::RfRegisters, "RF register data"},
    {0x5F, 0x01, 0x1B, 2, K::BitDensity, "bit density"},
    {0x5F, 0x01, 0x1D, 2, K::RfSpectrum, "RF spectrum data"},
    {0x5F, 0x01, 0xFE, 2, K::DiagnosticText, "diagnostic message"},
    {0x5F, 0x01, 0xFF, 3, K::SatellitePosition, "satellite position"},
    {0x5F, 0x50, 0xF50F, 3, K::ProductConfig, "product configuration"},
    {0x8F, 0xAF, 0x02, 2, K::DiagStatus, "diagnostic status"},
    {0x8F, 0xAF, 0x64, 3, K::FpgaAck, "FPGA acknowledgement"},
    {0x8F, 0xAF, 0x67, 2, K::KalmanState, "Kalman filter state"},
    {0x8F, 0xAF, 0x6C, 2, K::ForceTracking, "force-tracking status"},
};
constexpr int kRouteCount = int(sizeof kRoutes / sizeof kRoutes[0]);
} // namespace

const DiagRoute* DiagRoutes(int& count)
{
    count = kRouteCount;
    return kRoutes;
}

const DiagRoute* DiagRouteFor(int id, const PayloadView& p, bool* tooShort)
{
    if (tooShort)
        *tooShort = false;
    if ((id != 0x5F && id != 0x8F) || !p.has(0, 2))
        return nullptr;
    const uint8_t level1 = p.u8(0);
    // Class 0x50 carries a 16-bit key where class 1 has its code.
    const bool keyed = id == 0x5F && level1 == 0x50;
    if (keyed && !p.has(1, 2))
        return nullptr;
    const uint16_t key = keyed ? p.u16(1) : p.u8(1);
    for (const DiagRoute& r : kRoutes) {
        if (r.id != id || r.level1 != level1 || r.key != key)
            continue;
        if (p.length < r.minLength) {
            if (tooShort)
                *tooShort = true;
            return nullptr;
        }
        // A satellite position report is one only when offset 2 is 0.
        if (r.kind == K::SatellitePosition && p.u8(2) != 0)
            return nullptr;
        return &r;
    }
    return nullptr;
}

std::string DiagReportCode(const DiagRoute& r)
{
    if (r.id == 0x8F)
        return Fmt("%02X", unsigned(r.key));
    if (r.level1 == 0x50)
        return Fmt("%02X-%04X", unsigned(r.level1), unsigned(r.key));
    return Fmt("%02X-%02X", unsigned(r.level1), unsigned(r.key));
}

DecodeStatus DecodeMemoryResult(const PayloadView& p, MemoryAccessResult& out)
{
    if (!p.has(2, 1))
        return DecodeStatus::Short;
    const uint8_t type = p.u8(2);
    MemoryAccessResult r;
    r.type = MemoryAccess(type);
    switch (type) {
    case 0:
    case 1:
        if (!p.has(3, 6))
            return DecodeStatus::Short;
        r.address = p.u32(3);
        r.data = p.u16(7);
        break;
    case 2:
    case 3:
        if (!p.has(3, 8))
            return DecodeStatus::Short;
        r.address = p.u32(3);
        r.data = p.u32(7);
        break;
    case 4:
    case 5:
        if (!p.has(3, 4))
            return DecodeStatus::Short;
        r.address = p.u16(3);
        r.data = p.u16(5);
        break;
    default:
        return DecodeStatus::Length;
    }
    out = r;
    return DecodeStatus::Ok;
}

DecodeStatus DecodePpsDiagnostics(const PayloadView& p, PpsDiagRecord& out)
{
    if (p.length < kPpsDiagnosticsLength)
        return DecodeStatus::Short;
    out.valueA = p.u16(2);
    out.valueB = p.u16(4);
    out.valueC = p.u16(6);
    out.count = p.u32(8);
    out.first = p.dbl(12) * -1e9 / kSpeedOfLight;
    out.second = p.dbl(20) * -1e9 / kSpeedOfLight;
    return DecodeStatus::Ok;
}

DecodeStatus DecodeErrorLogEntry(const PayloadView& p, ErrorLogEntry& out)
{
    if (p.length < 6)
        return DecodeStatus::Short;
    out.code = p.u16(4);
    // The text ends at the packet's end, or at a NUL as a C string would.
    out.text.clear();
    for (int i = 6; i < p.length && p.u8(i) != 0; ++i)
        out.text.push_back(char(p.u8(i)));
    return DecodeStatus::Ok;
}

DecodeStatus DecodeFpgaAck(const PayloadView& p, FpgaAck& out)
{
    if (!p.has(2, 1))
        return DecodeStatus::Short;
    out.status = p.u8(2);
    return DecodeStatus::Ok;
}

std::string HexBytes(const PayloadView& p, int maxBytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string s;
    const int n = p.length < maxBytes ? p.length : maxBytes;
    s.reserve(size_t(n) * 3 + 4);
    for (int i = 0; i < n; ++i) {
        if (i)
            s.push_back(' ');
        s.push_back(kHex[p.u8(i) >> 4]);
        s.push_back(kHex[p.u8(i) & 15]);
    }
    if (p.length > n)
        s += " ...";
    return s;
}

std::string PrintableText(const std::string& raw)
{
    std::string s;
    s.reserve(raw.size());
    for (const char ch : raw) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t') || c >= 0x7F || c == '\\')
            s += Fmt("\\x%02X", unsigned(c));
        else
            s.push_back(ch);
    }
    return s;
}

DecodeStatus DecodeDiagReport(const PayloadView& p, DiagReport& out)
{
    bool tooShort = false;
    out.payload = p;
    out.route = DiagRouteFor(p.length > 0 && p.u8(0) == 0xAF ? 0x8F : 0x5F, p, &tooShort);
    if (!out.route)
        return tooShort ? DecodeStatus::Short : DecodeStatus::Length;
    switch (out.route->kind) {
    case DiagReportKind::MemoryResult: out.decoded = DecodeMemoryResult(p, out.memory); break;
    case DiagReportKind::PpsDiagnostics: out.decoded = DecodePpsDiagnostics(p, out.pps); break;
    case DiagReportKind::ErrorLogEntry: out.decoded = DecodeErrorLogEntry(p, out.error); break;
    case DiagReportKind::FpgaAck: out.decoded = DecodeFpgaAck(p, out.fpga); break;
    default: out.decoded = DecodeStatus::Ok; break;
    }
    // An unknown memory access type is shown as such; a short layout is short.
    return out.decoded == DecodeStatus::Short ? DecodeStatus::Short : DecodeStatus::Ok;
}

namespace {
std::string Hex(unsigned v, int digits)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string t(size_t(digits), '0');
    for (int i = 0; i < digits; ++i)
        t[size_t(i)] = kHex[(v >> (4 * (digits - 1 - i))) & 15];
    return t;
}
} // namespace

void DescribeDiagReport(const DiagReport& r, FieldSink& f)
{
    const bool fromFamily5F = !(r.payload.length > 0 && r.payload.u8(0) == 0xAF);
    if (!r.route) {
        if (fromFamily5F && r.payload.length > 0)
            f.field("class", r.payload.u8(0));
        return;
    }
    f.field("report", std::string_view(r.route->name));
    if (r.route->id == 0x5F) {
        f.field("class", r.route->level1);
        if (r.route->level1 == 0x50)
            f.field("key", Hex(r.route->key, 4));
        else
            f.field("code", Hex(r.route->key, 2));
    } else {
        f.field("code", Hex(r.route->key, 2));
    }
    switch (r.route->kind) {
    case DiagReportKind::MemoryResult:
        if (r.decoded == DecodeStatus::Ok) {
            f.field("access_type", uint8_t(r.memory.type));
            f.field("address", r.memory.address);
            f.field("data", r.memory.data);
        } else {
            f.field("access_type", r.payload.has(2, 1) ? r.payload.u8(2) : uint8_t(0));
            if (r.decoded == DecodeStatus::Length)
                f.field("error", std::string_view("type"));
        }
        break;
    case DiagReportKind::PpsDiagnostics:
        if (r.decoded != DecodeStatus::Ok)
            break;
        f.field("value_a", r.pps.valueA);
        f.field("value_b", r.pps.valueB);
        f.field("value_c", r.pps.valueC);
        f.field("count", r.pps.count);
        f.field("first_ns", r.pps.first);
        f.field("second_ns", r.pps.second);
        break;
    case DiagReportKind::ErrorLogEntry:
        if (r.decoded != DecodeStatus::Ok)
            break;
        f.field("error_code", r.error.code);
        f.field("text", std::string_view(r.error.text));
        break;
    case DiagReportKind::FpgaAck:
        if (r.decoded == DecodeStatus::Ok)
            f.field("status", r.fpga.status);
        break;
    default:
        break;
    }
}
