#include "display/StatusTexts.h"

#include <cmath>

#include "platform/Text.h"

namespace {
const char* const kReceiverModeNames[] = {
    "Automatic (2D/3D)", "Single Sat (Time)", "Unknown",        "Horizontal (2D)",
    "Full Position (3D)", "DGPS Reference",   "Clock Hold (2D)", "Overdet Clock (Time)",
};
const char* const kGpsStatusNames[] = {
    "Doing Fixes",       "No Time",           "Unknown (2)",       "PDOP Too High",
    "Unknown (4)",       "Unknown (5)",       "Unknown (6)",       "Unknown (7)",
    "No Usable SVs",     "Only 1 SV Usable",  "Only 2 SVs Usable", "Only 3 SVs Usable",
    "Chosen SV Unusable", "Unknown (D)",      "Unknown (E)",       "Unknown (F)",
    "TRAIM Rejected Fix",
};
const char* const kDiscModeNames[] = {
    "Normal",   "Power-up", "Auto Holdover",     "Manual Holdover",  "Recovery", "Fast Recovery",
    "Disabled", "5 Minute Recovery", "Free Run", "Firmware Restart", "Failed",
};
const char* const kDiscActivityNames[] = {
    "Phase Locking", "Osc Warm-up", "Freq Adjust", "Placing PPS",   "Filter Init",
    "Compensating",  "Inactive",    "Restarting",  "Recovery Loop", "Calibration",
};

template <size_t N> constexpr EnumTable Table(const char* const (&names)[N]) { return {names, int(N)}; }

DegreesMinutesText SplitText(double degrees, const char* positive, const char* negative)
{
    const DegreesMinutes dm = SplitDegrees(degrees);
    DegreesMinutesText t;
    t.direction = dm.negative ? negative : positive;
    if (dm.valid) {
        t.minutes = Fmt("%0.6lf", dm.minutes);
        // Minutes that round up to a whole 60 count as the next degree
        // ("37 60.000000" would be no angle at all).
        const bool carry = t.minutes == "60.000000";
        if (carry)
            t.minutes = "0.000000";
        t.degrees = Fmt("%d", int(dm.degrees + (carry ? 1 : 0)));
    } else {
        // "nan", "inf" or the size of an absurd value, never a made-up number.
        t.degrees = Fmt("%g", std::fabs(degrees));
        t.minutes = "-";
    }
    return t;
}
} // namespace

const EnumTable kReceiverModes = Table(kReceiverModeNames);
const EnumTable kGpsStatuses = Table(kGpsStatusNames);
const EnumTable kDiscModes = Table(kDiscModeNames);
const EnumTable kDiscActivities = Table(kDiscActivityNames);

std::string EnumText(const EnumTable& table, unsigned value)
{
    if (value < unsigned(table.count))
        return Fmt("(%d) %s", int(value), table.names[value]);
    return Fmt("Unknown: 0x%02X", value);
}

const char* TimingModeText(uint8_t flags)
{
    if (flags & 0x10)
        return (flags & 0x01) ? "User UTC" : "User GPS";
    if (flags & 0x04)
        return "Not Set";
    return (flags & 0x01) ? "UTC" : "GPS";
}

const char* UtcInfoText(uint8_t flags) { return (flags & 0x08) ? "No UTC Info" : "seconds"; }


std::string DateText(int day, int month, int year)
{
    return Fmt("%s ", MonthShortName(month)) + Fmt("%d, %d", day, year);
}

DegreesMinutes SplitDegrees(double degrees)
{
    DegreesMinutes dm;
    dm.negative = degrees < 0;
    const double mag = std::fabs(degrees);
    // Whole degrees go through an int: anything that cannot be one (NaN,
    // infinity, garbage doubles) is reported as not split.
    if (!std::isfinite(mag) || mag >= 2147483647.0) {
        dm.valid = false;
        return dm;
    }
    dm.degrees = int32_t(mag);
    dm.minutes = (mag - dm.degrees) * 60.0;
    return dm;
}

DegreesMinutesText LatitudeText(double degrees) { return SplitText(degrees, "N", "S"); }
DegreesMinutesText LongitudeText(double degrees) { return SplitText(degrees, "E", "W"); }

double CelsiusToFahrenheit(float t) { return t * 9 * 0.2 + 32; }

std::string TemperatureText(float celsius, bool fahrenheit)
{
    return fahrenheit ? Fmt("%0.1f", CelsiusToFahrenheit(celsius)) : Fmt("%0.2f", double(celsius));
}

const char* TemperatureLabel(bool fahrenheit)
{
    return fahrenheit ? "Temperature (deg F)" : "Temperature (deg C)";
}

std::string TimeOfFixText(float timeOfFix) { return Fmt("TOF = %0.0f", double(timeOfFix)); }

std::string VelocityText(double value) { return Fmt("%0.2f", value); }

std::string DopText(float dop) { return Fmt("%0.1f", double(dop)); }

std::string SelectionListText(const SatelliteSelection& selection)
{
    std::string out;
    for (int i = 0; i < selection.count && i < kLevelRows; ++i)
        out += Fmt("%6d", int(selection.sv[i]));
    return out;
}
