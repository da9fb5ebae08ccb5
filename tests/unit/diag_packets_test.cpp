// The diagnostic packet family: the second-level routing of 0x5F and 8F-AF,
// the decoders, the command bytes, the typed hex, the converter, the error
// log file, the "PPS Diag" data-log cells and the zelk-decode fields.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "diag/DiagCommands.h"
#include "zelk/reports/DiagPackets.h"
#include "diag/ErrorLog.h"
#include "diag/FloatHex.h"
#include "logging/DataLogFormat.h"
#include "support/SentPackets.h"
#include "logging/DecodeOutput.h"

namespace {
using K = DiagReportKind;

PayloadView View(const Bytes& b) { return PayloadView{b.data(), int(b.size())}; }

// The payload of a packet given with its id first.
Bytes Payload(const Bytes& packet) { return Bytes(packet.begin() + 1, packet.end()); }

std::string Json(const Bytes& packet)
{
    std::string out;
    DecodeWriter w(DecodeFormat::Json, [&](const char* t, size_t n) {
        out.append(t, n);
        return true;
    });
    const Bytes p = Payload(packet);
    w.packet(packet[0], p.data(), int(p.size()));
    w.finish();
    return out;
}

Bytes PpsDiagnostics(uint16_t a, uint16_t b, uint16_t c, uint32_t count, double m1, double m2)
{
    Bytes p = {0x5F, 0x01, 0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    PutU16(a, &p[3]);
    PutU16(b, &p[5]);
    PutU16(c, &p[7]);
    PutU32(count, &p[9]);
    return Cat({p, Double(m1), Double(m2)});
}

std::string ReadText(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}
} // namespace

TEST(DiagRoutes, ReportsAreRoutedByClassAndCodeOrIgnored)
{
    struct Case {
        const char* what;
        Bytes packet;               // id first
        std::optional<K> kind;
        bool tooShort = false;
    };
    Bytes pps = PpsDiagnostics(1, 2, 3, 4, 0, 0);
    Bytes ppsShort(pps.begin(), pps.end() - 1);
    const Case cases[] = {
        {"memory result", {0x5F, 0x01, 0x02, 5, 0, 0x10, 0, 0x22}, K::MemoryResult},
        {"firmware versions", {0x5F, 0x01, 0x03, 'A'}, K::FirmwareVersions},
        {"PPS diagnostics", pps, K::PpsDiagnostics},
        {"PPS diagnostics one byte short", ppsShort, std::nullopt, true},
        {"error log entry", {0x5F, 0x01, 0x0B, 0, 1, 0x12, 0x34}, K::ErrorLogEntry},
        {"error log entry without its code", {0x5F, 0x01, 0x0B, 0, 1, 0x12}, std::nullopt, true},
        {"serial echo", {0x5F, 0x01, 0x12}, K::SerialEcho},
        {"RF registers", {0x5F, 0x01, 0x19, 0}, K::RfRegisters},
        {"bit density", {0x5F, 0x01, 0x1B}, K::BitDensity},
        {"RF spectrum", {0x5F, 0x01, 0x1D, 1}, K::RfSpectrum},
        {"diagnostic message", {0x5F, 0x01, 0xFE, 'h', 'i'}, K::DiagnosticText},
        {"satellite position with offset 2 zero", {0x5F, 0x01, 0xFF, 0x00, 7}, K::SatellitePosition},
        {"satellite position with offset 2 not zero", {0x5F, 0x01, 0xFF, 0x01, 7}, std::nullopt},
        {"product configuration", {0x5F, 0x50, 0xF5, 0x0F, 1}, K::ProductConfig},
        {"class 0x50 with another key", {0x5F, 0x50, 0xF5, 0x0E, 1}, std::nullopt},
        {"class 0x50 without its key", {0x5F, 0x50, 0xF5}, std::nullopt},
        {"class 2", {0x5F, 0x02, 0x09, 0, 0}, std::nullopt},
        {"class 1, unknown code", {0x5F, 0x01, 0x04}, std::nullopt},
        {"class byte only", {0x5F, 0x01}, std::nullopt},
        {"empty", {0x5F}, std::nullopt},
        {"diagnostic status", {0x8F, 0xAF, 0x02, 1, 2}, K::DiagStatus},
        {"FPGA acknowledgement", {0x8F, 0xAF, 0x64, 0}, K::FpgaAck},
        {"FPGA acknowledgement without its status", {0x8F, 0xAF, 0x64}, std::nullopt, true},
        {"Kalman filter state", {0x8F, 0xAF, 0x67}, K::KalmanState},
        {"force tracking", {0x8F, 0xAF, 0x6C, 1}, K::ForceTracking},
        {"8F-AF other code", {0x8F, 0xAF, 0x65, 0}, std::nullopt},
        {"8F with another sub-code", {0x8F, 0xAB, 0x64, 0}, std::nullopt},
        {"other id", {0x47, 0x01, 0x02, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        const Bytes p = Payload(c.packet);
        bool tooShort = true;
        const DiagRoute* r = DiagRouteFor(c.packet[0], View(p), &tooShort);
        ASSERT_EQ(r != nullptr, c.kind.has_value()) << c.what;
        if (r) {
            EXPECT_EQ(r->kind, *c.kind) << c.what;
        }
        EXPECT_EQ(tooShort, c.tooShort) << c.what;
    }
}

TEST(DiagRoutes, EveryRowIsReachedByItsOwnKey)
{
    int n = 0;
    const DiagRoute* rows = DiagRoutes(n);
    ASSERT_EQ(n, 15);
    for (int i = 0; i < n; ++i) {
        const DiagRoute& row = rows[i];
        Bytes p = {row.level1};
        if (row.level1 == 0x50)
            p.insert(p.end(), {uint8_t(row.key >> 8), uint8_t(row.key)});
        else
            p.push_back(uint8_t(row.key));
        p.resize(std::max<size_t>(p.size(), row.minLength), 0);
        EXPECT_EQ(DiagRouteFor(row.id, View(p)), &row) << row.name;
    }
    EXPECT_EQ(DiagReportCode(rows[2]), "01-09");
    EXPECT_EQ(DiagReportCode(rows[10]), "50-F50F");
    EXPECT_EQ(DiagReportCode(rows[12]), "64");
}

TEST(DiagPackets, MemoryResultTakesItsLayoutFromTheAccessType)
{
    struct Case {
        Bytes payload;
        DecodeStatus status;
        uint32_t address, data;
    };
    const Case cases[] = {
        {{0x01, 0x02, 0, 0x00, 0x12, 0x34, 0x56, 0xAB, 0xCD}, DecodeStatus::Ok, 0x123456, 0xABCD},
        {{0x01, 0x02, 1, 0x80, 0x00, 0x00, 0x00, 0xFF, 0xFE}, DecodeStatus::Ok, 0x80000000, 0xFFFE},
        {{0x01, 0x02, 3, 0, 0, 0x10, 0, 0xDE, 0xAD, 0xBE, 0xEF}, DecodeStatus::Ok, 0x1000, 0xDEADBEEF},
        {{0x01, 0x02, 5, 0x02, 0x40, 0x00, 0x07}, DecodeStatus::Ok, 0x0240, 0x0007},
        {{0x01, 0x02, 3, 0, 0, 0x10, 0, 0xDE, 0xAD, 0xBE}, DecodeStatus::Short, 0, 0},
        {{0x01, 0x02, 1, 0, 0, 0x10, 0, 0xDE}, DecodeStatus::Short, 0, 0},
        {{0x01, 0x02, 6, 0, 0, 0, 0, 0, 0, 0, 0}, DecodeStatus::Length, 0, 0},
    };
    for (const Case& c : cases) {
        MemoryAccessResult r{MemoryAccess::Read16, 99, 99};
        EXPECT_EQ(DecodeMemoryResult(View(c.payload), r), c.status) << int(c.payload[2]);
        if (c.status == DecodeStatus::Ok) {
            EXPECT_EQ(uint8_t(r.type), c.payload[2]);
            EXPECT_EQ(r.address, c.address);
            EXPECT_EQ(r.data, c.data);
        } else {
            EXPECT_EQ(r.address, 99u);   // untouched
        }
    }
}

TEST(DiagPackets, MemoryAccessBytesPerType)
{
    struct Case {
        MemoryAccess type;
        uint32_t address, data;
        Bytes bytes;
    };
    const Case cases[] = {
        {MemoryAccess::Write16, 0x123456, 0xBEEF, {0x3F, 0x01, 0x02, 0, 0x00, 0x12, 0x34, 0x56, 0xBE, 0xEF}},
        {MemoryAccess::Read16, 0x1000, 0, {0x3F, 0x01, 0x02, 1, 0, 0, 0x10, 0}},
        {MemoryAccess::Write32, 0x1000, 0x01020304, {0x3F, 0x01, 0x02, 2, 0, 0, 0x10, 0, 1, 2, 3, 4}},
        // "Read" with "32-Bit Mem" and address 1000.
        {MemoryAccess::Read32, 0x1000, 0, {0x3F, 0x01, 0x02, 0x03, 0x00, 0x00, 0x10, 0x00}},
        {MemoryAccess::IoWrite, 0x0240, 0x0010, {0x3F, 0x01, 0x02, 4, 0x02, 0x40, 0x00, 0x10}},
        {MemoryAccess::IoRead, 0x0240, 0, {0x3F, 0x01, 0x02, 5, 0x02, 0x40}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildMemoryAccess(c.type, c.address, c.data), c.bytes) << int(c.type);
}

TEST(DiagPackets, HexFieldsAndTypedBytesAreTakenWholeOrRefused)
{
    struct Field {
        const char* text;
        int bits;
        std::optional<uint32_t> value;
    };
    const Field fields[] = {
        {"1000", 32, 0x1000}, {" 0x1a2B ", 16, 0x1A2B}, {"FFFFFFFF", 32, 0xFFFFFFFF}, {"10000", 16, std::nullopt},
        {"", 32, std::nullopt}, {"12zz", 32, std::nullopt}, {"0x", 32, std::nullopt}, {"123456789", 32, std::nullopt},
        {"-1", 32, std::nullopt}, {"1 2", 32, std::nullopt},
    };
    for (const Field& f : fields) {
        uint32_t v = 7;
        EXPECT_EQ(ParseHexField(f.text, f.bits, v), f.value.has_value()) << f.text;
        EXPECT_EQ(v, f.value.value_or(7)) << f.text;
    }

    struct Line {
        const char* text;
        std::optional<Bytes> bytes;
    };
    const Line lines[] = {
        {"01 1B 01", Bytes{0x01, 0x1B, 0x01}}, {"011b01", Bytes{0x01, 0x1B, 0x01}}, {"  ff\t00 ", Bytes{0xFF, 0x00}},
        {"", std::nullopt}, {"   ", std::nullopt}, {"01 1", std::nullopt}, {"0x01", std::nullopt},
        {"01,02", std::nullopt}, {"GG", std::nullopt},
    };
    for (const Line& l : lines) {
        DiagBytes out = {0xEE};
        std::string why;
        EXPECT_EQ(ParseHexBytes(l.text, kRawMaxBytes, out, why), l.bytes.has_value()) << l.text;
        if (l.bytes)
            EXPECT_EQ(out, *l.bytes) << l.text;
        else
            EXPECT_FALSE(why.empty()) << l.text;
    }
    DiagBytes out;
    std::string why;
    EXPECT_FALSE(ParseHexBytes(std::string(2 * (kRawMaxBytes + 1), 'A'), kRawMaxBytes, out, why));
    EXPECT_EQ(BuildRawPacket(RawFamily::Diag8EAF, {0x65, 0x01}), (Bytes{0x8E, 0xAF, 0x65, 0x01}));
    EXPECT_EQ(BuildRawPacket(RawFamily::C0, {0x12}), (Bytes{0xC0, 0x12}));
    EXPECT_EQ(BuildRawPacket(RawFamily::Diag3F, {0x01, 0x1B, 0x01}), (Bytes{0x3F, 0x01, 0x1B, 0x01}));
}

TEST(DiagPackets, CommandBytes)
{
    struct Case {
        DiagCommand command;
        bool on;
        Bytes bytes;
    };
    const Case cases[] = {
        {DiagCommand::FirmwareVersions, false, {0x3F, 0x01, 0x03}},
        {DiagCommand::PpsDiagnostics, false, {0x3F, 0x01, 0x09}},
        {DiagCommand::AntennaFeedOff, false, {0x3F, 0x01, 0x14, 0x01}},
        {DiagCommand::AntennaFeedNormal, false, {0x3F, 0x01, 0x14}},
        {DiagCommand::ForceTracking, true, {0x3F, 0x01, 0x17, 0x01}},
        {DiagCommand::ForceTracking, false, {0x3F, 0x01, 0x17, 0x00}},
        {DiagCommand::EMode, true, {0x3F, 0x01, 0x1A, 0x01}},
        {DiagCommand::DiagnosticReports, false, {0x8E, 0xAF, 0x00, 0x00}},
        {DiagCommand::DiagnosticReports, true, {0x8E, 0xAF, 0x00, 0x01}},
        {DiagCommand::PpsGeneration, true, {0x8E, 0xAF, 0x69, 0x01}},
        {DiagCommand::Slew, false, {0x8E, 0xAF, 0x6B, 0x00}},
        {DiagCommand::RequestPrimaryTiming, false, {0x8E, 0xAB, 0x00}},
        {DiagCommand::RequestSupplementalTiming, true, {0x8E, 0xAC, 0x00}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildDiagCommand(c.command, c.on), c.bytes) << int(c.command);
}

TEST(DiagPackets, PpsDiagnosticsKeepTheDistancesAsNanoseconds)
{
    PpsDiagRecord d;
    const Bytes p = Payload(PpsDiagnostics(0xFFFF, 2, 3, 0xFFFFFFF0u, 1.0, -0.299792458));
    ASSERT_EQ(DecodePpsDiagnostics(View(p), d), DecodeStatus::Ok);
    EXPECT_EQ(d.valueA, 0xFFFF);
    EXPECT_EQ(d.count, 0xFFFFFFF0u);
    // 1.0 m is about -3.34 ns; -0.3 m is +1 ns.
    EXPECT_NEAR(d.first, -3.3356409519815204, 1e-12);
    EXPECT_NEAR(d.second, 1.0, 1e-12);
    PpsDiagRecord untouched;
    EXPECT_EQ(DecodePpsDiagnostics(View(Bytes(p.begin(), p.end() - 1)), untouched), DecodeStatus::Short);
    EXPECT_EQ(untouched.count, 0u);

    // The data log's "PPS Diag" cells: "%d" of the values and the count
    // (unsigned), "%0.2f" of the two times; blank before the first report.
    DataLogColumns only;
    for (int i = 0; i < kDataColumnCount; ++i)
        only.set(DataColumn(i), false);
    only.set(DataColumn::PpsDiag, true);
    only.set(DataColumn::Voltmeter, true);
    EXPECT_EQ(DataLogHeader(only), "GPS Week,TOW (s),UTC,PPS Diag A,PPS Diag B,PPS Diag C,PPS Diag Count,"
                                   "PPS Diag 1 (ns),PPS Diag 2 (ns),Voltmeter (V)\r\n");
    ReceiverState state;
    std::string row;
    AppendDataLogRow(row, only, state);
    EXPECT_EQ(row, ",,,,,,,,,\r\n");
    row.clear();
    const double volts = 2.5;
    DataLogExtras extras{&d, &volts};
    AppendDataLogRow(row, only, state, nullptr, &extras);
    EXPECT_EQ(row, ",,,65535,2,3,4294967280,-3.34,1.00,2.500000\r\n");
}

TEST(DiagPackets, ErrorLogEntriesAreAppendedInArrivalOrder)
{
    ErrorLogEntry e;
    // The text runs to the packet's end, or to a NUL.
    ASSERT_EQ(DecodeErrorLogEntry(View(Bytes{0x01, 0x0B, 0, 1, 0x12, 0x34, 'L', 'o', 's', 't'}), e), DecodeStatus::Ok);
    EXPECT_EQ(e.code, 0x1234);
    EXPECT_EQ(e.text, "Lost");
    ASSERT_EQ(DecodeErrorLogEntry(View(Bytes{0x01, 0x0B, 0, 2, 0, 7, 'a', 0, 'b'}), e), DecodeStatus::Ok);
    EXPECT_EQ(e.text, "a");
    ASSERT_EQ(DecodeErrorLogEntry(View(Bytes{0x01, 0x0B, 0, 2, 0, 7}), e), DecodeStatus::Ok);
    EXPECT_EQ(e.text, "");
    // The text goes to the file as received; only the line ends that would
    // break the file's lines are written as \x0D and \x0A.
    const struct {
        std::string text, line;
    } lines[] = {
        {"PLL\r\nunlock", "Err Code: 0x00AB PLL\\x0D\\x0Aunlock\r\n"},
        {"a\tb\\c\x01\x7F\xC3\xA9", "Err Code: 0x00AB a\tb\\c\x01\x7F\xC3\xA9\r\n"},
        {"\n", "Err Code: 0x00AB \\x0A\r\n"},
    };
    for (const auto& l : lines)
        EXPECT_EQ(ErrorLogLine({0x00AB, l.text}), l.line) << l.text;

    QTemporaryDir tmp;
    ErrorLogFile log(tmp.path().toStdString());
    EXPECT_EQ(log.path(), QDir(tmp.path()).filePath("errLog.txt").toStdString());
    ASSERT_TRUE(log.Append({0x0101, "first"}));
    ASSERT_TRUE(log.Append({0x0202, "second"}));
    EXPECT_EQ(ReadText(log.path()), "Err Code: 0x0101 first\r\nErr Code: 0x0202 second\r\n");

    ErrorLogFile nowhere((tmp.path() + "/no/such/folder").toStdString());
    std::string why;
    EXPECT_FALSE(nowhere.Append({1, "x"}, &why));
    EXPECT_FALSE(why.empty());
}

TEST(FloatHex, TheFourConversions)
{
    struct Case {
        bool (*convert)(const std::string&, std::string&);
        const char* in;
        const char* out;   // null: refused
    };
    const Case cases[] = {
        {FloatToHex, "3.0", "40400000"},
        {FloatToHex, "-1.5", "BFC00000"},
        {FloatToHex, " 0.1 ", "3DCCCCCD"},
        {FloatToHex, "1e39", "7F800000"},   // beyond single precision: infinity
        {FloatToHex, "abc", nullptr},
        {FloatToHex, "3.0x", nullptr},
        {FloatToHex, "", nullptr},
        {HexToFloat, "40400000", "3.000000000"},
        {HexToFloat, "3dcccccd", "0.100000001"},
        {HexToFloat, "123456789", nullptr},
        {HexToFloat, "4040 0000", nullptr},
        {DoubleToHex, "1.0", "3FF00000 00000000"},
        {DoubleToHex, "0.1", "3FB99999 9999999A"},
        {DoubleToHex, "x", nullptr},
        {HexToDouble, "3FF00000 00000000", "1.00000000000000000000"},
        {HexToDouble, "3FB99999 9999999A", "0.10000000000000000555"},
        {HexToDouble, "3FF00000", nullptr},
        {HexToDouble, "3FF00000 0 0", nullptr},
    };
    for (const Case& c : cases) {
        std::string shown = "before";
        EXPECT_EQ(c.convert(c.in, shown), c.out != nullptr) << c.in;
        EXPECT_EQ(shown, c.out ? c.out : "before") << c.in;
    }
}

TEST(DiagJson, ZelkDecodePrintsTheDecodedFields)
{
    struct Case {
        const char* what;
        Bytes packet;
        const char* line;
    };
    const Case cases[] = {
        {"memory result", {0x5F, 0x01, 0x02, 0x03, 0, 0, 0x10, 0, 0xDE, 0xAD, 0xBE, 0xEF},
         R"({"id":"5F","sub":null,"len":11,"report":"memory/IO result","class":1,"code":"02","access_type":3,"address":4096,"data":3735928559})"},
        {"memory result of an unknown type", {0x5F, 0x01, 0x02, 0x09, 0, 0, 0x10, 0},
         R"({"id":"5F","sub":null,"len":7,"report":"memory/IO result","class":1,"code":"02","access_type":9,"error":"type"})"},
        {"PPS diagnostics", PpsDiagnostics(1, 2, 3, 4, -0.299792458, 0),
         R"({"id":"5F","sub":null,"len":28,"report":"PPS diagnostics","class":1,"code":"09","value_a":1,"value_b":2,"value_c":3,"count":4,"first_ns":1,"second_ns":-0})"},
        {"error log entry", {0x5F, 0x01, 0x0B, 0, 1, 0x12, 0x34, 'a', '"', '\n'},
         R"({"id":"5F","sub":null,"len":9,"report":"error log entry","class":1,"code":"0B","error_code":4660,"text":"a\"\u000A"})"},
        {"short error log entry", {0x5F, 0x01, 0x0B, 0, 1},
         R"({"id":"5F","sub":null,"len":4,"class":1,"error":"short"})"},
        {"FPGA acknowledgement", {0x8F, 0xAF, 0x64, 0x02},
         R"({"id":"8F","sub":"AF","len":3,"report":"FPGA acknowledgement","code":"64","status":2})"},
        {"product configuration", {0x5F, 0x50, 0xF5, 0x0F},
         R"({"id":"5F","sub":null,"len":3,"report":"product configuration","class":80,"key":"F50F"})"},
        {"unrouted class", {0x5F, 0x02, 0x09}, R"({"id":"5F","sub":null,"len":2})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Json(c.packet), std::string(c.line) + "\n") << c.what;

    // The longest text a packet holds, every byte escaped, is written whole.
    Bytes big = {0x5F, 0x01, 0x0B, 0, 1, 0, 1};
    big.resize(1020, 0x01);
    const std::string line = Json(big);
    EXPECT_NE(line.find("\\u0001\"}\n"), std::string::npos);
    size_t escapes = 0;
    for (size_t at = line.find("\\u0001"); at != std::string::npos; at = line.find("\\u0001", at + 1))
        ++escapes;
    EXPECT_EQ(escapes, big.size() - 7);
}
