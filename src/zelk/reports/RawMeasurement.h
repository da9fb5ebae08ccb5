// The raw measurement report 0x5A (answer to 0x3A), one per satellite.
#pragma once
#include <cstdint>

#include "zelk/reports/TimingPackets.h"
#include "zelk/Codec.h"

constexpr int kRawMeasurementLength = 25;

struct RawMeasurementReport {
    uint8_t prn = 0;
    float sampleLength = 0;       // ms
    float level = 0;              // signal level
    float codePhase = 0;          // 1/16 chip
    float doppler = 0;            // Hz
    double measurementTime = 0;   // s
};

// Route: 0x5A, min length 25
// Length when the report is not 25 bytes (it is then shown as bytes, not fields).
DecodeStatus DecodeRawMeasurement(const PayloadView& p, RawMeasurementReport& out);
