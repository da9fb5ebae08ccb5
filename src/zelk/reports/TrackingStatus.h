// The tracking status report 0x5C (answer to 0x3C), one per satellite.
#pragma once
#include <cstdint>

#include "zelk/reports/TimingPackets.h"
#include "zelk/Codec.h"

constexpr int kTrackingStatusLength = 24;

struct TrackingStatusReport {
    uint8_t prn = 0;
    uint8_t channel = 0;          // channel and slot byte as sent
    uint8_t acquisition = 0;      // 0 never acquired, 1 acquired, 2 re-opened search
    uint8_t ephemeris = 0;        // ephemeris flag
    float level = 0;              // signal level
    float lastMeasurement = 0;    // s, time of the last measurement
    float elevation = 0;          // radians
    float azimuth = 0;            // radians
    uint8_t oldMeasurement = 0;
    uint8_t integerMs = 0;        // integer-millisecond flag
    uint8_t badData = 0;
    uint8_t dataCollection = 0;
};

// Route: 0x5C, min length 24
// Length when the report is not 24 bytes (it is then shown as bytes, not fields).
DecodeStatus DecodeTrackingStatus(const PayloadView& p, TrackingStatusReport& out);

// The satellite and its ephemeris flag alone (bytes 0 and 3), as the
// IndoorClock tool reads a reference's report of any length from 4 bytes on;
// false when the report is shorter.
bool ReadTrackingFlags(const PayloadView& p, uint8_t& prn, uint8_t& ephemeris);

// Elevation in degrees, and azimuth in degrees within 0 ... 360.
double ElevationDegrees(const TrackingStatusReport& r);
double AzimuthDegrees(const TrackingStatusReport& r);

// "Never", "Acquired", "Re-opened", or "Other" for any other flag value.
const char* AcquisitionText(uint8_t flag);
