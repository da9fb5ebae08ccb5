// The manufacturing (8F-41) and production (8F-42) parameter reports,
// answers to 8E-41 and 8E-42. Their fields are not named here: the window
// lists every byte after the sub-code by offset, in hex and in decimal.
#pragma once
#include <cstdint>
#include <string>

#include "zelk/reports/TimingPackets.h"
#include "zelk/Codec.h"
#include "zelk/PortChannel.h"

struct ParameterBytesReport {
    uint8_t sub = 0;                       // 0x41 or 0x42
    int count = 0;                         // bytes after the sub-code
    uint8_t bytes[kPacketBufferSize] = {}; // bytes[i] is at offset i + 1 (the sub-code is offset 0)
};

// Route: 0x8F sub 0x41, min length 1
// Route: 0x8F sub 0x42, min length 1
// Length when the payload has no sub-code.
DecodeStatus DecodeParameterBytes(const PayloadView& p, ParameterBytesReport& out);

// One row of the list: "%d" of the offset (sub-code = 0), "%02X" and "%u" of the byte.
struct ParameterRowText {
    std::string offset, hex, decimal;
};
ParameterRowText ParameterRow(const ParameterBytesReport& r, int index);
