// The information reports' decoders against their layouts, the leap second
// date across the 8-bit week wrap, the week-rollover correction, and the
// row and trail models of the tracking and measurement windows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "zelk/reports/WeekRollover.h"
#include "info/InfoSettings.h"
#include "info/InfoTexts.h"
#include "info/SatelliteRows.h"
#include "info/SkyTrails.h"
#include "support/SentPackets.h"
#include "zelk/reports/LeapSecond.h"
#include "zelk/reports/ParameterBytes.h"
#include "zelk/reports/RawMeasurement.h"
#include "zelk/reports/SoftwareVersion.h"
#include "zelk/reports/SvEnable.h"
#include "zelk/reports/SystemData.h"
#include "zelk/reports/TrackingStatus.h"

namespace {
PayloadView View(const Bytes& b) { return PayloadView{b.data(), int(b.size())}; }

Bytes Sized(Bytes b, size_t length)
{
    b.resize(length, 0xEE);
    return b;
}

// A 0x5C as the real receiver sends it: PRN 24, slot 16, acquired, with
// ephemeris, level 34, at 80587 s, 55 deg up at 244 deg.
Bytes Tracking()
{
    return Cat({{24, 16, 1, 1}, Single(34.0f), Single(80587.0f), Single(float(55 * kDegToRad)),
                Single(float(244 * kDegToRad)), {0, 0, 0, 1}});
}

Bytes RawMeas()
{
    return Cat({{7}, Single(1000.0f), Single(41.5f), Single(12345.25f), Single(-2101.5f), Double(80587.125)});
}

// 0x58 with a UTC record: operation 2, type 5, PRN 0, n = 39, 13 unused bytes,
// then A0, A1, delta-t LS, t_ot, WN_t, WN_LSF, DN, delta-t LSF.
Bytes UtcRecord(uint16_t wnLsf, uint16_t dn, int16_t dtls, int16_t dtlsf, uint8_t n = 39)
{
    Bytes b = Cat({{0x02, 0x05, 0x00, n}, Bytes(13, 0x55), Double(-9.3e-10), Single(-8.9e-15f),
                   {uint8_t(uint16_t(dtls) >> 8), uint8_t(dtls)}, Single(405504.0f), {0x00, 0x89},
                   {uint8_t(wnLsf >> 8), uint8_t(wnLsf)}, {uint8_t(dn >> 8), uint8_t(dn)},
                   {uint8_t(uint16_t(dtlsf) >> 8), uint8_t(dtlsf)}});
    return b;
}
} // namespace

