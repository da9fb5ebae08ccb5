// The receiver's engineering channel: diagnostic reports in 0x5F (class at
// offset 0, code at offset 1, or a 16-bit key for class 0x50) and in 8F-AF
// (code at offset 1 after the sub-code). Their second-level routing is the
// table below; the reports with a layout of their own have a decoder each.
// Offsets count from the first byte after the packet id (for 8F-AF the
// sub-code 0xAF is offset 0).
#pragma once
#include <cstdint>
#include <string>

#include "zelk/reports/TimingPackets.h"
#include "zelk/Codec.h"
#include "zelk/Fields.h"

enum class DiagReportKind : uint8_t {
    MemoryResult,       // 5F 01 02
    FirmwareVersions,   // 5F 01 03
    PpsDiagnostics,     // 5F 01 09
    ErrorLogEntry,      // 5F 01 0B
    SerialEcho,         // 5F 01 12
    RfRegisters,        // 5F 01 19, the RF front-end window's
    BitDensity,         // 5F 01 1B
    RfSpectrum,         // 5F 01 1D, the spectrum window's
    DiagnosticText,     // 5F 01 FE
    SatellitePosition,  // 5F 01 FF with offset 2 = 0
    ProductConfig,      // 5F 50 with key F50F
    DiagStatus,         // 8F-AF 02
    FpgaAck,            // 8F-AF 64
    KalmanState,        // 8F-AF 67
    ForceTracking,      // 8F-AF 6C
};

// One row of the second-level table. `key` is the code (class 1 and 8F-AF)
// or the 16-bit key at offsets 1-2 (class 0x50). A packet shorter than
// `minLength` payload bytes is not routed.
struct DiagRoute {
    uint8_t id;          // 0x5F or 0x8F
    uint8_t level1;      // class for 0x5F, sub-code 0xAF for 0x8F
    uint16_t key;
    uint8_t minLength;
    DiagReportKind kind;
    const char* name;    // as the "Reports" list and zelk-decode name it
};

// The route of a received diagnostic report, or null when it is ignored
// (unknown class or code, 5F 01 FF with offset 2 not 0, too short). A known
// report that is too short for its row sets `tooShort`.
const DiagRoute* DiagRouteFor(int id, const PayloadView& p, bool* tooShort = nullptr);
// Every row, for the tests and the decoders' tools.
const DiagRoute* DiagRoutes(int& count);

// The class (0x5F) and the code of a routed report as its list shows them:
// class 1 code 0x09 is "01-09", the class 0x50 key is "50-F50F", 8F-AF 02 is "02".
std::string DiagReportCode(const DiagRoute& route);

// --- 5F 01 02, memory / I/O read result ------------------------------------

// Access types of 3F 01 02 and of its report.
enum class MemoryAccess : uint8_t { Write16 = 0, Read16 = 1, Write32 = 2, Read32 = 3, IoWrite = 4, IoRead = 5 };

struct MemoryAccessResult {
    MemoryAccess type = MemoryAccess::Read16;
    uint32_t address = 0;
    uint32_t data = 0;
};

// Types 0-1: address 32-bit at 3, data 16-bit at 7; types 2-3: address at 3,
// data 32-bit at 7; types 4-5: address 16-bit at 3, data 16-bit at 5. Any
// other type is Length (ignored); a packet too short for its type is Short.
// Route: 0x5F class 1 code 0x02, min length 7
DecodeStatus DecodeMemoryResult(const PayloadView& p, MemoryAccessResult& out);

// --- 5F 01 09, PPS diagnostics ---------------------------------------------

struct PpsDiagRecord {
    uint16_t valueA = 0, valueB = 0, valueC = 0;
    uint32_t count = 0;
    double first = 0;    // ns: the first distance (m) times -1e9 / c
    double second = 0;   // ns, the same of the second distance
};

constexpr double kSpeedOfLight = 299792458.0;   // m/s
constexpr int kPpsDiagnosticsLength = 28;

// Route: 0x5F class 1 code 0x09, min length 28
DecodeStatus DecodePpsDiagnostics(const PayloadView& p, PpsDiagRecord& out);

// --- 5F 01 0B, error log entry -----------------------------------------------

struct ErrorLogEntry {
    uint16_t code = 0;
    std::string text;    // offset 6 to the end of the packet (or to a NUL)
};

// Route: 0x5F class 1 code 0x0B, min length 6
DecodeStatus DecodeErrorLogEntry(const PayloadView& p, ErrorLogEntry& out);

// --- 8F-AF 64, FPGA configuration acknowledgement ---------------------------

struct FpgaAck {
    uint8_t status = 0;  // 0: the last step was accepted
};

// Route: 0x8F sub 0xAF code 0x64, min length 3
DecodeStatus DecodeFpgaAck(const PayloadView& p, FpgaAck& out);

// --- the reports that have no decoder of their own ---------------------------

// What the "Reports" list shows of a routed report: its route and its bytes.
struct DiagRawReport {
    const DiagRoute* route = nullptr;
    PayloadView payload;   // the whole payload, class / sub-code included
};

// The payload as two-digit hex bytes separated by blanks, at most
// `maxBytes` of them; "..." follows when there are more.
std::string HexBytes(const PayloadView& p, int maxBytes);

// Text of the wire shown as it is, except that characters below 0x20 (tab
// aside), 0x7F and above, and the backslash itself are written as \xHH, so
// that a line stays a line and the text can be read back exactly.
std::string PrintableText(const std::string& raw);

// --- one routed report, as the route table hands it on -----------------------

// A report of the family with its row and, for the rows with a layout of
// their own, the decoded fields (`decoded` says how far that went).
struct DiagReport {
    const DiagRoute* route = nullptr;   // null: a known row, too short for it
    PayloadView payload;
    DecodeStatus decoded = DecodeStatus::Ok;
    MemoryAccessResult memory;
    PpsDiagRecord pps;
    ErrorLogEntry error;
    FpgaAck fpga;
};

// Routes the report to its row and decodes it: Length when no row takes it,
// Short when it is too short for its row or its layout (what was read stays).
DecodeStatus DecodeDiagReport(const PayloadView& p, DiagReport& out);
// "report", "class" and "code" (or "key"), then the decoded fields.
void DescribeDiagReport(const DiagReport& r, FieldSink& f);
