// Texts of the information windows: the cells of a tracking status and of a
// raw measurement row, and the bytes of a report that is not decoded.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "zelk/reports/RawMeasurement.h"
#include "zelk/reports/TrackingStatus.h"

// PRN, Chan, Acq, Eph, Level, Meas Time (s), Elev (deg), Azim (deg), Old, Int ms, Bad, Coll.
constexpr int kTrackingColumns = 12;
extern const char* const kTrackingHeaders[kTrackingColumns];
// "%u" of the PRN; "%u/%u" of the channel byte's channel (bits 3-7) and slot
// (bits 0-2); the acquisition text; "%u" of the ephemeris flag; "%0.1f" of
// the level, "%0.1f" of the measurement time; elevation and azimuth in
// degrees "%0.1f"; "%u" of each of the four flags.
std::array<std::string, kTrackingColumns> TrackingRowTexts(const TrackingStatusReport& r);

// PRN, Sample (ms), Level, Code Phase (1/16 chip), Doppler (Hz), Meas Time (s).
constexpr int kRawMeasurementColumns = 6;
extern const char* const kRawMeasurementHeaders[kRawMeasurementColumns];
// "%u", "%0.1f", "%0.1f", "%0.2f", "%0.2f", "%0.3f".
std::array<std::string, kRawMeasurementColumns> RawMeasurementRowTexts(const RawMeasurementReport& r);

// "0x5A of 23 bytes, not decoded: 06 00 ..." for a report of a layout the
// window does not know (at most `maxBytes` bytes shown, then "...").
std::string UndecodedReportText(int id, const uint8_t* payload, int length, int maxBytes = 48);
