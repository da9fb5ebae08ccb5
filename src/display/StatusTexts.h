// Texts of the receiver's status reports: the enumerations of 8F-AC, the
// timing mode of 8F-AB's flags, month names, the degrees-and-minutes split
// of a position and the temperature units. The status panel, the data log
// and the other windows that show these values format them here.
#pragma once
#include "platform/Text.h"
#include <cstdint>
#include <string>

#include "zelk/reports/ReceiverState.h"

// A table of names indexed by the wire value.
struct EnumTable {
    const char* const* names;
    int count;
};

extern const EnumTable kReceiverModes;     // 8F-AC byte 1
extern const EnumTable kGpsStatuses;       // 8F-AC byte 12
extern const EnumTable kDiscModes;         // 8F-AC byte 2
extern const EnumTable kDiscActivities;    // 8F-AC byte 13

// "(%d) %s" with the value and its name, or "Unknown: 0x%02X" beyond the table.
std::string EnumText(const EnumTable& table, unsigned value);
inline std::string ReceiverModeText(unsigned v) { return EnumText(kReceiverModes, v); }
inline std::string GpsStatusText(unsigned v) { return EnumText(kGpsStatuses, v); }
inline std::string DiscModeText(unsigned v) { return EnumText(kDiscModes, v); }
inline std::string DiscActivityText(unsigned v) { return EnumText(kDiscActivities, v); }

// Time scale named by the timing flags of 8F-AB: "User UTC", "User GPS",
// "Not Set", "UTC" or "GPS".
const char* TimingModeText(uint8_t timingFlags);
// "No UTC Info" while the receiver has no UTC parameters (bit 3), else "seconds".
const char* UtcInfoText(uint8_t timingFlags);

// "Jan" ... "Dec"; "???" for any value outside 1-12.
// "Dec 30, 2026".
std::string DateText(int day, int month, int year);

// A latitude or longitude in degrees split for display as direction, whole
// degrees and minutes. A value that is not a finite number, or too large for
// whole degrees, is not split: `valid` is false and the texts say so.
struct DegreesMinutes {
    bool negative = false;
    bool valid = true;
    int32_t degrees = 0;   // of the magnitude, truncated
    double minutes = 0;    // remaining fraction x 60
};
DegreesMinutes SplitDegrees(double degrees);
// The three texts of a split: "N"/"S" (or "E"/"W"), "%d", "%0.6lf".
struct DegreesMinutesText {
    std::string direction, degrees, minutes;
};
DegreesMinutesText LatitudeText(double degrees);
DegreesMinutesText LongitudeText(double degrees);

// t x 9 x 0.2 + 32, as the panel has always converted.
double CelsiusToFahrenheit(float celsius);
// "%0.2f" in Celsius, "%0.1f" in Fahrenheit.
std::string TemperatureText(float celsius, bool fahrenheit);
// "Temperature (deg C)" / "Temperature (deg F)".
const char* TemperatureLabel(bool fahrenheit);

// Fix reports shown in the diagnostics window: "TOF = %0.0f" of 0x42's
// time of fix; "%0.2f" of each 0x56 velocity (m/s) and of the speed (mph).
std::string TimeOfFixText(float timeOfFix);
std::string VelocityText(double value);

// Satellite selection shown in the tracking window: a DOP "%0.1f"; the kept
// satellite numbers one after another, each "%6d".
std::string DopText(float dop);
std::string SelectionListText(const SatelliteSelection& selection);
