// The simulated receiver's information reports: product information, the
// tracking status of satellites that move across its sky, the UTC record's
// leap second, the enable/disable commands, and the rolled-over week.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "zelk/reports/SignalPackets.h"
#include "zelk/reports/WeekRollover.h"
#include "sim_support.h"
#include "sim/SimSky.h"
#include "zelk/reports/InfoReports.h"
#include "zelk/reports/LeapSecond.h"
#include "zelk/reports/ParameterBytes.h"
#include "zelk/reports/SoftwareVersion.h"
#include "zelk/reports/SvEnable.h"
#include "zelk/reports/SystemData.h"
#include "zelk/reports/TrackingStatus.h"

namespace {
LeapSecondEvent LeapOf(SimDriver& sim)
{
    const auto r = sim.ask({0x38, 0x01, 0x05, 0x00});
    EXPECT_EQ(r.size(), 1u);
    SystemDataHeader h;
    UtcParameters u;
    EXPECT_EQ(DecodeSystemDataHeader(View(r.at(0)), h), DecodeStatus::Ok);
    EXPECT_EQ(DecodeUtcParameters(h.data, u), DecodeStatus::Ok);
    EXPECT_LT(u.wnLsf, 256);   // the 8 bits the satellites broadcast
    const uint32_t week = sim.rx->status().week + (sim.rx->scenario() == "rollover" ? 1024 : 0);
    return LeapSecondFor(u, week);
}
} // namespace

TEST(SimInfo, ProductInformationAnswers)
{
    SimDriver sim;
    const auto v = sim.ask({0x1F});
    ASSERT_EQ(v.size(), 1u);
    SoftwareVersionReport ver;
    ASSERT_EQ(DecodeSoftwareVersion(View(v[0]), ver), DecodeStatus::Ok);
    EXPECT_EQ(VersionNumberText(ver.application), "2.14");
    for (uint8_t sub : {0x41, 0x42}) {
        const auto r = sim.ask({0x8E, sub});
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].id, 0x8F);
        ParameterBytesReport p;
        ASSERT_EQ(DecodeParameterBytes(View(r[0]), p), DecodeStatus::Ok);
        EXPECT_EQ(p.sub, sub);
    }
    EXPECT_EQ(sim.ask({0x8E, 0x42})[0].payload.size(), 19u);
    EXPECT_TRUE(sim.ask({0x1F, 0x00}).empty());   // a request with a byte too many is ignored
}

// Each satellite's position comes from its orbit: over an hour a followed
// satellite moves steadily; over a day satellites rise and set and 8 to 12
// stay in view.
TEST(SimInfo, SatellitesMoveAcrossTheSky)
{
    SimDriver sim;
    sim.run(30);
    auto track = [&] {
        std::map<int, TrackingStatusReport> out;
        for (const SimPacket& p : sim.ask({0x3C, 0x00})) {
            TrackingStatusReport r;
            EXPECT_EQ(DecodeTrackingStatus(View(p), r), DecodeStatus::Ok);
            out[r.prn] = r;
        }
        return out;
    };
    const auto first = track();
    ASSERT_GE(first.size(), 8u);
    sim.run(600);
    const auto later = track();
    int moved = 0;
    for (const auto& [prn, r] : first) {
        const auto it = later.find(prn);
        if (it == later.end())
            continue;
        const double de = ElevationDegrees(it->second) - ElevationDegrees(r);
        double da = std::fabs(AzimuthDegrees(it->second) - AzimuthDegrees(r));
        da = std::min(da, 360 - da);
        // Ten minutes of a GPS orbit: a few degrees, never tens.
        EXPECT_LT(std::fabs(de), 12.0) << prn;
        moved += std::fabs(de) > 0.5 || da > 0.5;
    }
    EXPECT_GE(moved, 6);

    std::set<int> seen;
    int minInView = 99, maxInView = 0;
    for (int minute = 0; minute < 24 * 60; minute += 10) {
        sim.rx->advance(600);
        sim.rx->output().clear();
        const SimStatus& s = sim.rx->status();
        minInView = std::min(minInView, s.satCount);
        maxInView = std::max(maxInView, s.satCount);
        for (const SimSatellite& sat : s.sats)
            if (sat.elevation > 0)
                seen.insert(sat.prn);
    }
    EXPECT_GE(minInView, 8);
    EXPECT_LE(maxInView, 12);
    EXPECT_GE(seen.size(), 24u);   // most of the constellation passes in a day
    // The orbit of a satellite repeats after about a sidereal day.
    const SimSkyPosition a = SimSatelliteSky(5, 1.4e9, 0.7, -1.2), b = SimSatelliteSky(5, 1.4e9 + 86164, 0.7, -1.2);
    EXPECT_NEAR(a.elevation, b.elevation, 1.0);
}

