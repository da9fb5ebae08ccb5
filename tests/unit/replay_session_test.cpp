// The scheduler on the clock and the replay session that takes it over:
// the tick runs when its 100 ms are due, a replay steps every 1 ms with the
// tick stopped, and the port goes back to the device through the lease.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/Clock.h"
#include "support/FakeTransport.h"
#include "support/Hold.h"
#include "zelk/ReplaySession.h"
#include "zelk/ZelkLink.h"

namespace {
std::string WriteLog(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = "/tmp/quorlan-replay-" + std::to_string(getpid()) + "-" + name;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}
} // namespace

TEST(MainTick, StepsWhenTheClockSaysItIsDue)
{
    ManualClock clock;
    ZelkLink link;
    link.tick().setClock(clock);
    int ticks = 0;
    Hold(link.tick().secondInstrumentPoll.connect([&] { ++ticks; }));
    // Time since the last tick -> ticks run by one step.
    struct Case {
        int64_t advance;
        int ticks;
    } cases[] = {{0, 0}, {50, 0}, {39, 0}, {1, 1} /* 90: a coarse timer's early step */, {10, 0}, {90, 1}, {500, 1}};
    for (const Case& c : cases) {
        clock.advance(c.advance);
        const int before = ticks;
        link.tick().step();
        EXPECT_EQ(ticks - before, c.ticks) << "after " << clock.nowMs() << " ms";
    }
    EXPECT_EQ(link.tick().stepIntervalMs(), 100);
}

