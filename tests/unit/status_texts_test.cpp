#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "display/StatusTexts.h"

TEST(StatusTexts, Enumerations)
{
    struct Case { const EnumTable* table; unsigned value; const char* text; };
    const Case cases[] = {
        {&kReceiverModes, 0, "(0) Automatic (2D/3D)"},
        {&kReceiverModes, 7, "(7) Overdet Clock (Time)"},
        {&kReceiverModes, 8, "Unknown: 0x08"},
        {&kReceiverModes, 255, "Unknown: 0xFF"},
        {&kGpsStatuses, 0, "(0) Doing Fixes"},
        {&kGpsStatuses, 13, "(13) Unknown (D)"},
        {&kGpsStatuses, 16, "(16) TRAIM Rejected Fix"},
        {&kGpsStatuses, 17, "Unknown: 0x11"},
        {&kDiscModes, 7, "(7) 5 Minute Recovery"},
        {&kDiscModes, 10, "(10) Failed"},
        {&kDiscModes, 11, "Unknown: 0x0B"},
        {&kDiscActivities, 1, "(1) Osc Warm-up"},
        {&kDiscActivities, 9, "(9) Calibration"},
        {&kDiscActivities, 10, "Unknown: 0x0A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EnumText(*c.table, c.value), c.text) << c.value;
    EXPECT_EQ(kReceiverModes.count, 8);
    EXPECT_EQ(kGpsStatuses.count, 17);
    EXPECT_EQ(kDiscModes.count, 11);
    EXPECT_EQ(kDiscActivities.count, 10);
}

TEST(StatusTexts, TimingFlags)
{
    struct Case { uint8_t flags; const char* mode; const char* utc; };
    const Case cases[] = {
        {0x00, "GPS", "seconds"},     {0x01, "UTC", "seconds"},     {0x13, "User UTC", "seconds"},
        {0x10, "User GPS", "seconds"}, {0x14, "User GPS", "seconds"}, {0x04, "Not Set", "seconds"},
        {0x05, "Not Set", "seconds"}, {0x0D, "Not Set", "No UTC Info"}, {0x09, "UTC", "No UTC Info"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(TimingModeText(c.flags), c.mode) << int(c.flags);
        EXPECT_STREQ(UtcInfoText(c.flags), c.utc) << int(c.flags);
    }
}

TEST(StatusTexts, Dates)
{
    EXPECT_EQ(DateText(30, 12, 2026), "Dec 30, 2026");
    EXPECT_EQ(DateText(6, 1, 1980), "Jan 6, 1980");
    EXPECT_EQ(DateText(1, 13, 2020), "??? 1, 2020");
    EXPECT_EQ(DateText(1, 0, 2020), "??? 1, 2020");
    EXPECT_STREQ(MonthShortName(-1), "???");
}

TEST(StatusTexts, DegreesAndMinutes)
{
    struct Case { double deg; bool lat; const char* dir; const char* d; const char* m; };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {-0.5 * 57.295779513082195, true, "S", "28", "38.873385"},
        {37.5, true, "N", "37", "30.000000"},
        {0.0, true, "N", "0", "0.000000"},
        {-122.25, false, "W", "122", "15.000000"},
        {179.999999, false, "E", "179", "59.999940"},
        // Minutes that round to 60 carry into the degrees.
        {37.99999999999, true, "N", "38", "0.000000"},
        {-179.9999999999, false, "W", "180", "0.000000"},
        {37.9999999, true, "N", "37", "59.999994"},
        // Not numbers a degree count can hold: said so, never converted.
        {nan, true, "N", "nan", "-"},
        {-inf, false, "W", "inf", "-"},
        {1e300, true, "N", "1e+300", "-"},
    };
    for (const Case& c : cases) {
        const DegreesMinutesText t = c.lat ? LatitudeText(c.deg) : LongitudeText(c.deg);
        EXPECT_EQ(t.direction, c.dir) << c.deg;
        EXPECT_EQ(t.degrees, c.d) << c.deg;
        EXPECT_EQ(t.minutes, c.m) << c.deg;
    }
}

TEST(StatusTexts, Temperature)
{
    struct Case { float c; bool f; const char* text; };
    const Case cases[] = {
        {25.0f, false, "25.00"}, {25.0f, true, "77.0"}, {-40.0f, true, "-40.0"},
        {0.0f, true, "32.0"},    {-3.5f, false, "-3.50"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TemperatureText(c.c, c.f), c.text) << c.c;
    EXPECT_STREQ(TemperatureLabel(false), "Temperature (deg C)");
    EXPECT_STREQ(TemperatureLabel(true), "Temperature (deg F)");
}

TEST(StatusTexts, FixesAndSelection)
{
    EXPECT_EQ(TimeOfFixText(345600.4f), "TOF = 345600");
    EXPECT_EQ(TimeOfFixText(0.5f), "TOF = 0");
    EXPECT_EQ(VelocityText(-0.125), "-0.12");
    EXPECT_EQ(VelocityText(29.080168), "29.08");
    EXPECT_EQ(DopText(1.25f), "1.2");
    EXPECT_EQ(DopText(12.96f), "13.0");

    struct Case { std::vector<int32_t> sv; const char* text; };
    const Case cases[] = {
        {{}, ""},
        {{5, -12, 20}, "     5   -12    20"},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -32}, "     1     2     3     4     5     6     7     8     9    10    11   -32"},
    };
    for (const Case& c : cases) {
        SatelliteSelection sel;
        for (size_t i = 0; i < c.sv.size(); ++i)
            sel.sv[i] = c.sv[i];
        sel.count = int32_t(c.sv.size());
        EXPECT_EQ(SelectionListText(sel), c.text);
    }
}