// Every fixed-size report decodes at its own length only; another length
// decodes nothing (the windows show such a report as bytes).
TEST(InfoReports, FixedLayoutsRefuseShortAndLongReports)
{
    const Bytes version = {0x01, 0x05, 0x04, 0x03, 0x12, 0x03, 0x56, 0x02, 0x06, 0x12};
    const Bytes sv = Cat({{3}, Bytes(32, 0)});
    struct Case {
        const char* name;
        Bytes report;
        DecodeStatus (*decode)(const Bytes&);
    } cases[] = {
        {"0x45", version, [](const Bytes& b) { SoftwareVersionReport r; return DecodeSoftwareVersion(View(b), r); }},
        {"0x5C", Tracking(), [](const Bytes& b) { TrackingStatusReport r; return DecodeTrackingStatus(View(b), r); }},
        {"0x5A", RawMeas(), [](const Bytes& b) { RawMeasurementReport r; return DecodeRawMeasurement(View(b), r); }},
        {"0x59", sv, [](const Bytes& b) { SvEnableReport r; return DecodeSvEnable(View(b), r); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t n = c.report.size();
        EXPECT_EQ(c.decode(c.report), DecodeStatus::Ok);
        EXPECT_EQ(c.decode(Sized(c.report, n - 1)), DecodeStatus::Length);
        EXPECT_EQ(c.decode(Sized(c.report, n + 1)), DecodeStatus::Length);
        EXPECT_EQ(c.decode(Bytes{}), DecodeStatus::Length);
    }
}

TEST(InfoReports, FieldsAtTheirOffsets)
{
    // The real receiver's 0x45: application 1.05 of 3 Apr 2018, core 3.86 of 6 Feb 2018.
    SoftwareVersionReport v;
    ASSERT_EQ(DecodeSoftwareVersion(View({0x01, 0x05, 0x04, 0x03, 0x12, 0x03, 0x56, 0x02, 0x06, 0x12}), v),
              DecodeStatus::Ok);
    EXPECT_EQ(VersionNumberText(v.application) + " of " + VersionDateText(v.application), "1.05 of 3 Apr 2018");
    EXPECT_EQ(VersionNumberText(v.core) + " of " + VersionDateText(v.core), "3.86 of 6 Feb 2018");
    SoftwareVersionReport odd;
    DecodeSoftwareVersion(View({1, 0, 13, 1, 0, 0, 0, 0, 0, 0}), odd);
    EXPECT_EQ(VersionDateText(odd.application), "1 ??? 2000");

    TrackingStatusReport t;
    ASSERT_EQ(DecodeTrackingStatus(View(Tracking()), t), DecodeStatus::Ok);
    EXPECT_EQ(t.prn, 24);
    EXPECT_EQ(t.channel, 16);
    EXPECT_EQ(t.dataCollection, 1);
    EXPECT_NEAR(ElevationDegrees(t), 55.0, 1e-4);
    EXPECT_NEAR(AzimuthDegrees(t), 244.0, 1e-4);
    const auto row = TrackingRowTexts(t);
    EXPECT_EQ(row[1], "2/0");
    EXPECT_EQ(row[2], "Acquired");
    EXPECT_EQ(row[4], "34.0");
    EXPECT_EQ(row[6], "55.0");
    EXPECT_EQ(row[7], "244.0");
    // A negative azimuth is shown within 0 ... 360.
    TrackingStatusReport west = t;
    west.azimuth = float(-90 * kDegToRad);
    EXPECT_NEAR(AzimuthDegrees(west), 270.0, 1e-4);

    RawMeasurementReport m;
    ASSERT_EQ(DecodeRawMeasurement(View(RawMeas()), m), DecodeStatus::Ok);
    EXPECT_EQ(m.prn, 7);
    EXPECT_FLOAT_EQ(m.level, 41.5f);
    EXPECT_FLOAT_EQ(m.doppler, -2101.5f);
    EXPECT_DOUBLE_EQ(m.measurementTime, 80587.125);
    const auto mrow = RawMeasurementRowTexts(m);
    EXPECT_EQ(mrow[3], "12345.25");
    EXPECT_EQ(mrow[5], "80587.125");

    Bytes svBytes = Cat({{6}, Bytes(32, 0)});
    svBytes[1] = 1;    // satellite 1
    svBytes[32] = 1;   // satellite 32
    SvEnableReport sv;
    ASSERT_EQ(DecodeSvEnable(View(svBytes), sv), DecodeStatus::Ok);
    EXPECT_EQ(sv.operation, 6);
    EXPECT_EQ(sv.flags[0], 1);
    EXPECT_EQ(sv.flags[1], 0);
    EXPECT_EQ(sv.flags[31], 1);
    uint8_t cmd[kSvCommandLength];
    BuildSvCommand(SvOperation::Disable, 12, cmd);
    EXPECT_EQ(Bytes(cmd, cmd + 3), (Bytes{0x39, 0x02, 0x0C}));

    // 8F-42 of 19 bytes: 18 rows, offsets 1 ... 18 counted from the sub-code.
    Bytes prod = Cat({{0x42}, Bytes(18, 0)});
    prod[1] = 0xAB;
    prod[18] = 0x07;
    ParameterBytesReport pr;
    ASSERT_EQ(DecodeParameterBytes(View(prod), pr), DecodeStatus::Ok);
    EXPECT_EQ(pr.sub, 0x42);
    EXPECT_EQ(pr.count, 18);
    EXPECT_EQ(ParameterRow(pr, 0).offset, "1");
    EXPECT_EQ(ParameterRow(pr, 0).hex, "AB");
    EXPECT_EQ(ParameterRow(pr, 0).decimal, "171");
    EXPECT_EQ(ParameterRow(pr, 17).offset, "18");
    EXPECT_EQ(ParameterRow(pr, 18).offset, "");
    EXPECT_EQ(DecodeParameterBytes(View(Bytes{}), pr), DecodeStatus::Length);
    ASSERT_EQ(DecodeParameterBytes(View({0x41}), pr), DecodeStatus::Ok);
    EXPECT_EQ(pr.count, 0);

    EXPECT_EQ(UndecodedReportText(0x5A, prod.data(), 3), "0x5A of 3 bytes, not decoded: 42 AB 00");
    EXPECT_EQ(UndecodedReportText(0x5C, prod.data(), 19, 2), "0x5C of 19 bytes, not decoded: 42 AB ...");
}

// The UTC record of 0x58 at its offsets (from the first data byte), and a
// record with fewer data bytes than its layout refused.
TEST(InfoReports, UtcRecordOfSystemData)
{
    const Bytes b = UtcRecord(137, 7, 18, 19);
    SystemDataHeader h;
    ASSERT_EQ(DecodeSystemDataHeader(View(b), h), DecodeStatus::Ok);
    EXPECT_EQ(h.type, 5);
    UtcParameters u;
    ASSERT_EQ(DecodeUtcParameters(h.data, u), DecodeStatus::Ok);
    EXPECT_DOUBLE_EQ(u.a0, -9.3e-10);
    EXPECT_FLOAT_EQ(u.a1, -8.9e-15f);
    EXPECT_EQ(u.deltaTls, 18);
    EXPECT_FLOAT_EQ(u.tot, 405504.0f);
    EXPECT_EQ(u.wnT, 0x89);
    EXPECT_EQ(u.wnLsf, 137);
    EXPECT_EQ(u.dn, 7);
    EXPECT_EQ(u.deltaTlsf, 19);

    // n says 39 but the packet stops 2 bytes short: nothing decoded.
    const Bytes cut(b.begin(), b.end() - 2);
    EXPECT_EQ(DecodeSystemDataHeader(View(cut), h), DecodeStatus::Short);
    EXPECT_EQ(DecodeUtcParameters(h.data, u), DecodeStatus::Length);
    // n of 30: the record is too short for its layout even with bytes to spare.
    const Bytes small = UtcRecord(137, 7, 18, 19, 30);
    ASSERT_EQ(DecodeSystemDataHeader(View(small), h), DecodeStatus::Ok);
    EXPECT_EQ(h.data.length, 30);
    EXPECT_EQ(DecodeUtcParameters(h.data, u), DecodeStatus::Length);
}

// WN_LSF is sent as its low 8 bits and resolved against the current week,
// from 128 weeks back to 127 ahead.
TEST(InfoReports, LeapSecondDateAcrossTheEightBitWeekWrap)
{
    struct Case {
        const char* name;
        uint16_t wnLsf, dn;
        int16_t dtls, dtlsf;
        uint32_t currentWeek;
        LeapSecondEvent::State state;
        uint32_t week;
        const char* text;
    } cases[] = {
        {"end of 2016, announced weeks ahead", 137, 7, 17, 18, 1920, LeapSecondEvent::State::Scheduled, 1929,
         "31 Dec 2016 23:59:60 UTC"},
        {"the full week sent is read by its low bits", 1929, 7, 17, 18, 1929, LeapSecondEvent::State::Scheduled, 1929,
         "31 Dec 2016 23:59:60 UTC"},
        {"ahead across the wrap: week 2303 (low bits 255), WN_LSF 1", 1, 1, 18, 19, 2303,
         LeapSecondEvent::State::Scheduled, 2305, "10 Mar 2024 23:59:60 UTC"},
        {"behind across the wrap: week 2305 (low bits 1), WN_LSF 255", 255, 7, 18, 19, 2305,
         LeapSecondEvent::State::Scheduled, 2303, "2 Mar 2024 23:59:60 UTC"},
        {"127 weeks ahead is ahead", uint16_t((2303 + 127) & 0xFF), 1, 18, 19, 2303,
         LeapSecondEvent::State::Scheduled, 2430, nullptr},
        {"128 weeks away is behind", uint16_t((2303 + 128) & 0xFF), 1, 18, 19, 2303,
         LeapSecondEvent::State::Scheduled, 2175, nullptr},
        {"a dropped second", 59, 3, 36, 35, 1850, LeapSecondEvent::State::Scheduled, 1851,
         "30 Jun 2015 23:59:58 UTC"},
        {"a step of two seconds", 59, 3, 16, 18, 1850, LeapSecondEvent::State::Scheduled, 1851,
         "30 Jun 2015 24:00:00 UTC, step +2 s"},
        {"nothing scheduled", 137, 7, 18, 18, 2300, LeapSecondEvent::State::None, 0, ""},
        {"day number 0", 137, 0, 18, 19, 1929, LeapSecondEvent::State::BadDayNumber, 1929, "day number 0 is not 1-7"},
        {"day number 8", 137, 8, 18, 19, 1929, LeapSecondEvent::State::BadDayNumber, 1929, "day number 8 is not 1-7"},
        {"near week 0 nothing resolves below it", 250, 1, 18, 19, 3, LeapSecondEvent::State::Scheduled, 250, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UtcParameters u;
        u.wnLsf = c.wnLsf;
        u.dn = c.dn;
        u.deltaTls = c.dtls;
        u.deltaTlsf = c.dtlsf;
        const LeapSecondEvent e = LeapSecondFor(u, c.currentWeek);
        EXPECT_EQ(e.state, c.state);
        if (c.state != LeapSecondEvent::State::None)
            EXPECT_EQ(e.week, c.week);
        if (c.text)
            EXPECT_EQ(LeapSecondText(e), c.text);
    }
}

TEST(InfoReports, WeekRolloverCorrection)
{
    EXPECT_EQ(GpsWeekOfDate(1980, 1, 6), 0u);
    EXPECT_EQ(GpsWeekOfDate(1980, 1, 5), 0u);
    EXPECT_EQ(GpsWeekOfDate(1999, 8, 22), 1024u);
    EXPECT_EQ(GpsWeekOfDate(2019, 4, 7), 2048u);
    EXPECT_EQ(GpsWeekOfDate(2026, 12, 30), 2451u);
    EXPECT_GE(BuildGpsWeek(), 2451u);

    struct Case {
        const char* name;
        int year;
        unsigned month, day;   // build date
        uint32_t reported, expected;
    } cases[] = {
        {"the real one: week 1053 in 2019", 2026, 12, 30, 1053, 2077},
        {"a genuine log of 2015 stays", 2026, 12, 30, 1849, 1849},
        {"the first week that needs none", 2026, 12, 30, 2451 - 1024, 2451 - 1024},
        {"the last week that needs one", 2026, 12, 30, 2451 - 1025, 2451 - 1},
        {"two rollovers back", 2026, 12, 30, 402, 2450},
        {"a week beyond the build date stays", 2026, 12, 30, 2600, 2600},
        {"built just after the second rollover", 2019, 4, 10, 5, 1029},
        {"built just after the second rollover, week 1024", 2019, 4, 10, 1024, 1024},
        {"built within 1024 weeks of the epoch: nothing is moved", 1995, 1, 1, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CorrectedGpsWeek(GpsWeekOfDate(c.year, c.month, c.day), c.reported), c.expected);
    }

    // Reports at Monday 01:00:18 GPS (01:00:00 UTC with the 18 s offset),
    // dated as the receiver thinks; the date and time shown come from the
    // corrected week and the time of week.
    const uint32_t build = GpsWeekOfDate(2026, 12, 30);
    struct Report {
        const char* name;
        uint16_t week;
        uint8_t flags;
        int32_t added;
        uint16_t year;
        uint8_t month, day, hour, second;
    } reports[] = {
        {"UTC time: the offset is taken off", 1053, 0x01, 1024, 2019, 10, 28, 1, 0},
        {"GPS time: no offset", 1053, 0x00, 1024, 2019, 10, 28, 1, 18},
        {"a time that is not set stays", 1053, 0x05, 0, 2000, 3, 14, 7, 7},
        {"a genuine week stays", 1849, 0x01, 0, 2000, 3, 14, 7, 7},
    };
    for (const Report& r : reports) {
        SCOPED_TRACE(r.name);
        PrimaryTiming t;
        t.week = r.week;
        t.timeOfWeek = 86400 + 3600 + 18;
        t.utcOffset = 18;
        t.timingFlags = r.flags;
        t.year = 2000, t.month = 3, t.day = 14, t.hours = 7, t.seconds = 7;
        t.weekCorrection = 99;   // left from an earlier report: replaced when corrected
        EXPECT_EQ(ApplyWeekRollover(t, build), r.added);
        EXPECT_EQ(t.week, r.week + r.added);
        if (r.added)
            EXPECT_EQ(t.weekCorrection, r.added);
        EXPECT_EQ(t.year, r.year);
        EXPECT_EQ(t.month, r.month);
        EXPECT_EQ(t.day, r.day);
        EXPECT_EQ(t.hours, r.hour);
        EXPECT_EQ(t.seconds, r.second);
    }
}

// Own row, else a free row, else the oldest; a row is blanked by the fifth
// aging step after its report.
TEST(InfoRows, PlacementAndAging)
{
    SatelliteRows rows;
    EXPECT_EQ(rows.place(5), 0);
    EXPECT_EQ(rows.place(9), 1);
    EXPECT_EQ(rows.place(5), 0);        // its own row
    for (int prn = 10; prn < 20; ++prn)
        rows.place(prn);                 // rows 2 ... 11
    EXPECT_EQ(rows.rowOf(19), 11);
    rows.age();
    rows.place(9);                       // row 1 is the youngest now
    EXPECT_EQ(rows.place(30), 0);        // all rows taken: the oldest (ties: the first)
    EXPECT_EQ(rows.rowOf(5), -1);

    // Five steps blank a row that got no report; each report restarts its count.
    SatelliteRows r2;
    r2.place(3);
    r2.place(4);
    uint32_t blanked = 0;
    for (int step = 1; step <= 4; ++step) {
        blanked |= r2.age();
        r2.place(4);
    }
    EXPECT_EQ(blanked, 0u);
    EXPECT_EQ(r2.age(), 1u << 0);        // row of satellite 3, 5 steps after its report
    EXPECT_FALSE(r2.live(0));
    EXPECT_TRUE(r2.live(1));
    // A blanked row is free, and a satellite coming back takes its old row.
    EXPECT_EQ(r2.place(3), 0);
    EXPECT_EQ(r2.place(8), 2);
}

TEST(InfoRows, SkyTrailsKeepRecentPositions)
{
    SkyTrails trails;
    trails.add(7, 100, 30);
    trails.add(7, 100.5f, 30);           // moved less than a degree: not kept
    EXPECT_EQ(trails.count(7), 1);
    for (int i = 1; i <= 40; ++i)
        trails.add(7, 100 + 2.0f * i, 30);
    EXPECT_EQ(trails.count(7), kTrailPoints);
    EXPECT_FLOAT_EQ(trails.point(7, kTrailPoints - 1).azimuth, 180);   // newest last
    EXPECT_FLOAT_EQ(trails.point(7, 0).azimuth, 180 - 2.0f * (kTrailPoints - 1));
    trails.add(7, 300, 60);              // a jump starts a new trail
    EXPECT_EQ(trails.count(7), 1);
    for (float bad : {std::nanf(""), -1.0f, 91.0f})
        trails.add(8, 10, bad);
    trails.add(8, std::nanf(""), 10);
    trails.add(300, 10, 10);
    trails.add(-1, 10, 10);
    EXPECT_EQ(trails.count(8), 0);
    EXPECT_EQ(trails.count(300), 0);
    EXPECT_NEAR(SkySeparationDeg({0, 90}, {123, 90}), 0.0, 1e-6);
    EXPECT_NEAR(SkySeparationDeg({0, 0}, {90, 0}), 90.0, 1e-6);
}

TEST(InfoRows, WeekRolloverSettingInTheIniFile)
{
    const std::string dir = testing::TempDir() + "/info_ini";
    std::remove((dir + "/q.INI").c_str());
    const std::string path = dir + "/q.INI";
    WeekRolloverSetting d = ReadWeekRolloverIni(path);   // no file
    EXPECT_EQ(d.mode, WeekRolloverMode::Automatic);
    EXPECT_FALSE(d.replays);

    {
        std::filesystem::create_directories(dir);
        std::ofstream f(path);
        f << "[ComPort]\nBaudRate=19200\n[Display]\nWeekRollover=7\nWeekRolloverReplays=yes\n";
    }
    d = ReadWeekRolloverIni(path);       // values other than 0 and 1: defaults
    EXPECT_EQ(d.mode, WeekRolloverMode::Automatic);
    EXPECT_FALSE(d.replays);

    ASSERT_TRUE(WriteWeekRolloverIni(path, {WeekRolloverMode::Off, true}));
    d = ReadWeekRolloverIni(path);
    EXPECT_EQ(d.mode, WeekRolloverMode::Off);
    EXPECT_TRUE(d.replays);
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("BaudRate=19200"), std::string::npos);   // the port's section is kept
}

// The 66 tracking reports of the real timing receiver's capture.
TEST(InfoReports, RealTrackingReportsDecode)
{
    const std::string path = QUORLAN_SHARED_DATA "/timing-capture-2.zlk";
    std::ifstream f(path, std::ios::binary);
    if (!f)
        GTEST_SKIP() << "capture " << path << " not found";
    const Bytes bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto ch = std::make_unique<PortChannel>();
    ResetPortChannel(*ch, 0);
    int reports = 0, decoded = 0;
    FeedBytes(*ch, bytes.data(), uint32_t(bytes.size()), [&](PortChannel& c) {
        if ((c.packetId & 0xFF) != 0x5C)
            return;
        ++reports;
        TrackingStatusReport r;
        if (DecodeTrackingStatus(PayloadView{c.packetBuffer, c.packetLength}, r) != DecodeStatus::Ok)
            return;
        ++decoded;
        EXPECT_GE(r.prn, 1);
        EXPECT_LE(r.prn, 32);
        EXPECT_EQ(r.channel % 8, 0);
        EXPECT_LE(r.acquisition, 2);
        EXPECT_GE(ElevationDegrees(r), 0.0);
        EXPECT_LE(ElevationDegrees(r), 90.0);
        EXPECT_GE(AzimuthDegrees(r), 0.0);
        EXPECT_LT(AzimuthDegrees(r), 360.0);
        // Whole degrees, sent in radians.
        EXPECT_NEAR(ElevationDegrees(r), std::round(ElevationDegrees(r)), 1e-3);
        EXPECT_GE(r.lastMeasurement, 80586.0f);
        EXPECT_LE(r.lastMeasurement, 80624.0f);
    });
    EXPECT_EQ(reports, 66);
    EXPECT_EQ(decoded, 66);
}