TEST(ReplaySession, TakesTheTickAndThePortAndGivesThemBack)
{
    ManualClock clock;
    FakeTransport device;
    ZelkLink link(&device);
    link.tick().setClock(clock);
    ASSERT_EQ(link.OpenMain(2, "COM2", PortSettings{}), 0);
    std::vector<uint8_t> log;
    for (int i = 0; i < 3000; ++i) {
        const auto f = Frame({0x8F, 0xAB, uint8_t(i), 0, 0, 0, 0x09, 0x29, 0, 18, 0x03, 0, 0, 0, 30, 12, 0x07, 0xEA});
        log.insert(log.end(), f.begin(), f.end());
    }
    const std::string path = WriteLog("day.zlk", log);
    int ticks = 0, intervalChanges = 0, finished = 0;
    Hold(link.tick().secondInstrumentPoll.connect([&] { ++ticks; }));
    Hold(link.tick().stepIntervalChanged.connect([&] { ++intervalChanges; }));

    ReplaySession replay(link);
    Hold(replay.finished.connect([&] { ++finished; }));
    ASSERT_TRUE(replay.open(path));
    ASSERT_TRUE(replay.start());
    EXPECT_TRUE(replay.lease().held());
    EXPECT_NE(link.mainTransport(), &device);
    EXPECT_EQ(link.tick().stepIntervalMs(), kReplayStepMs);
    // One block per millisecond, no tick meanwhile.
    int steps = 0;
    while (replay.running() && steps < 100) {
        clock.advance(kReplayStepMs);
        link.tick().step();
        ++steps;
    }
    EXPECT_EQ(steps, int((log.size() + 65535) / 65536));
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(replay.packets(), 3000u);
    EXPECT_EQ(link.tick().stepIntervalMs(), 100);   // the tick runs again at the end

    replay.stop();
    EXPECT_FALSE(replay.lease().held());
    EXPECT_EQ(link.mainTransport(), &device);
    EXPECT_TRUE(link.mainPort().open);
    EXPECT_EQ(link.mainPort().deviceName, "COM2");
    EXPECT_EQ(link.mainPort().portNumber, 2);
    EXPECT_EQ(device.openCount, 2);
    EXPECT_EQ(intervalChanges, 2);
    clock.advance(100);
    link.tick().step();
    EXPECT_EQ(ticks, 1);

    // A file gone between the check and the start: refused, port given back.
    ASSERT_TRUE(replay.open(path));
    std::remove(path.c_str());
    std::string why;
    EXPECT_FALSE(replay.start(&why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(replay.lease().held());
    EXPECT_EQ(link.mainTransport(), &device);
    EXPECT_TRUE(link.mainPort().open);
    EXPECT_EQ(link.tick().stepIntervalMs(), 100);
}

namespace {
// `seconds` of 8F-AB, one a second from GPS second `tow` of week 2399.
std::vector<uint8_t> TimedLog(int seconds, uint32_t tow)
{
    std::vector<uint8_t> log;
    for (int i = 0; i < seconds; ++i) {
        std::vector<uint8_t> ab = {0x8F, 0xAB, 0, 0, 0, 0, 0x09, 0x5F, 0, 18, 0x03, 0, 0, 0, 30, 12, 0x07, 0xEA};
        PutU32(tow + uint32_t(i), &ab[2]);
        const auto f = Frame(ab);
        log.insert(log.end(), f.begin(), f.end());
    }
    return log;
}

// Steps the replay every millisecond for `ms`.
void StepFor(ManualClock& clock, ZelkLink& link, int64_t ms)
{
    for (int64_t t = 0; t < ms; t += kReplayStepMs) {
        clock.advance(kReplayStepMs);
        link.tick().step();
    }
}
} // namespace

TEST(ReplaySession, PacedSpeedsFollowTheReceiversSecondsAndPauseHolds)
{
    const std::string path = WriteLog("paced.zlk", TimedLog(3600, 100000));
    const int64_t first = 2399LL * 604800 + 100000;
    struct Case {
        ReplaySpeed speed;
        int64_t runMs;   // clock time to replay ten receiver seconds
    } cases[] = {{ReplaySpeed::Real, 10000}, {ReplaySpeed::Ten, 1000}, {ReplaySpeed::Hundred, 100}};
    for (const Case& c : cases) {
        ManualClock clock;
        ZelkLink link;
        link.tick().setClock(clock);
        ReplaySession replay(link);
        replay.setSpeed(c.speed);
        ASSERT_TRUE(replay.open(path));
        ASSERT_TRUE(replay.start());
        StepFor(clock, link, c.runMs);
        const int64_t done = replay.receiverSeconds() - first;
        EXPECT_GE(done, 9) << int(c.speed);
        EXPECT_LE(done, 12) << int(c.speed);
        // Paused: nothing is read, whatever time goes by.
        replay.setPaused(true);
        const uint64_t at = replay.totalBytes();
        StepFor(clock, link, 5 * c.runMs);
        EXPECT_EQ(replay.totalBytes(), at);
        // Resumed: the pace goes on from there, not from before the pause.
        replay.setPaused(false);
        StepFor(clock, link, c.runMs);
        const int64_t later = replay.receiverSeconds() - first;
        EXPECT_GE(later, 19) << int(c.speed);
        EXPECT_LE(later, 24) << int(c.speed);
        EXPECT_TRUE(replay.running());
        replay.close();
    }
    std::remove(path.c_str());
}

TEST(ReplaySession, FastestDrainsManyBlocksAStepAndAPositionIsKept)
{
    const std::vector<uint8_t> log = TimedLog(40000, 1000);   // about 14 blocks
    const std::string path = WriteLog("fast.zlk", log);
    ManualClock clock;
    ZelkLink link;
    link.tick().setClock(clock);
    ReplaySession replay(link);
    ASSERT_TRUE(replay.open(path));
    ASSERT_TRUE(replay.start());
    EXPECT_EQ(replay.fileSize(), log.size());
    // One block a step by default; a jump to the middle goes on from there.
    EXPECT_EQ(replay.step(), 65536u);
    ASSERT_TRUE(replay.seek(log.size() / 2));
    EXPECT_EQ(replay.totalBytes(), log.size() / 2);
    replay.step();
    EXPECT_EQ(replay.totalBytes(), log.size() / 2 + 65536);
    // The fastest speed takes what is left in one step (the clock stands still).
    replay.setSpeed(ReplaySpeed::Fastest);
    replay.step();
    EXPECT_FALSE(replay.running());
    EXPECT_EQ(replay.totalBytes(), log.size());
    EXPECT_EQ(replay.receiverSeconds(), 2399LL * 604800 + 1000 + 39999);
    std::remove(path.c_str());
}

// The loop asks for a step on every pass while blocks are due one a
// millisecond or as fast as possible; paced or paused it waits between
// passes; after the replay the tick's own interval is back.
TEST(ReplaySession, TheLoopPassesWithoutWaitingOnlyWhileBlocksAreDue)
{
    const std::string path = WriteLog("pass.zlk", TimedLog(100, 1000));
    ManualClock clock;
    ZelkLink link;
    link.tick().setClock(clock);
    int changes = 0;
    Hold(link.tick().stepIntervalChanged.connect([&] { ++changes; }));
    ReplaySession replay(link);
    ASSERT_TRUE(replay.open(path));
    ASSERT_TRUE(replay.start());
    EXPECT_TRUE(link.tick().everyPass());
    EXPECT_EQ(changes, 1);   // the start alone
    const struct {
        ReplaySpeed speed;
        bool paused;
        bool everyPass;
    } cases[] = {{ReplaySpeed::Fastest, false, true}, {ReplaySpeed::Fastest, true, false},
                 {ReplaySpeed::Real, false, false}, {ReplaySpeed::Hundred, false, false},
                 {ReplaySpeed::Blocks, true, false}, {ReplaySpeed::Blocks, false, true}};
    for (const auto& c : cases) {
        replay.setSpeed(c.speed);
        replay.setPaused(c.paused);
        EXPECT_EQ(link.tick().everyPass(), c.everyPass) << int(c.speed) << " paused " << c.paused;
        EXPECT_EQ(link.tick().stepIntervalMs(), kReplayStepMs);
    }
    while (replay.running())
        replay.step();
    EXPECT_FALSE(link.tick().everyPass());
    EXPECT_EQ(link.tick().stepIntervalMs(), 100);
    std::remove(path.c_str());
}