TEST(SimInfo, LeapSecondOfTheUtcRecord)
{
    // Pending: the next end of June or December.
    SimDriver leap(Scenario("leap-second"));
    leap.run(40);
    const LeapSecondEvent e = LeapOf(leap);
    ASSERT_EQ(e.state, LeapSecondEvent::State::Scheduled);
    EXPECT_EQ(e.step, 1);
    EXPECT_TRUE((e.month == 6 && e.day == 30) || (e.month == 12 && e.day == 31)) << e.month << "/" << e.day;
    const uint32_t now = leap.rx->status().week;
    EXPECT_GE(e.week, now);
    EXPECT_LE(e.week, now + 27);
    EXPECT_TRUE(leap.rx->status().minorAlarms & kSimAlarmLeapPending);
    // None pending (seed 1 of "normal"): the last one, at the end of 2016.
    SimDriver none;
    none.run(40);
    const LeapSecondEvent n = LeapOf(none);
    EXPECT_EQ(n.state, LeapSecondEvent::State::None);
}

TEST(SimInfo, EnableDisableCommandsChangeTheSelection)
{
    SimDriver sim;
    sim.run(60);
    int prn = 0;
    for (const SimSatellite& sat : sim.rx->status().sats)
        if (sat.used && !prn)
            prn = sat.prn;
    ASSERT_NE(prn, 0);
    EXPECT_TRUE(sim.ask({0x39, 0x02, uint8_t(prn)}).empty());
    EXPECT_TRUE(sim.ask({0x39, 0x05, 0x00}).empty());
    auto state = [&](uint8_t op) {
        const auto r = sim.ask({0x39, op, 0x00});
        SvEnableReport s;
        EXPECT_EQ(r.size(), 1u);
        EXPECT_EQ(DecodeSvEnable(View(r.at(0)), s), DecodeStatus::Ok);
        EXPECT_EQ(s.operation, op);
        return s;
    };
    SvEnableReport sel = state(3);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(sel.flags[i], i + 1 == prn ? 1 : 0) << i + 1;
    SvEnableReport health = state(6);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(health.flags[i], 1);

    // The next second the disabled satellite is out of the selection but still tracked.
    sim.run(1);
    SatelliteSelection selection;
    DecodeSatelliteSelection(View(sim.ask({0x24}).at(0)), selection);
    for (int i = 0; i < selection.count; ++i)
        EXPECT_NE(std::abs(selection.sv[i]), prn);
    bool tracked = false;
    for (const SimSatellite& sat : sim.rx->status().sats)
        tracked |= sat.prn == prn && sat.tracked && !sat.used;
    EXPECT_TRUE(tracked);

    // Enabling all brings it back; a PRN beyond 32 and an unknown operation are ignored.
    sim.ask({0x39, 0x01, 0x00});
    EXPECT_EQ(state(3).flags[prn - 1], 0);
    const uint32_t ignored = sim.rx->packetsIgnored();
    sim.ask({0x39, 0x02, 33});
    sim.ask({0x39, 0x07, 1});
    sim.ask({0x39, 0x03});
    EXPECT_EQ(sim.rx->packetsIgnored(), ignored + 3);
    // A factory reset enables every satellite again.
    sim.ask({0x39, 0x02, 0x00});
    sim.ask({0x1E, 0x46});
    sim.run(kSimResetPause + 1);
    EXPECT_EQ(state(3).flags[0], 0);
}

TEST(SimInfo, SatelliteHealthOfItsAlmanac)
{
    SimDriver sim;
    sim.run(5);
    const auto r = sim.ask({0x38, 0x01, 0x03, 0x00});
    ASSERT_EQ(r.size(), 1u);
    SystemDataReport health;
    ASSERT_EQ(DecodeSystemDataReport(View(r.at(0)), health), DecodeStatus::Ok);
    ASSERT_TRUE(health.health);
    // Every satellite it may use is healthy; the record is of this week.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(health.healthRecord.health[i], 0) << i + 1;
    EXPECT_EQ(health.healthRecord.currentWeek, sim.rx->status().week);
    EXPECT_EQ(health.healthRecord.weekOfHealth, uint8_t(sim.rx->status().week));
    EXPECT_EQ(health.healthRecord.toaOfHealth, uint8_t(sim.rx->status().timeOfWeek / 4096));
    // Data it does not keep is not answered.
    const uint32_t ignored = sim.rx->packetsIgnored();
    EXPECT_TRUE(sim.ask({0x38, 0x01, 0x02, 0x01}).empty());
    EXPECT_TRUE(sim.ask({0x38, 0x01, 0x03}).empty());
    EXPECT_EQ(sim.rx->packetsIgnored(), ignored + 2);
}

// The rolled-over receiver reports its week 1024 back, and its date with it;
// the correction brings both back to the sky's time.
TEST(SimInfo, RolledOverWeek)
{
    SimDriver sim(Scenario("rollover"));
    sim.run(40);
    const auto out = sim.run(1);   // the time is set by now
    const SimPacket* ab = FindReport(out, 0x8F, 0xAB);
    ASSERT_TRUE(ab);
    PrimaryTiming t;
    ASSERT_EQ(DecodePrimaryTiming(View(*ab), t), DecodeStatus::Ok);
    EXPECT_LT(t.week, 1200);
    EXPECT_LT(t.year, 2003);
    EXPECT_EQ(ApplyWeekRollover(t, BuildGpsWeek()), 1024);
    EXPECT_GE(t.year, 2019);
    EXPECT_EQ(sim.rx->status().unitKind, 0);
}
