// Satellite enable/disable: the command 0x39 (operation, PRN) and the state
// report 0x59 (operation, then one flag byte per satellite 1...32).
#pragma once
#include <cstdint>

#include "zelk/reports/TimingPackets.h"
#include "zelk/Codec.h"

constexpr int kSvCount = 32;
constexpr int kSvEnableLength = 1 + kSvCount;
constexpr int kSvCommandLength = 3;   // id included

// 0x39 operations. A PRN of 0 applies an operation to every satellite.
enum class SvOperation : uint8_t {
    Enable = 1,        // allow in the selection
    Disable = 2,       // keep out of the selection
    RequestEnable = 3, // answered by 0x59 operation 3
    HeedHealth = 4,
    IgnoreHealth = 5,
    RequestHealth = 6, // answered by 0x59 operation 6
};

// 0x39, operation, PRN.
void BuildSvCommand(SvOperation op, uint8_t prn, uint8_t out[kSvCommandLength]);

struct SvEnableReport {
    uint8_t operation = 0;        // 3: flags are enabled (0) / disabled (1); 6: heed (0) / ignore (1) health
    uint8_t flags[kSvCount] = {}; // satellite 1 first
};

// Route: 0x59, min length 33
// Length when the report is not 33 bytes (it is then shown as bytes, not fields).
DecodeStatus DecodeSvEnable(const PayloadView& p, SvEnableReport& out);
