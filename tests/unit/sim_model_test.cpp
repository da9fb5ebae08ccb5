/*
 * Drives a simulated receiver with command packets and simulated seconds, then checks the state it
 * keeps and the packets it sends. The helpers build raw commands; a SimDriver sends them with ask
 * and moves the clock with run or runUntil. Many tests hold a reference to the receiver's status,
 * which follows the receiver as it runs, so a value to be compared later has to be copied first.
 * Some commands show their effect at once, others are checked after a further second has run.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "zelk/reports/SignalPackets.h"
#include "zelk/reports/TimingPackets.h"
#include "sim_support.h"

namespace {
// The number of fixes takes bytes 4 to 7; the last four bytes stay zero.
std::vector<uint8_t> SurveyLength(uint32_t fixes)
{
    std::vector<uint8_t> p = {0x8E, 0xA9, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    PutU32(fixes, &p[4]);
    return p;
}

// Both forms carry the id 0x32 and differ only in length: 1 + 3 * 8 = 25 bytes for doubles, 1 + 3
// * 4 = 13 for singles. The angles are in radians.
std::vector<uint8_t> Position(double lat, double lon, double alt, bool dbl)
{
    std::vector<uint8_t> p(dbl ? 25 : 13);
    p[0] = 0x32;
    const double v[] = {lat, lon, alt};
    for (int i = 0; i < 3; ++i) {
        if (dbl)
            PutDouble(v[i], &p[1 + 8 * i]);
        else
            PutSingle(float(v[i]), &p[1 + 4 * i]);
    }
    return p;
}

// Takes the value as raw bits because its meaning depends on the mode: a float in volts for mode
// 0, an integer count for mode 1. This also lets a test send a NaN pattern unchanged.
std::vector<uint8_t> SetDac(uint8_t mode, uint32_t bits)
{
    std::vector<uint8_t> p = {0x8E, 0xA0, mode, 0, 0, 0, 0};
    PutU32(bits, &p[3]);
    return p;
}

// Goes through the packet's byte form and back, so that PutU32 in SetDac writes the same bytes as
// PutSingle would. For example, 1.5f becomes 0x3FC00000.
uint32_t Bits(float v)
{
    uint8_t b[4];
    PutSingle(v, b);
    return GetU32(b);
}
} // namespace

TEST(SimModel, SurveyRunsToFullAndFixesThePosition)
{
    SimDriver sim;
    sim.ask(SurveyLength(120));
    const SimStatus& s = sim.rx->status();
    EXPECT_TRUE(s.surveyActive);
    EXPECT_TRUE(s.minorAlarms & kSimAlarmSurvey);
    // Progress may stand still from one second to the next but must not fall; the callback checks
    // this at every step, not just at the end.
    int lastProgress = 0;
    const int took = sim.runUntil([&](const SimStatus& st) {
        EXPECT_GE(st.surveyProgress, lastProgress);
        lastProgress = st.surveyProgress;
        return st.surveyProgress == 100;
    }, 400);
    // A survey of 120 fixes must not be full within the first 120 seconds.
    ASSERT_GT(took, 120);
    EXPECT_TRUE(s.positionKnown);
    EXPECT_FALSE(s.surveyActive);
    EXPECT_TRUE(s.savedPosition);   // the save flag was set
    EXPECT_EQ(s.minorAlarms & (kSimAlarmSurvey | kSimAlarmNoStoredPosition), 0);
    EXPECT_EQ(s.receiverMode, 7);   // overdetermined clock once the position is fixed
    // A copy, since s changes with the receiver. The comparison after 30 seconds is exact: even a
    // tiny drift fails.
    const double lat = s.latitude;
    sim.run(30);
    EXPECT_EQ(s.latitude, lat);     // a fixed position no longer moves
}

// With no fixes to collect, progress has no total to be a share of; it must still read 100, and
// the position must become known within 60 seconds.
TEST(SimModel, ZeroLengthSurveyCompletesAtOnceWithoutDividingByZero)
{
    SimDriver sim;
    sim.ask(SurveyLength(0));
    EXPECT_GT(sim.runUntil([](const SimStatus& st) { return st.positionKnown; }, 60), 0);
    EXPECT_EQ(sim.rx->status().surveyProgress, 100);
}

TEST(SimModel, FrequencyReferenceDisciplinesFromPowerUpToNormal)
{
    SimDriver sim;
    const SimStatus& s = sim.rx->status();
    sim.run(5);
    EXPECT_EQ(s.discMode, 1);       // power-up
    EXPECT_EQ(s.discActivity, 1);   // oscillator warm-up
    EXPECT_TRUE(s.minorAlarms & kSimAlarmNotDisciplining);
    // Recovery, mode 4, is passed on the way to mode 0 and can't be seen once the wait is over, so
    // the callback remembers it.
    bool sawRecovery = false;
    const int took = sim.runUntil([&](const SimStatus& st) {
        sawRecovery = sawRecovery || st.discMode == 4;
        return st.discMode == 0;
    }, 1200);
    ASSERT_GT(took, 0);
    EXPECT_TRUE(sawRecovery);
    // Locked: the offsets shrink and stay small.
    sim.run(900);
    double worst = 0;
    // Checked second by second, so a short loss of lock in the middle fails the test too. The
    // voltage limits keep well inside the 0 to 5 V span.
    for (int i = 0; i < 100; ++i) {
        sim.run(1);
        worst = std::max(worst, double(std::abs(s.ppsOffset)));
        EXPECT_EQ(s.discMode, 0);
        EXPECT_LT(std::abs(s.clockOffset), 0.1f);
        EXPECT_GT(s.dacVoltage, 1.0f);
        EXPECT_LT(s.dacVoltage, 4.0f);
    }
    EXPECT_LT(worst, 20.0);
    EXPECT_EQ(s.minorAlarms & kSimAlarmNotDisciplining, 0);
}

TEST(SimModel, DiscipliningCommandsMoveTheLoop)
{
    SimDriver sim(Scenario("holdover"));
    const SimStatus& s = sim.rx->status();
    sim.run(10);
    // The order of the rows matters, as each starts from the mode the one before it left. Code 2
    // gives mode 3 in the second row but stays at 6 in the fifth, because the fourth has disabled
    // disciplining.
    struct Step { uint8_t code; uint8_t mode; } steps[] = {
        {3, 4},   // leave manual holdover: recovery
        {2, 3},   // enter manual holdover
        {1, 4},   // enter recovery
        {4, 6},   // disable
        {2, 6},   // holdover refused while disabled
        {5, 4},   // enable: recovery
        {9, 4},   // unknown code ignored
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(int(st.code));
        sim.ask({0x8E, 0xA3, st.code});
        sim.run(1);
        EXPECT_EQ(s.discMode, st.mode);
    }
    sim.ask({0x8E, 0xA3, 2});
    sim.run(5);
    // Copied before the next run; holdover then has to grow by one for each of the five seconds.
    const uint32_t h = s.holdover;
    sim.run(5);
    EXPECT_EQ(s.holdover, h + 5);
}

TEST(SimModel, DacIsSetByHandOnlyWhileDiscipliningIsDisabled)
{
    SimDriver sim(Scenario("holdover"));
    const SimStatus& s = sim.rx->status();
    // Disciplining is still enabled here, so the first command must leave this voltage untouched.
    // Only after code 4 do the settings in the table take effect.
    const float before = s.dacVoltage;
    sim.ask(SetDac(0, Bits(1.5f)));
    EXPECT_EQ(s.dacVoltage, before);

    sim.ask({0x8E, 0xA3, 4});
    // The count 0x80000 is 524288, half of 2^20, and so gives 2.5 V. The last row relies on the
    // one before it: the value kept when NaN is refused is the 0 V left by the clamp.
    struct Case { uint8_t mode; uint32_t bits; float volts; } cases[] = {
        {0, Bits(1.5f), 1.5f},
        {1, 0x80000, 2.5f},          // half of the 0 ... 5 V span
        {1, 0xFFFFFFFF, 5.0f},       // beyond full scale: clamped
        {0, Bits(-3.0f), 0.0f},      // below the range: clamped
        {0, 0x7FC00000, 0.0f},       // NaN: refused, value kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        sim.ask(SetDac(c.mode, c.bits));
        sim.run(1);
        EXPECT_NEAR(s.dacVoltage, c.volts, 1e-4);
    }
    // At the end of the range: the critical alarm and the minor one.
    EXPECT_TRUE(s.criticalAlarms & kSimCriticalDacAtRail);
    // Both alarms depend on the table ending at 0 V; a new last row with a voltage in mid-range
    // would break these checks.
    EXPECT_TRUE(s.minorAlarms & kSimAlarmDacNearRail);
    // A DAC off the working point makes the PPS run away.
    sim.ask(SetDac(0, Bits(3.5f)));
    sim.run(1);
    // Taken after one second at the new voltage, so the drift is measured over the 20 seconds that
    // follow: more than 5 per second on average, in either direction.
    const float p0 = s.ppsOffset;
    sim.run(20);
    EXPECT_GT(std::abs(s.ppsOffset - p0), 100.0f);
}

TEST(SimModel, ColdResetRestartsSurveyAndDiscipliningAndPausesReports)
{
    SimDriver sim;
    const SimStatus& s = sim.rx->status();
    sim.ask(SurveyLength(100));
    sim.run(200);
    // These three make sure that the state before the reset differs from what the reset must bring
    // back. Otherwise the checks after it could pass without the reset having done anything.
    ASSERT_TRUE(s.positionKnown);
    ASSERT_NE(s.discMode, 1);
    ASSERT_TRUE(s.almanacComplete);

    sim.ask({0x1E, 0x4B});
    // Requests during the reset go unanswered.
    EXPECT_TRUE(sim.ask({0x24}).empty());
    // Two silent seconds, then the reports return in the third as a pair, of which the second is
    // the supplemental timing packet decoded below.
    EXPECT_TRUE(sim.run(1).empty());
    EXPECT_TRUE(sim.run(1).empty());
    const auto out = sim.run(1);
    ASSERT_EQ(out.size(), 2u);
    SupplementalTiming ac;
    ASSERT_EQ(DecodeSupplementalTiming(View(out[1]), ac), DecodeStatus::Ok);
    EXPECT_EQ(ac.surveyProgress, 0);
    EXPECT_EQ(ac.discMode, 1);
    EXPECT_TRUE(ac.minorAlarms & kSimAlarmSurvey);
    EXPECT_TRUE(ac.minorAlarms & kSimAlarmAlmanac);
    EXPECT_FALSE(s.positionKnown);
    EXPECT_EQ(sim.ask({0x24}).size(), 1u);
}

TEST(SimModel, ResetsTable)
{
    // Hot and warm resets keep the survey result and the settings, a cold one loses only the
    // survey, a factory reset loses both.
    struct Case {
        const char* what;
        std::vector<uint8_t> reset;
        bool surveyRestarts, settingsKept;
    } cases[] = {
        {"hot", {0x25}, false, true},
        {"warm", {0x1E, 0x0E}, false, true},
        {"cold", {0x1E, 0x4B}, true, true},
        {"factory", {0x1E, 0x46}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimDriver sim;
        // 50 fixes fit well into the 120 seconds run below, so the position is known before the
        // reset. The values 50 and 0x84 also serve as marks: they are gone after a factory reset,
        // so neither is the default.
        sim.ask(SurveyLength(50));
        sim.ask({0x8E, 0x4E, 0x84});
        sim.run(120);
        ASSERT_TRUE(sim.rx->status().positionKnown);
        sim.ask(c.reset);
        EXPECT_EQ(sim.rx->status().pauseSeconds, kSimResetPause);
        EXPECT_TRUE(sim.run(kSimResetPause).empty());
        EXPECT_FALSE(sim.run(1).empty());
        // Comparing two truth values checks both directions with one column: where the survey does
        // not restart, progress must be other than 0.
        EXPECT_EQ(sim.rx->status().surveyProgress == 0, c.surveyRestarts);
        EXPECT_EQ(sim.rx->settings().ppsQualifier == 0x84, c.settingsKept);
        EXPECT_EQ(sim.rx->settings().surveyLength == 50, c.settingsKept);
    }
}

TEST(SimModel, PositionCommandsSetSaveAndDelete)
{
    SimDriver sim;
    const SimStatus& s = sim.rx->status();
    sim.run(30);
    for (bool dbl : {true, false}) {
        SCOPED_TRACE(dbl);
        // A quarter of pi and minus half of pi: 45 degrees north, 90 degrees west.
        const double lat = 0.7853981633974483, lon = -1.5707963267948966;
        sim.ask(Position(lat, lon, 100.0, dbl));
        EXPECT_TRUE(s.positionKnown);
        EXPECT_FALSE(s.surveyActive);
        // A double must arrive bit for bit, hence the tolerance of 0. A single is rounded on the
        // way, here by less than 1e-7 radians.
        EXPECT_NEAR(s.latitude, lat, dbl ? 0 : 1e-7);
        EXPECT_NEAR(s.longitude, lon, dbl ? 0 : 1e-7);
        EXPECT_EQ(s.altitude, 100.0);
        sim.run(1);
        EXPECT_NEAR(s.latitude, lat, 1e-7);
        // Far from where the antenna is: the receiver doubts it.
        EXPECT_TRUE(s.minorAlarms & kSimAlarmPositionQuestionable);
    }
    // No place on earth: refused.
    const double lat = s.latitude;
    // 4.0 radians lies beyond the pole at about 1.57. NaN needs its own case because every
    // ordering comparison with it is false, so a test for "too large" alone would let it through.
    sim.ask(Position(4.0, 0, 0, true));
    sim.ask(Position(std::nan(""), 0, 0, true));
    EXPECT_EQ(s.latitude, lat);

    sim.ask({0x8E, 0xA6, 1});
    EXPECT_TRUE(s.savedPosition);
    EXPECT_EQ(s.minorAlarms & kSimAlarmNoStoredPosition, 0);
    sim.ask({0x8E, 0xA6, 2});
    EXPECT_FALSE(s.savedPosition);
    EXPECT_TRUE(s.minorAlarms & kSimAlarmNoStoredPosition);
    // Code 0 drops the position and starts a new survey; with no position held there is nothing
    // left to doubt, so that alarm clears as well.
    sim.ask({0x8E, 0xA6, 0});
    EXPECT_TRUE(s.surveyActive);
    EXPECT_FALSE(s.positionKnown);
    EXPECT_EQ(s.surveyProgress, 0);
    EXPECT_EQ(s.minorAlarms & kSimAlarmPositionQuestionable, 0);
}

TEST(SimModel, ScenariosDiffer)
{
    // The rows with unit kind 0 expect mode 6, disciplining disabled, while antenna-open stays in
    // power-up for the whole minute.
    struct Case {
        const char* name;
        uint8_t unitKind;
        bool antennaOpen;
        uint8_t discMode;   // after 60 s: this one
        uint8_t orDiscMode; // or this one (a loop past power-up may have locked already)
    } cases[] = {
        {"normal", 1, false, 4, 0},
        {"freqref", 1, false, 4, 0},
        {"timing", 0, false, 6, 6},
        {"antenna-open", 1, true, 1, 1},
        {"holdover", 1, false, 3, 3},
        {"leap-second", 1, false, 4, 0},
        {"rollover", 0, false, 6, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimDriver sim(Scenario(c.name));
        const SimStatus& s = sim.rx->status();
        const auto first = sim.run(1);
        sim.run(59);
        EXPECT_EQ(s.unitKind, c.unitKind);
        EXPECT_TRUE(s.discMode == c.discMode || s.discMode == c.orDiscMode) << int(s.discMode);
        // The cast turns the masked bit, whatever its place, into true or false so that it can be
        // compared with the column.
        EXPECT_EQ(bool(s.minorAlarms & kSimAlarmAntennaOpen), c.antennaOpen);
        const auto levels = sim.ask({0x27});
        ASSERT_EQ(levels.size(), 1u);
        if (c.antennaOpen) {
            // The first payload byte is the number of satellites that follow: none with the
            // antenna open, at least 8 otherwise.
            EXPECT_EQ(levels[0].payload[0], 0);
            EXPECT_EQ(s.gpsStatus, 8);   // No Usable SVs
            EXPECT_TRUE(s.minorAlarms & kSimAlarmNotTracking);
        } else {
            EXPECT_GE(levels[0].payload[0], 8);
            EXPECT_EQ(s.gpsStatus, 0);
        }
        // A unit without a disciplined oscillator must not raise the alarms that belong to one.
        if (c.unitKind == 0)
            EXPECT_EQ(s.minorAlarms & (kSimAlarmNotDisciplining | kSimAlarmDacNearRail), 0);
    }
    // Holdover: the duration counts up and the PPS drifts.
    SimDriver hold(Scenario("holdover", 7));
    hold.run(1);
    const float p0 = hold.rx->status().ppsOffset;
    hold.run(600);
    // 1 + 600 seconds: the count includes the very first one.
    EXPECT_EQ(hold.rx->status().holdover, 601u);
    EXPECT_GT(std::abs(hold.rx->status().ppsOffset - p0), 20.0f);
}

TEST(SimModel, OptionsAreCheckedAndUnknownScenariosListTheKnownOnes)
{
    std::string error;
    EXPECT_TRUE(CheckSimOptions(SimOptions{}, &error));
    EXPECT_FALSE(CheckSimOptions(Scenario("bogus"), &error));
    // The message must name the scenario that was refused as well as the known ones. This has to
    // come before the speed checks, which write to the same string.
    for (const char* name : {"bogus", "normal", "freqref", "timing", "antenna-open", "holdover"})
        EXPECT_NE(error.find(name), std::string::npos) << name;
    // Zero, negative, not a number and far too large: each must be refused by itself, with the
    // other options at their defaults.
    for (double speed : {0.0, -1.0, std::nan(""), 1e9}) {
        SimOptions o;
        o.speed = speed;
        EXPECT_FALSE(CheckSimOptions(o, &error)) << speed;
    }
}

TEST(SimModel, SameSeedSameRunOtherSeedOtherRun)
{
    // Collects the raw bytes of 300 seconds, so two runs are equal only if every packet and its
    // timing order agree. A signal level request goes in at i = 0, 7, ... 294, 43 in all, to cover
    // answers as well as the timed reports.
    auto run = [](uint32_t seed) {
        SimDriver sim(Scenario("normal", seed));
        std::vector<uint8_t> all;
        for (int i = 0; i < 300; ++i) {
            sim.rx->advance(1);
            if (i % 7 == 0) {
                const auto f = Frame({0x27});
                sim.rx->receive(f.data(), f.size());
            }
            const auto out = sim.rx->takeOutput();
            all.insert(all.end(), out.begin(), out.end());
        }
        return all;
    };
    const auto a = run(42);
    EXPECT_EQ(a, run(42));
    EXPECT_NE(a, run(43));
    // freqref is another name for normal.
    SimDriver n(Scenario("normal", 5)), f(Scenario("freqref", 5));
    // Nothing is sent before the clock moves, so the outputs compared below hold just the 50
    // seconds.
    EXPECT_EQ(ParsePackets(n.rx->takeOutput()).size(), 0u);
    n.rx->advance(50);
    f.rx->advance(50);
    EXPECT_EQ(n.rx->takeOutput(), f.rx->takeOutput());
}

TEST(SimModel, GarbageAndMalformedPacketsAreIgnored)
{
    SimDriver sim;
    sim.run(5);
    // A copy, not a reference: it has to keep the old values for the comparison at the end.
    const SimSettings before = sim.rx->settings();
    const uint32_t ignored = sim.rx->packetsIgnored();
    // Each entry must be dropped without an answer and counted exactly once. Length decides in
    // several of them: 8E A5 alone is a request that is answered below, but with one more byte it
    // is a set of masks cut short.
    const std::vector<std::vector<uint8_t>> bad = {
        {0xBB, 0x01},                                  // unknown sub-code
        {0xBB, 0x00, 4},                               // set of the wrong length
        {0x8E, 0xA8, 9},                               // unknown format
        {0x8E, 0xA8, 0, 1, 2},                         // set cut short
        {0x8E, 0xA5, 0},                               // masks cut short
        {0x8E},                                        // no sub-code
        {0x8E, 0x77, 1, 2},                            // unknown sub-code
        {0x1E, 0x99},                                  // unknown reset mode
        {0x34, 33},                                    // no such satellite
        {0x35, 1, 2},                                  // options cut short
        {0x32, 1, 2, 3},                               // position cut short
        {0x24, 0x00},                                  // request with a payload
        {0x77},                                        // unknown id
        {0x8E, 0xA3, 4, 4},                            // command too long
    };
    for (const auto& p : bad)
        EXPECT_TRUE(sim.ask(p).empty()) << int(p[0]);
    EXPECT_EQ(sim.rx->packetsIgnored(), ignored + bad.size());

    // A stream of noise, a frame far longer than any packet, and frames
    // that break off; then a request is still answered.
    SimRandom rng(9);
    std::vector<uint8_t> noise(20000);
    // One byte in 64 is forced to 0x10, the byte that opens and closes frames, on top of those
    // that come up by chance. This makes the noise start and break off many frames; the fixed seed
    // keeps it the same in each run.
    for (auto& b : noise)
        b = uint8_t(rng.next() & 0x3F ? rng.next() : 0x10);
    sim.rx->receive(noise.data(), noise.size());
    std::vector<uint8_t> big(3000, 0x55);
    big[0] = 0x10, big[1] = 0xBB;
    sim.rx->receive(big.data(), big.size());
    // The 0x10 after 0xA5 is followed by 0x24 instead of the closing 0x03, so the first frame
    // breaks off where another begins.
    const uint8_t broken[] = {0x10, 0x8E, 0xA5, 0x10, 0x24, 0x10, 0x03};
    sim.rx->receive(broken, sizeof broken);
    // A null pointer must not be read, whatever the length says, and a time step that is NaN or
    // negative must not upset the clock.
    sim.rx->receive(nullptr, 10);
    sim.rx->advance(std::nan(""));
    sim.rx->advance(-5);
    // The noise may have drawn answers of its own; they are dropped so that the one counted below
    // belongs to the request.
    sim.rx->output().clear();
    const auto answer = sim.ask({0x8E, 0xA5});
    ASSERT_EQ(answer.size(), 1u);

    // A NaN in a configuration set leaves that field as it was.
    std::vector<uint8_t> bb(41, 0xFF);
    // Byte 2 is the mode, byte 4 the dynamics code, bytes 6 to 9 the elevation mask and 10 to 13
    // the signal mask.
    bb[0] = 0xBB, bb[1] = 0x00, bb[2] = 3, bb[4] = 9, bb[5] = 2;
    PutU32(0x7FC00000, &bb[6]);
    PutSingle(6.0f, &bb[10]);
    PutSingle(8.0f, &bb[14]);
    PutSingle(4.0f, &bb[18]);
    sim.ask(bb);
    const SimReceiverConfig& c = sim.rx->settings().config;
    // Fields are judged one by one: the good mode and signal mask are taken over although the
    // dynamics code and the elevation mask in the same packet are refused.
    EXPECT_EQ(c.mode, 3);
    EXPECT_EQ(c.dynamics, before.config.dynamics);   // 9 is no dynamics code
    EXPECT_EQ(c.elevationMask, before.config.elevationMask);
    EXPECT_EQ(c.signalMask, 6.0f);
}
