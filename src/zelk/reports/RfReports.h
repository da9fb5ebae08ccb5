// The RF front end's two diagnostic reports, 0x5F class 1: the register
// report (code 0x19) and the spectrum block (code 0x1D). Offsets count from
// the class byte.
#pragma once
#include <array>
#include <cstdint>

#include "zelk/Codec.h"
#include "zelk/Fields.h"
#include "zelk/reports/TimingPackets.h"

constexpr uint8_t kRfDiagClass = 0x01;
constexpr uint8_t kRfRegisterCode = 0x19;
constexpr uint8_t kRfSpectrumCode = 0x1D;
constexpr int kSpectrumBlockBytes = 128;     // sample bytes per report
constexpr int kSpectrumReportLength = 3 + kSpectrumBlockBytes;   // class, code, block, samples

// 0x5F report: class 1 at offset 0, code 0x19 at 1, address (2 bytes) at 2,
// value (4 bytes) at 4.
struct RfRegisterReport {
    uint16_t address = 0;
    uint32_t value = 0;
};
constexpr int kRfRegisterReportLength = 8;

// Whether a 0x5F payload is a class-1 report with this code.
inline bool IsRfDiagReport(const PayloadView& p, uint8_t code)
{
    return p.has(0, 2) && p.u8(0) == kRfDiagClass && p.u8(1) == code;
}

DecodeStatus DecodeRfRegisterReport(const PayloadView& p, RfRegisterReport& out);
void DescribeRfRegisterReport(const RfRegisterReport& r, FieldSink& f);

// 0x5F report: class 1 at offset 0, code 0x1D at 1, block number at 2, then
// the 128 sample bytes at 3 ... 130.
struct SpectrumBlock {
    uint8_t block = 0;
    std::array<uint8_t, kSpectrumBlockBytes> samples{};
};

DecodeStatus DecodeSpectrumBlock(const PayloadView& p, SpectrumBlock& out);
void DescribeSpectrumBlock(const SpectrumBlock& b, FieldSink& f);
