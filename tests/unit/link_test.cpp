/*
 * Exercises the link from wire bytes to decoded state and back through a fake port. Framed bytes
 * are queued on the port and stay there until a drain: Tick drains along with its timed steps,
 * while PollPort with DispatchMainPacket drains and dispatches without moving time. The tests then
 * compare the decoded state, the events raised, the indicators and the bytes written in reply.
 * Events are collected by lambdas that append to vectors or bump counters, so a test with several
 * phases empties these between them. The global allocator is replaced for the whole program, and
 * its counter serves the one test that needs an allocation-free receive path.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <memory>
#include <string>
#include <vector>

#include "diag/AutoEphemeris.h"
#include "support/FakeTransport.h"
#include "zelk/Catalogue.h"
#include "zelk/Commands.h"
#include "zelk/ZelkLink.h"
#include "zelk/reports/ReceiverConfigPackets.h"
#include "support/Hold.h"

namespace {
// Counts the allocations made while `counting` is set.
bool counting = false;
// Nothing here sets this back to zero on its own, so a test clears it before it raises `counting`.
// Both are plain variables without locking, so a count is only meaningful while one thread
// allocates.
size_t allocations = 0;
} // namespace

// Replaces the global allocator for everything linked into the test program, the test framework
// included. The default array form forwards here, so vectors, strings and arrays are all seen. The
// flag keeps the framework's own allocations out of the count.
void* operator new(size_t n)
{
    if (counting)
        ++allocations;
    // malloc may return null for zero bytes, but operator new must return a usable pointer, so an
    // empty request asks for one byte.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// Memory from the replaced operator new comes from malloc and must go back through free. The sized
// form below is replaced too, because the compiler may pick either one for the same object.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {
// The port is declared before the link, so the link is built on a living port and destroyed first.
// Reordering the two members would leave the link with a dangling pointer during its destructor.
struct LinkFixture : ::testing::Test {
    FakeTransport port;
    std::unique_ptr<ZelkLink> link = std::make_unique<ZelkLink>(&port);
    std::vector<int> cleared;
    // `len` counts the bytes after the id, so a packet of n bytes is recorded with n - 1. `dir` is
    // 1 for a received packet and 0 for a sent one.
    struct Rec { int id, len, dir; };
    std::vector<Rec> recorded;

    void SetUp() override
    {
        // Both listeners are connected before the port opens, so anything the opening itself
        // raised would be collected as well.
        Hold(link->events.clearStatus.connect([this](int g) { cleared.push_back(g); }));
        Hold(link->events.rawPacket.connect([this](PortChannel&, int id, int len, const uint8_t*, int dir) {
            recorded.push_back({id, len, dir});
        }));
        // A fatal failure in SetUp makes the framework skip the test body, so the fixture's tests
        // can rely on an open port.
        ASSERT_EQ(link->OpenMain(1, "COM1", PortSettings{}), 0);
    }
    // Only queues the framed bytes. Nothing is decoded before the next Tick or PollPort, which
    // lets a test queue several packets and have them handled in one drain.
    void receive(const std::vector<uint8_t>& packet) { port.feed(Frame(packet)); }
};

// Builds a whole 18-byte 8F-AB report. The last two bytes are the year, high byte first: 0x07EA is
// 7 * 256 + 234 = 2026. The length matters, since a report one byte shorter is not decoded.
std::vector<uint8_t> PrimaryTimingPacket(uint32_t tow)
{
    std::vector<uint8_t> p = {0x8F, 0xAB, 0, 0, 0, 0, 0x08, 0x00, 0x00, 0x12, 0x03, 30, 10, 15, 7, 12, 0x07, 0xEA};
    // Overwrites the four zero bytes at offsets 2 to 5; offsets count the id and the sub-code.
    PutU32(tow, &p[2]);
    return p;
}

// Builds a whole 8F-AC report of 69 bytes, id and sub-code included. Only two fields are non-zero,
// and the tests read them back: byte 2 as the receiver mode, 7, and the float at bytes 17 to 20 as
// the PPS offset, 12.5.
std::vector<uint8_t> SupplementalTimingPacket()
{
    std::vector<uint8_t> p(69, 0);
    p[0] = 0x8F;
    p[1] = 0xAC;
    p[2] = 7;
    PutSingle(12.5f, &p[17]);
    return p;
}
} // namespace

// Builds its own link instead of using the fixture, because it needs the port still closed for the
// first send.
TEST(Transmit, FramesStuffsAndRecords)
{
    FakeTransport port;
    auto link = std::make_unique<ZelkLink>(&port);
    std::vector<int> dirs;
    Hold(link->events.rawPacket.connect([&](PortChannel&, int id, int len, const uint8_t* p, int dir) {
        EXPECT_EQ(id, 0x8E);
        // The listener gets the packet before framing: the id apart, then the three bytes that
        // follow it. The 0x10 at the end counts once here, though it is doubled on the wire.
        EXPECT_EQ(len, 3);
        EXPECT_EQ(p[0], 0xA5);
        dirs.push_back(dir);
    }));
    // Closed port: nothing written, recorded or lit.
    link->SendShortPacket(0x8E, 0xA5, 0x00, 0x10);
    EXPECT_TRUE(port.written.empty());
    EXPECT_TRUE(dirs.empty());
    EXPECT_FALSE(link->txLit());

    ASSERT_EQ(link->OpenMain(1, "COM1", PortSettings{}), 0);
    link->SendShortPacket(0x8E, 0xA5, 0x00, 0x10);
    // 0x10 opens the frame, the id and data follow, the data byte 0x10 is doubled so that it
    // cannot be taken for a frame mark, and 0x10 0x03 closes it: 4 packet bytes + 1 stuffed + 3
    // framing = 8.
    EXPECT_EQ(port.written, (std::vector<uint8_t>{0x10, 0x8E, 0xA5, 0x00, 0x10, 0x10, 0x10, 0x03}));
    // One entry for two sends: the call on the closed port left no trace.
    EXPECT_EQ(dirs, std::vector<int>{0});
    EXPECT_TRUE(link->txLit());
}

TEST(Transmit, RefusesAFrameThatWouldNotFit)
{
    FakeTransport port;
    auto link = std::make_unique<ZelkLink>(&port);
    ASSERT_EQ(link->OpenMain(1, "COM1", PortSettings{}), 0);
    // No byte equals 0x10, so stuffing adds nothing and the frame comes out at exactly the largest
    // size accepted.
    std::vector<uint8_t> fits(1021, 0x22);   // 1021 + 3 = 1024
    EXPECT_EQ(link->SendMainPacket(int(fits.size()), fits.data()), 0);
    EXPECT_EQ(port.written.size(), 1024u);
    // The first frame has to go, or the check for an empty port below would see it.
    port.written.clear();
    // Before stuffing, 600 bytes are well under the limit, so the refusal shows that the length is
    // judged after doubling.
    std::vector<uint8_t> stuffed(600, 0x10); // 1200 + 3 after stuffing
    EXPECT_EQ(link->SendMainPacket(int(stuffed.size()), stuffed.data()), -1);
    EXPECT_TRUE(port.written.empty());
}

TEST(PortConfiguration, Bytes)
{
    struct Case { uint32_t baud; uint8_t bits, parity, in, out; std::vector<uint8_t> expected; };
    // The baud code appears twice, in bytes 2 and 3. 14400 gets the same code as 9600, 0x07. The
    // last row gives values outside the known ones: 5 data bits and parity 9 come out as 0x03 and
    // 0x01, the same bytes as 8 data bits and parity 1 in the first row.
    const Case cases[] = {
        {115200, 8, 1, 2, 4, {0xBC, 0xFF, 0x0B, 0x0B, 0x03, 0x01, 0x00, 0x00, 0x02, 0x04, 0x00}},
        {9600, 7, 0, 2, 2, {0xBC, 0xFF, 0x07, 0x07, 0x02, 0x00, 0x00, 0x00, 0x02, 0x02, 0x00}},
        {14400, 8, 2, 2, 2, {0xBC, 0xFF, 0x07, 0x07, 0x03, 0x02, 0x00, 0x00, 0x02, 0x02, 0x00}},
        {4800, 5, 9, 2, 2, {0xBC, 0xFF, 0x06, 0x06, 0x03, 0x01, 0x00, 0x00, 0x02, 0x02, 0x00}},
    };
    for (const auto& c : cases) {
        PortSettings s;
        s.baudRate = c.baud;
        s.dataBits = c.bits;
        s.parity = c.parity;
        s.inProtocol = c.in;
        s.outProtocol = c.out;
        // The full message is 11 bytes, id included, and the builder is given only a pointer, so
        // the buffer must be at least that long.
        uint8_t out[11];
        BuildPortConfiguration(s, out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 11), c.expected) << c.baud;
    }
}

TEST_F(LinkFixture, RoutesStatusReportsIntoTheState)
{
    int slotCalls = 0;
    // The handler must run once although five packets arrive: a route subscription sees its own id
    // only.
    Hold(link->routes().subscribePackets(ZelkRoute::ReceiverConfig, [&](const ZelkPacket& p) {
        EXPECT_EQ(p.id, 0xBB);
        ++slotCalls;
    }));
    receive(PrimaryTimingPacket(123456));
    receive(SupplementalTimingPacket());
    receive({0xBB, 0x00, 0x01});
    receive({0x8F, 0xAA, 0x01}); // unknown sub-code: common steps only
    receive({0x8E, 0x4A});       // 0x8E is never decoded
    // One tick drains all five queued packets.
    link->Tick();
    EXPECT_EQ(link->state().primary.timeOfWeek, 123456u);
    EXPECT_EQ(link->state().primary.year, 2026);
    EXPECT_EQ(link->state().supplemental.surveyProgress, 0);
    EXPECT_EQ(link->state().supplemental.receiverMode, 7);
    EXPECT_FLOAT_EQ(link->state().supplemental.ppsOffset, 12.5f);
    EXPECT_EQ(slotCalls, 1);
    ASSERT_EQ(recorded.size(), 5u + 2u); // five received, two requests sent by the 8F-AC
    EXPECT_TRUE(link->rxLit());
    EXPECT_TRUE(link->mainPort().activityA); // the first tick copied B into A
}

// Each report is one byte off its proper length, 17 instead of 18 and 70 instead of 69. The time
// of week sent is 99, so the 0 found afterwards is the untouched starting value.
TEST_F(LinkFixture, WrongLengthTimingReportsChangeNothing)
{
    auto shortAB = PrimaryTimingPacket(99);
    shortAB.pop_back();
    auto longAC = SupplementalTimingPacket();
    longAC.push_back(0);
    receive(shortAB);
    receive(longAC);
    link->Tick();
    EXPECT_EQ(link->state().primary.timeOfWeek, 0u);
    // The count moves only for reports that decode whole, so it can tell an ignored report from
    // one full of zeros.
    EXPECT_EQ(link->state().supplementalCount, 0u);
}

TEST_F(LinkFixture, HoldOffDropsPacketsWholly)
{
    link->SetDispatchHoldOff(3); // the tick counts it down to 2 before draining
    receive(PrimaryTimingPacket(5));
    link->Tick();
    EXPECT_EQ(link->state().primary.timeOfWeek, 0u);
    // A held-off packet skips more than the decoder: it is not recorded, marks no activity and
    // lights nothing.
    EXPECT_TRUE(recorded.empty());
    EXPECT_FALSE(link->mainPort().activityB);
    EXPECT_FALSE(link->rxLit());
}

TEST_F(LinkFixture, RequestSetFollowsThe8FACAndAutoPoll)
{
    receive(SupplementalTimingPacket());
    link->Tick();
    // The 8F-AC alone triggers the request set. By default that is 0x24 and 0x27, each a one-byte
    // packet in a frame of four bytes.
    EXPECT_EQ(port.written, (std::vector<uint8_t>{0x10, 0x24, 0x10, 0x03, 0x10, 0x27, 0x10, 0x03}));

    port.written.clear();
    // Switching auto polling off drops 0x24 and 0x27, while the PPS diagnostics request depends on
    // its own option and still goes out.
    link->setOption(&DispatchOptions::autoPoll, false);
    link->setOption(&DispatchOptions::logPpsDiag, true);
    receive(SupplementalTimingPacket());
    link->Tick();
    EXPECT_EQ(port.written, (std::vector<uint8_t>{0x10, 0x3F, 0x01, 0x09, 0x10, 0x03}));

    // Paced by 0x47 instead: the 8F-AC sends nothing, the 0x47 runs the set.
    port.written.clear();
    // Restores the defaults first, so that neither the disabled polling nor the diagnostics option
    // of the previous step leaks into this one.
    link->setOptions(DispatchOptions{});
    link->setOption(&DispatchOptions::pvt, true);
    link->setOption(&DispatchOptions::trackingVisible, true);
    receive(SupplementalTimingPacket());
    link->Tick();
    // Tracking is visible and the 8F-AC has been handled, so the empty port is the effect of
    // `pvt`, which hands the request set over to the 0x47.
    EXPECT_TRUE(port.written.empty());
    receive({0x47, 0x00});
    link->Tick();
    EXPECT_EQ(port.written, (std::vector<uint8_t>{0x10, 0x3C, 0x00, 0x10, 0x03}));
}

TEST_F(LinkFixture, DataLogPacing)
{
    int records = 0;
    Hold(link->events.dataLogRecord.connect([&] { ++records; }));
    receive(SupplementalTimingPacket());
    receive({0x47, 0x00});
    link->Tick();
    // Two packets but one record: with default options the 8F-AC paces the log and the 0x47 adds
    // nothing.
    EXPECT_EQ(records, 1);
    link->setOption(&DispatchOptions::fastSigLev, true);
    receive(SupplementalTimingPacket());
    receive({0x47, 0x00});
    link->Tick();
    EXPECT_EQ(records, 2); // now paced by the 0x47 only

    // "Log Data When Counter Data Available": no counter reading, no row,
    // whatever the 8F-AC says.
    link->setOption(&DispatchOptions::fastSigLev, false);
    link->setOption(&DispatchOptions::logOnCntr, true);
    receive(SupplementalTimingPacket());
    link->Tick();
    EXPECT_EQ(records, 2);
}

// A pacing report that did not decode whole closes no row and runs no
// engineering step: the row would repeat the previous report's values.
TEST_F(LinkFixture, DamagedPacingReportsCloseNoRow)
{
    int records = 0, steps = 0;
    Hold(link->events.dataLogRecord.connect([&] { ++records; }));
    Hold(link->events.engineeringLogs.connect([&] { ++steps; }));
    auto cutAC = SupplementalTimingPacket();
    // Cut to 40 of its 69 bytes.
    cutAC.resize(40);
    auto longAC = SupplementalTimingPacket();
    longAC.push_back(0);
    const std::vector<uint8_t> shortLevels = {0x47, 0x02, 3, 0x42, 0x30, 0, 0};   // two satellites announced, one given
    // Each damaged packet is paired with a whole one of the same kind. The whole one proves that
    // the pacing works under those options, so the earlier zeros come from the damage. A 0x47
    // announcing zero satellites is whole at two bytes.
    const struct {
        const char* what;
        bool fastSigLev;
        std::vector<uint8_t> damaged, whole;
    } cases[] = {
        {"a cut 8F-AC", false, cutAC, SupplementalTimingPacket()},
        {"an 8F-AC with a byte too many", false, longAC, SupplementalTimingPacket()},
        {"a cut 0x47 pacing the log", true, shortLevels, {0x47, 0x00}},
    };
    for (const auto& c : cases) {
        // Adds the case name to any failure reported inside this pass, since the checks themselves
        // name no case.
        SCOPED_TRACE(c.what);
        link->setOption(&DispatchOptions::fastSigLev, c.fastSigLev);
        records = steps = 0;
        receive(c.damaged);
        link->Tick();
        EXPECT_EQ(records, 0);
        EXPECT_EQ(steps, 0);
        receive(c.whole);
        link->Tick();
        EXPECT_EQ(records, 1);
        // The engineering step follows the 8F-AC only, so the case paced by the 0x47 closes a row
        // without running it.
        EXPECT_EQ(steps, c.fastSigLev ? 0 : 1);
    }
}

// A write that fails or takes part of the frame is reported to the sender;
// the packet was still shown as sent (the raw views show what was tried).
TEST(Transmit, FailedWritesAreReported)
{
    // `limit` is the number of bytes the port will take, with -1 for no limit, and `written` is
    // how many reach it. The packet 0x3C 0x00 has no byte to stuff, so its whole frame is 2 + 3 =
    // 5 bytes, and the partial case stops after 3.
    struct Case {
        const char* what;
        bool fail, stall;
        int64_t limit;
        int result;
        size_t written;
    } cases[] = {
        {"whole", false, false, -1, 0, 5},
        {"failed", true, false, -1, -1, 0},
        {"stalled", false, true, -1, -1, 0},
        {"partial", false, false, 3, -1, 3},
    };
    for (const Case& c : cases) {
        // A new port and link for each case keep the written bytes and the fault settings from
        // carrying over.
        FakeTransport port;
        ZelkLink link(&port);
        ASSERT_EQ(link.OpenMain(1, "COM1", PortSettings{}), 0);
        // The faults are set after OpenMain, so opening is not affected and only the send under
        // test meets them.
        port.failWrites = c.fail;
        port.stallWrites = c.stall;
        port.writeLimit = c.limit;
        int recorded = 0;
        const Subscription sub = link.events.rawPacket.connect([&](PortChannel&, int, int, const uint8_t*, int) { ++recorded; });
        const uint8_t packet[] = {0x3C, 0x00};
        EXPECT_EQ(link.SendMainPacket(2, packet), c.result) << c.what;
        EXPECT_EQ(port.written.size(), c.written) << c.what;
        EXPECT_EQ(recorded, 1) << c.what;
    }
}

TEST_F(LinkFixture, SilenceClearsEveryTwoSeconds)
{
    // Tick 1 of each cycle copies B into A; a silent 2 s clears group 10.
    for (int i = 0; i < 60; ++i)
        link->Tick();
    // Sixty ticks are three cycles of 20, with one clear in each.
    EXPECT_EQ(std::count(cleared.begin(), cleared.end(), 10), 3);
    cleared.clear();
    // A packet every tick keeps the display.
    for (int i = 0; i < 40; ++i) {
        // All three paced reports are sent on every tick, so neither the silence check nor a
        // watchdog has a reason to clear.
        receive(PrimaryTimingPacket(uint32_t(i)));
        receive(SupplementalTimingPacket());
        receive({0x47, 0x00});
        link->Tick();
    }
    EXPECT_EQ(std::count(cleared.begin(), cleared.end(), 10), 0);
}

TEST_F(LinkFixture, WatchdogsBlankTheGroupOfAMissingPacket)
{
    // 8F-AC every second but no 8F-AB: group 1 goes 2 to 4 s after the last 8F-AB.
    receive(PrimaryTimingPacket(1));
    // Ten ticks make one second, so the loop covers ten seconds with one 8F-AC and one 0x47 in
    // each.
    for (int t = 0; t < 100; ++t) {
        if (t % 10 == 0) {
            receive(SupplementalTimingPacket());
            receive({0x47, 0x00});
        }
        link->Tick();
        // `cleared` is never emptied here, so once group 1 has been blanked this stays true for
        // all later ticks.
        const bool group1 = std::find(cleared.begin(), cleared.end(), 1) != cleared.end();
        // Nothing is asserted for ticks 20 to 40. The watchdogs run once per two-second cycle, so
        // the moment of the clear depends on where in a cycle the last 8F-AB arrived.
        if (t < 20) {
            EXPECT_FALSE(group1) << t;
        }
        if (t >= 41) {
            EXPECT_TRUE(group1) << t;
        }
    }
    // Groups 2 and 3 belong to the 8F-AC and the 0x47, which keep coming, and 10 is the clear for
    // total silence. None of these may be touched by the missing 8F-AB.
    EXPECT_EQ(std::count(cleared.begin(), cleared.end(), 2), 0);
    EXPECT_EQ(std::count(cleared.begin(), cleared.end(), 3), 0);
    EXPECT_EQ(std::count(cleared.begin(), cleared.end(), 10), 0);
}

// Each indicator lights on its own event, stays lit through the next tick
// and goes out on the one after; the other stays dark.
TEST_F(LinkFixture, IndicatorsBlinkForOneToTwoTicks)
{
    // The indicators are given as pointers to member functions, so that the same checks serve both
    // cases with the roles of `lit` and `other` swapped.
    struct Case {
        const char* what;
        std::function<void()> event;
        bool (ZelkLink::*lit)() const;
        bool (ZelkLink::*other)() const;
    };
    const Case cases[] = {
        {"Tx", [&] { link->SendShortPacket(0x25); }, &ZelkLink::txLit, &ZelkLink::rxLit},
        {"Rx",
         [&] {
             // The sub-code 0xAA has no route, yet the packet must light the indicator. PollPort
             // handles it without a tick, so the ticks counted below all come after the event.
             receive({0x8F, 0xAA});
             PollPort(link->mainPort(), [&](PortChannel& c) { link->DispatchMainPacket(c); });
         },
         &ZelkLink::rxLit, &ZelkLink::txLit},
    };
    for (const Case& c : cases) {
        // Lets any light from the previous case go out before the event.
        for (int i = 0; i < 3; ++i)
            link->Tick();
        c.event();
        // unique_ptr has no ->* operator, hence the dereference. The extra parentheses are needed
        // because a call binds tighter than `.*`.
        EXPECT_TRUE(((*link).*c.lit)()) << c.what;
        link->Tick();
        EXPECT_TRUE(((*link).*c.lit)()) << c.what << ": still lit one tick on";
        link->Tick();
        EXPECT_FALSE(((*link).*c.lit)()) << c.what << ": out after the second tick";
        EXPECT_FALSE(((*link).*c.other)()) << c.what;
    }
}

TEST_F(LinkFixture, ResetHoldOffAndSelectionClear)
{
    // The last two bytes are the satellites. They are signed: 0xF4 is 244 - 256 = -12.
    receive({0x6D, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0xF4});
    link->Tick();
    EXPECT_EQ(link->state().selection.sv[1], -12);
    link->ClearStatusDisplay(true, 10);
    EXPECT_EQ(link->DispatchHoldOff(), 12);
    EXPECT_EQ(link->state().selection.sv[0], 0);
    // Decoding pauses for the next 12 ticks.
    for (int i = 0; i < 11; ++i) {
        // The hold-off falls from 12 to 1 over these 11 ticks, and each tick drops its packet. The
        // count-down comes before the drain, so the 12th tick reaches 0 and decodes the packet it
        // finds.
        receive(PrimaryTimingPacket(77));
        link->Tick();
    }
    EXPECT_EQ(link->state().primary.timeOfWeek, 0u);
    receive(PrimaryTimingPacket(77));
    link->Tick();
    EXPECT_EQ(link->state().primary.timeOfWeek, 77u);
}

TEST_F(LinkFixture, IndoorClockChannelIsDecodedButNotShown)
{
    // The second channel is marked open by hand and fed directly below, so no port stands behind
    // it.
    PortChannel* other = &link->session().channel(ChannelRole::Reference);
    other->open = true;
    int handed = 0;
    Hold(link->tapPackets([&](PortChannel&) { ++handed; }));
    const auto bytes = Frame(PrimaryTimingPacket(42));
    // Uses the same dispatch function as the main port; the channel passed in is what tells the
    // two apart.
    FeedBytes(*other, bytes.data(), uint32_t(bytes.size()), [&](PortChannel& c) { link->DispatchMainPacket(c); });
    EXPECT_EQ(handed, 1);
    // The decoded values go to the same state as the main port's, while the raw packet event and
    // the Rx indicator stay reserved for the main port.
    EXPECT_EQ(link->state().primary.timeOfWeek, 42u);
    EXPECT_TRUE(recorded.empty());
    EXPECT_FALSE(link->rxLit());
}

TEST_F(LinkFixture, PulledDeviceClosesTheChannelAndTellsTheOwner)
{
    std::string why;
    Hold(link->events.mainPortLost.connect([&](const std::string& w) { why = w; }));
    // The loss is handled inside this call: the channel is closed and the owner told before any
    // tick runs.
    port.pull("gone");
    EXPECT_FALSE(link->mainPort().open);
    EXPECT_EQ(why, "gone");
    link->Tick(); // no drain, no crash
    link->SendShortPacket(0x24);
    EXPECT_TRUE(port.written.empty());
}

// Every command and short request of the control menus and the polling
// schedule, with the exact bytes it puts on the wire.
TEST(ControlCommands, ExactBytes)
{
    // Data bits and the input protocol are left at their defaults, which appear as 0x03 and 0x02
    // in the expected bytes. Changing those defaults would break the set case below.
    PortSettings fast;
    fast.baudRate = 115200;
    fast.parity = 1;
    fast.outProtocol = 4;
    struct Case {
        const char* what;
        std::function<void(ZelkLink&)> send;
        std::vector<uint8_t> bytes;
    };
    // `bytes` holds the packet without framing. The last argument of SendPortConfiguration chooses
    // between the two-byte request and the full 11-byte message.
    const Case cases[] = {
        {"warm reset", [](ZelkLink& l) { SendReset(l, kResetWarm); }, {0x1E, 0x0E}},
        {"cold reset", [](ZelkLink& l) { SendReset(l, kResetCold); }, {0x1E, 0x4B}},
        {"factory reset", [](ZelkLink& l) { SendReset(l, kResetFactory); }, {0x1E, 0x46}},
        {"hot reset", [](ZelkLink& l) { SendHotReset(l); }, {0x25}},
        {"save configuration", [](ZelkLink& l) { SendSaveConfiguration(l); }, {0x8E, 0x26}},
        {"port configuration request", [&](ZelkLink& l) { SendPortConfiguration(l, fast, false); }, {0xBC, 0xFF}},
        {"port configuration set", [&](ZelkLink& l) { SendPortConfiguration(l, fast, true); },
         {0xBC, 0xFF, 0x0B, 0x0B, 0x03, 0x01, 0x00, 0x00, 0x02, 0x04, 0x00}},
        {"satellite selection", [](ZelkLink& l) { SendShortRequest(l, ShortRequest::SatSelection); }, {0x24}},
        {"signal levels", [](ZelkLink& l) { SendShortRequest(l, ShortRequest::SignalLevels); }, {0x27}},
        {"raw measurements", [](ZelkLink& l) { SendShortRequest(l, ShortRequest::RawMeasurements); }, {0x3A, 0x00}},
        {"tracking status", [](ZelkLink& l) { SendShortRequest(l, ShortRequest::TrackingStatus); }, {0x3C, 0x00}},
        {"PPS diagnostics", [](ZelkLink& l) { SendShortRequest(l, ShortRequest::PpsDiagnostics); }, {0x3F, 0x01, 0x09}},
        {"UTC data", [](ZelkLink& l) { RequestUtcData(l); }, {0x38, 0x01, 0x05, 0x00}},
        {"SV enable state", [](ZelkLink& l) { RequestSvEnableState(l); }, {0x39, 0x03, 0x00}},
        {"spectrum", [](ZelkLink& l) { RequestSpectrum(l); }, {0x3F, 0x01, 0x1D}},
        {"diagnostics", [](ZelkLink& l) { RequestDiagnostics(l); }, {0x8E, 0xAF, 0x00, 0x01}},
    };
    for (const Case& c : cases) {
        FakeTransport port;
        ZelkLink link(&port);
        ASSERT_EQ(link.OpenMain(1, "COM1", PortSettings{}), 0);
        std::vector<uint8_t> recorded;
        Hold(link.events.rawPacket.connect([&](PortChannel&, int id, int len, const uint8_t* p, int dir) {
            EXPECT_EQ(dir, 0) << c.what;
            // The event passes the id separately, so it is put back in front to compare with the
            // whole packet.
            recorded.assign(1, uint8_t(id));
            recorded.insert(recorded.end(), p, p + len);
        }));
        c.send(link);
        EXPECT_EQ(port.written, Frame(c.bytes)) << c.what;
        EXPECT_EQ(recorded, c.bytes) << c.what;
        EXPECT_TRUE(link.txLit()) << c.what;
        // The sub-code test comes before the second byte is read, because some of these packets,
        // such as 0x24, consist of the id alone.
        const int sub = HasSubCode(c.bytes[0]) ? c.bytes[1] : -1;
        EXPECT_NE(FindPacket(c.bytes[0], sub, PacketDir::Out), nullptr) << c.what;
    }
}

// The catalogue names exactly the packets that the dispatcher routes, and
// holds each id / sub-code / direction once.
TEST(Catalogue, AgreesWithTheRouteTable)
{
    // Goes through every id, and through all 256 sub-codes where an id has them, so a packet known
    // to only one of the two tables fails in either direction.
    for (int id = 0; id < 256; ++id) {
        const int subs = HasSubCode(id) ? 256 : 1;
        for (int s = 0; s < subs; ++s) {
            const int sub = HasSubCode(id) ? s : -1;
            // For an id without a sub-code this byte is 0xFF, but the view below is given length
            // 0, so the lookup has no byte to read.
            const uint8_t payload[] = {uint8_t(sub)};
            const int route = RouteTable::core().find(id, PayloadView{payload, sub >= 0 ? 1 : 0});
            const bool routed = route >= 0;
            const bool listed = FindPacket(uint8_t(id), sub, PacketDir::In) != nullptr;
            EXPECT_EQ(routed, listed) << std::hex << id << "-" << sub;
        }
    }
    int count = 0;
    const CatalogueEntry* table = PacketCatalogue(&count);
    ASSERT_GT(count, 0);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(table[i].sub >= 0, HasSubCode(table[i].id)) << std::hex << int(table[i].id);
        // A lookup can return only one address per key, so of two entries with the same id,
        // sub-code and direction at least one fails this comparison.
        EXPECT_EQ(FindPacket(table[i].id, table[i].sub, table[i].dir), &table[i])
            << "listed twice: " << std::hex << int(table[i].id) << "-" << table[i].sub;
        EXPECT_TRUE(table[i].name && *table[i].name);
    }
}

// Which requests one run of the request set sends, by the options it reads.
TEST_F(LinkFixture, RequestSetByOption)
{
    // `sent` lists the requests unframed and in the order they must go out; `rawResets` counts the
    // announcements of 0x3A.
    struct Case {
        const char* what;
        std::function<void(DispatchOptions&)> set;
        uint32_t tow;
        std::vector<std::vector<uint8_t>> sent;
        int rawResets, ephemerisStarts;
    };
    // The ephemeris time is 120 s past a quarter hour: 900 * 7 + 120 = 6420, and 6420 mod 900 =
    // 120. A time of 121 misses it by one second.
    const Case cases[] = {
        {"default", [](DispatchOptions&) {}, 0, {{0x24}, {0x27}}, 0, 0},
        {"both windows", [](DispatchOptions& o) { o.measurementsVisible = o.trackingVisible = true; }, 0,
         {{0x24}, {0x27}, {0x3A, 0x00}, {0x3C, 0x00}}, 1, 0},
        {"paced by 0x47", [](DispatchOptions& o) { o.pvt = o.measurementsVisible = true; }, 0,
         {{0x3A, 0x00}}, 1, 0},
        {"auto polling off", [](DispatchOptions& o) {
             // Both windows are visible, yet neither 0x3A nor 0x3C is sent: they depend on auto
             // polling. The two logging requests and the ephemeris start do not.
             o.autoPoll = false;
             o.measurementsVisible = o.trackingVisible = true;
             o.logPpsDiag = o.logUTCPPSInfo = o.autoEph = true;
         }, 120, {{0x3F, 0x01, 0x09}, {0x38, 0x01, 0x05, 0x00}}, 0, 1},
        {"ephemeris at 900 s + 120", [](DispatchOptions& o) { o.autoEph = true; }, 900 * 7 + 120,
         {{0x24}, {0x27}}, 0, 1},
        {"no ephemeris at other seconds", [](DispatchOptions& o) { o.autoEph = true; }, 121,
         {{0x24}, {0x27}}, 0, 0},
        {"ephemeris option off", [](DispatchOptions&) {}, 120, {{0x24}, {0x27}}, 0, 0},
    };
    // Lives through all the cases, so it may remember the previous report. That is why each case
    // delivers a report of its own.
    AutoEphemeris autoEphemeris(*link);
    for (const Case& c : cases) {
        port.written.clear();
        DispatchOptions o;
        c.set(o);
        link->setOptions(o);
        receive(PrimaryTimingPacket(c.tow));   // a new primary timing report each time
        PollPort(link->mainPort(), [&](PortChannel& ch) { link->DispatchMainPacket(ch); });
        // Discards whatever dispatching the report may have written, so that only the direct
        // RequestSet call below is measured.
        port.written.clear();
        int rawResets = 0, starts = 0;
        size_t writtenAtReset = 0;
        // Raised with the request id before that request is written, which gives a listener the
        // chance to reset its state first.
        const Subscription reset = link->events.requestSetSending.connect([&](int id) {
            if (id != 0x3A)
                return;
            ++rawResets;
            writtenAtReset = port.written.size();
        });
        const Subscription ephemeris = autoEphemeris.start.connect([&] { ++starts; });
        link->RequestSet();
        std::vector<uint8_t> expected;
        size_t before3A = 0;
        for (const auto& p : c.sent) {
            // Notes how many bytes should precede the 0x3A frame: 8 for both windows, after two
            // frames of four bytes, and 0 when the 0x47 paces the set.
            if (p[0] == 0x3A)
                before3A = expected.size();
            const auto f = Frame(p);
            expected.insert(expected.end(), f.begin(), f.end());
        }
        EXPECT_EQ(port.written, expected) << c.what;
        EXPECT_EQ(rawResets, c.rawResets) << c.what;
        // Without a reset `writtenAtReset` was never filled in, so there is nothing to compare.
        if (rawResets) {
            EXPECT_EQ(writtenAtReset, before3A) << c.what << ": the request state is reset before 0x3A goes out";
        }
        EXPECT_EQ(starts, c.ephemerisStarts) << c.what;
    }
}

// The order of one tick: instrument poll, hold-off count-down, drain; rows
// age at cycle values 4, 9, 14 and 19.
TEST_F(LinkFixture, TickStepsAndRowAging)
{
    std::vector<std::string> steps;
    Hold(link->tick().counterPoll.connect([&](bool&) {
        // Notes the hold-off as the poll sees it. The first tick still shows 1 here, which proves
        // that the count-down comes after the poll.
        steps.push_back("counter holdoff=" + std::to_string(link->DispatchHoldOff()));
    }));
    Hold(link->tick().secondInstrumentPoll.connect([&] { steps.push_back("second"); }));
    Hold(link->events.rawPacket.connect([&](PortChannel&, int, int, const uint8_t*, int dir) {
        steps.push_back(dir == 1 ? "received" : "sent");
    }));
    std::vector<int> agedAt;
    Hold(link->tick().ageRows.connect([&] { agedAt.push_back(link->cycleCounter()); }));

    link->SetDispatchHoldOff(1); // counted down before the drain: this packet is decoded
    receive(PrimaryTimingPacket(9));
    link->Tick();
    EXPECT_EQ(steps, (std::vector<std::string>{"counter holdoff=1", "second", "received"}));
    EXPECT_EQ(link->state().primary.timeOfWeek, 9u);

    // One tick has already run, so this makes 40 in all, two full cycles.
    for (int i = 1; i < 40; ++i)
        link->Tick();
    EXPECT_EQ(agedAt, (std::vector<int>{4, 9, 14, 19, 4, 9, 14, 19}));
    // One less than the number of ticks, because the first poll saw a hold-off of 1.
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "counter holdoff=0"), 39);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "second"), 40);
}

// A receiver that sends nothing, on an open and on a closed port: the
// watchdogs start at 2 (8F-AB), 2 (8F-AC) and 5 (0x47), run before the
// silence check, and the silence check clears everything every 2 s.
TEST_F(LinkFixture, SilentReceiverClearsByWatchdogAndSilence)
{
    for (bool open : {true, false}) {
        FakeTransport device;
        auto fresh = std::make_unique<ZelkLink>(&device);
        // The lambda captures `tick` by reference, so each clear is stored with the loop's current
        // tick.
        std::vector<std::pair<int, int>> clears; // tick, group
        int tick = 0;
        int polls = 0;
        Hold(fresh->events.clearStatus.connect([&](int g) { clears.push_back({tick, g}); }));
        // The comma expression counts the poll and then yields false, meaning that no reading was
        // available.
        Hold(fresh->tick().counterPoll.connect([&](bool& reading) { reading = (++polls, false); }));
        if (open) {
            ASSERT_EQ(fresh->OpenMain(1, "COM1", PortSettings{}), 0);
        }
        for (tick = 1; tick <= 90; ++tick)
            fresh->Tick();
        // The watchdogs run at ticks 1, 21, 41, 61 and 81. Those starting at 2 reach zero on the
        // second run, tick 21, and the one starting at 5 on the fifth, tick 81. Each fires once
        // and stays quiet afterwards, while group 10 comes in every cycle.
        const std::vector<std::pair<int, int>> expected = {
            {1, 10}, {21, 1}, {21, 2}, {21, 10}, {41, 10}, {61, 10}, {81, 3}, {81, 10}};
        EXPECT_EQ(clears, expected) << (open ? "open" : "closed");
        EXPECT_EQ(polls, 90);
        // These clears leave decoding running, unlike the ClearStatusDisplay call in the reset
        // test, which sets a hold-off.
        EXPECT_EQ(fresh->DispatchHoldOff(), 0);
    }
}

// A counter reading writes one data-log record on its tick, but only with
// "Log Data When Counter Data Available" checked; ticks without one write none.
TEST_F(LinkFixture, CounterReadingPacesTheDataLog)
{
    int records = 0;
    Hold(link->events.dataLogRecord.connect([&] { ++records; }));
    int tick = 0;
    // Reports a reading on ticks 0, 3 and 6, which gives the three records expected below.
    Hold(link->tick().counterPoll.connect([&](bool& reading) { reading = (tick % 3 == 0); }));
    for (bool logOnCntr : {false, true}) {
        records = 0;
        link->setOption(&DispatchOptions::logOnCntr, logOnCntr);
        for (tick = 0; tick < 9; ++tick)
            link->Tick();
        EXPECT_EQ(records, logOnCntr ? 3 : 0);
    }
}

// The automatic ephemeris request starts once per primary timing report at
// 120 s past the quarter hour: a time of week that stops moving (8F-AB lost,
// 8F-AC still coming) or a second run in the same second starts nothing.
TEST_F(LinkFixture, AutoEphemerisStartsOncePerReport)
{
    int starts = 0;
    AutoEphemeris autoEphemeris(*link);
    Hold(autoEphemeris.start.connect([&] { ++starts; }));
    link->setOption(&DispatchOptions::autoEph, true);
    // 1020 s is 120 s past the first quarter hour. The five 8F-AC that follow each run the request
    // set with that same time of week.
    receive(PrimaryTimingPacket(900 + 120));
    for (int i = 0; i < 5; ++i)
        receive(SupplementalTimingPacket());
    link->Tick();
    EXPECT_EQ(starts, 1);
    receive(PrimaryTimingPacket(900 + 121));
    receive(SupplementalTimingPacket());
    // 1921 would be too late, but 1920 - 1800 = 120 hits the mark again. The report of 1021 s
    // before it starts nothing, and the second 8F-AC after it finds the report already used.
    receive(PrimaryTimingPacket(1800 + 120));
    receive(SupplementalTimingPacket());
    receive(SupplementalTimingPacket());
    link->Tick();
    EXPECT_EQ(starts, 2);
}

// Every row of the routing table reaches its own slot and no other; ids and
// 0x8F sub-codes outside the table, 0x8E among them, reach none.
TEST_F(LinkFixture, EachPacketReachesExactlyItsOwnRoute)
{
    const RouteTable& table = link->routes().table();
    std::vector<int> hits(size_t(table.size()), 0);
    // `r` is captured by value, because every handler needs its own row number after the loop has
    // moved on.
    for (int r = 0; r < table.size(); ++r)
        Hold(link->routes().subscribePackets(table[r].key, [&hits, r](const ZelkPacket&) { ++hits[size_t(r)]; }));
    // Otherwise the 8F-AC would send requests, and these would be recorded beside the one received
    // packet expected per row.
    link->setOption(&DispatchOptions::autoPoll, false);

    struct Row { std::vector<uint8_t> packet; RouteKey route; };
    // Most of these packets are far shorter than a full report: the route is chosen by the id and
    // the leading bytes, whether or not the rest decodes. The entries with a three-part RouteKey
    // need the byte after the sub-code as well.
    std::vector<Row> rows = {
        {{0x42, 0, 0, 0, 0}, ZelkRoute::PositionFix},      {{0x45, 1}, ZelkRoute::SoftwareVersion},
        {{0x47, 0}, ZelkRoute::SignalLevels},              {{0x55, 0, 0, 0, 0}, ZelkRoute::IoOptions},
        {{0x56, 0, 0, 0, 0}, ZelkRoute::VelocityFix},      {{0x58, 2, 5}, ZelkRoute::SystemData},
        {{0x59, 3}, ZelkRoute::SvEnable},                  {{0x5A, 4}, ZelkRoute::RawMeasurements},
        {{0x5C, 4}, ZelkRoute::TrackingStatus},            {{0x5F, 1, 9}, RouteKey(0x5F, 1, 9)},
        {{0x6D, 4}, ZelkRoute::SatSelection},              {{0xBB, 0}, ZelkRoute::ReceiverConfig},
        {{0x8F, 0x15}, ZelkRoute::Datum},                  {{0x8F, 0x41}, ZelkRoute::ManufParams},
        {{0x8F, 0x42}, ZelkRoute::ProdParams},             {{0x8F, 0x4A}, ZelkRoute::PpsOutput},
        {{0x8F, 0x4E}, ZelkRoute::PpsQualifier},           {{0x8F, 0xA2}, ZelkRoute::UtcGpsTiming},
        {{0x8F, 0xA5}, ZelkRoute::PacketMasks},            {{0x8F, 0xA8}, ZelkRoute::DiscParams},
        {{0x8F, 0xA9}, ZelkRoute::SurveyParams},           {PrimaryTimingPacket(1), ZelkRoute::PrimaryTiming},
        {SupplementalTimingPacket(), ZelkRoute::SupplementalTiming}, {{0x8F, 0xAF, 2}, RouteKey(0x8F, 0xAF, 2)},
        {{0x38, 1, 6, 3}, ZelkRoute::DataRequest},         {{0x41, 0}, ZelkRoute::GpsTime},
        {{0x46, 1, 0}, ZelkRoute::Health},                 {{0x4A, 0}, ZelkRoute::LlaFixSingle},
        {{0x4E, 'Y'}, ZelkRoute::TimeAnswer},              {{0x83, 0}, ZelkRoute::EcefFixDouble},
        {{0x84, 0}, ZelkRoute::LlaFixDouble},              {{0x8F, 0x20}, ZelkRoute::LastFixExtended},
    };
    for (const Row& row : rows) {
        std::fill(hits.begin(), hits.end(), 0);
        recorded.clear();
        receive(row.packet);
        link->Tick();
        std::vector<int> expected(size_t(table.size()), 0);
        // A single 1 at the row's own index, so a hit on a second route fails as surely as a
        // missing one.
        expected[size_t(table.indexOf(row.route))] = 1;
        EXPECT_EQ(hits, expected) << std::hex << int(row.packet[0]) << " " << int(row.packet[1]);
        ASSERT_EQ(recorded.size(), 1u);
        EXPECT_EQ(recorded[0].dir, 1);
        EXPECT_EQ(recorded[0].len, int(row.packet.size()) - 1);
    }
    // Near misses are among these: 0x8E 0xA5 and 0xFF 0x15 carry sub-codes that are routed under
    // 0x8F, and the lone 0x8F has no sub-code to look up.
    const std::vector<std::vector<uint8_t>> ignored = {
        {0x8E, 0xA5}, {0x8F, 0xAA, 1}, {0x8F}, {0x00}, {0x40, 1}, {0x8F, 0xAD}, {0xFF, 0x15}};
    for (const auto& p : ignored) {
        std::fill(hits.begin(), hits.end(), 0);
        recorded.clear();
        // Cleared by hand so that the check below sees the mark set by this packet. Polling
        // without a tick also keeps it from being moved on first.
        link->mainPort().activityB = false;
        receive(p);
        PollPort(link->mainPort(), [&](PortChannel& c) { link->DispatchMainPacket(c); });
        EXPECT_EQ(hits, std::vector<int>(size_t(table.size()), 0)) << std::hex << int(p[0]);
        EXPECT_EQ(recorded.size(), 1u);
        EXPECT_TRUE(link->mainPort().activityB);
        EXPECT_TRUE(link->rxLit());
    }
}

// Each arrival of 0x47, 8F-AB and 8F-AC sets its own watchdog back to 2,
// also when the report's length is wrong; a held-off packet sets nothing.
TEST_F(LinkFixture, ArrivalsResetTheirOwnWatchdog)
{
    // The starting values, before any packet: the 0x47 is allowed more cycles than the timing
    // reports until its first arrival.
    EXPECT_EQ(link->PacketWatchdog().signalLevels, 5);
    EXPECT_EQ(link->PacketWatchdog().primaryTiming, 2);
    EXPECT_EQ(link->PacketWatchdog().supplementalTiming, 2);
    using W = ZelkLink::PacketWatchdogs;
    using Dog = int32_t W::*;
    // `dog` points at the counter the packet should reset, so one loop can check that counter
    // against the other two.
    struct Case { std::vector<uint8_t> packet; Dog dog; };
    auto shortAC = SupplementalTimingPacket();
    shortAC.resize(10);
    const Case cases[] = {
        {{0x47, 0x00}, &W::signalLevels},
        {PrimaryTimingPacket(3), &W::primaryTiming},
        {{0x8F, 0xAB}, &W::primaryTiming},
        {shortAC, &W::supplementalTiming},
    };
    for (const Case& c : cases) {
        // All three counters are set and then run down to 0, so a 2 found after the case's packet
        // can only come from that packet.
        receive({0x47, 0x00});
        receive(PrimaryTimingPacket(3));
        receive(SupplementalTimingPacket());
        PollPort(link->mainPort(), [&](PortChannel& ch) { link->DispatchMainPacket(ch); });
        for (int i = 0; i < 7 * kCycleTicks; ++i)   // three runs of the watchdogs: every one down from 2 to 0
            link->Tick();
        receive(c.packet);
        PollPort(link->mainPort(), [&](PortChannel& ch) { link->DispatchMainPacket(ch); });
        for (Dog d : {&W::signalLevels, &W::primaryTiming, &W::supplementalTiming})
            EXPECT_EQ(link->PacketWatchdog().*d, d == c.dog ? 2 : 0) << std::hex << int(c.packet[0]);
    }
    for (int i = 0; i < 7 * kCycleTicks; ++i)
        link->Tick();
    // PollPort does not count the hold-off down, so it is still in force when the packet is
    // drained and the counter has to stay at 0.
    link->SetDispatchHoldOff(4);
    receive({0x47, 0x00});
    PollPort(link->mainPort(), [&](PortChannel& ch) { link->DispatchMainPacket(ch); });
    EXPECT_EQ(link->PacketWatchdog().signalLevels, 0);
}

// The primary-timing hook runs after the decoder; for 8F-AC the request set,
// the data log, the engineering logs and the two test runner steps follow
// the decoder in that order.
TEST_F(LinkFixture, TimingReportsRunTheirExtraStepsInOrder)
{
    std::vector<std::string> steps;
    Hold(link->routes().subscribe<PrimaryTiming>(ZelkRoute::PrimaryTiming, [&](const PrimaryTiming&) { steps.push_back("decodeAB"); }));
    Hold(link->routes().subscribe<SupplementalTiming>(ZelkRoute::SupplementalTiming,
                                                      [&](const SupplementalTiming&) { steps.push_back("decodeAC"); }));
    // One event carries both reports, and `step` tells them apart. The last two steps are pushed
    // by this single handler, so the list shows where the event falls among the other steps.
    Hold(link->events.timingReport.connect([&](RouteStep step, const ZelkPacket& p) {
        if (step == RouteStep::PrimaryTiming) {
            EXPECT_EQ(p.sub, 0xAB);
            steps.push_back("testAB");
        } else {
            EXPECT_EQ(p.sub, 0xAC);
            steps.push_back("testSecond");
            steps.push_back("testAC");
        }
    }));
    Hold(link->events.rawPacket.connect([&](PortChannel&, int id, int, const uint8_t*, int dir) {
        if (dir == 0)
            steps.push_back("sent " + std::to_string(id));
    }));
    Hold(link->events.dataLogRecord.connect([&] { steps.push_back("datalog"); }));
    Hold(link->events.engineeringLogs.connect([&] { steps.push_back("englogs"); }));
    receive(PrimaryTimingPacket(8));
    receive(SupplementalTimingPacket());
    PollPort(link->mainPort(), [&](PortChannel& ch) { link->DispatchMainPacket(ch); });
    // The ids are printed in decimal: 36 is 0x24 and 39 is 0x27.
    EXPECT_EQ(steps, (std::vector<std::string>{"decodeAB", "testAB", "decodeAC", "sent 36", "sent 39", "datalog",
                                               "englogs", "testSecond", "testAC"}));

    // Paced by the signal levels: the request set before their decoder, the
    // data-log record after it; the 8F-AC then runs neither.
    steps.clear();
    link->setOption(&DispatchOptions::pvt, true);
    link->setOption(&DispatchOptions::fastSigLev, true);
    link->setOption(&DispatchOptions::trackingVisible, true);   // the set's one request when paced so: 0x3C
    Hold(link->routes().subscribe<SignalLevels>(ZelkRoute::SignalLevels, [&](const SignalLevels&) { steps.push_back("decode47"); }));
    receive({0x47, 0x00});
    receive(SupplementalTimingPacket());
    PollPort(link->mainPort(), [&](PortChannel& ch) { link->DispatchMainPacket(ch); });
    // 60 is 0x3C. The request goes out before the signal levels are decoded, and the record is
    // written after, so it can hold the new values.
    EXPECT_EQ(steps, (std::vector<std::string>{"sent 60", "decode47", "datalog", "decodeAC", "testSecond", "testAC"}));
}

// COM numbers 1...99 and their device names map both ways; anything else
// after the prefix names no COM number.
TEST(PortNames, ComNumbersAndDeviceNames)
{
    for (int n = 1; n <= 99; ++n)
        EXPECT_EQ(ComNumberForDeviceName(DeviceNameForComNumber(n)), n) << n;
    // The prefix is taken from the name of port 1 by dropping its digit, so the test does not
    // spell out the platform's form of the name.
    std::string prefix = DeviceNameForComNumber(1);
    prefix.pop_back();
    // Covers no digits at all, a leading space or sign, which common number parsers would accept,
    // letters around the digit, and a number too long for an integer. The answer 0 stands for no
    // COM number.
    for (const char* tail : {"", " 3", "+3", "-1", "3x", "x3", "0099999999999999999999"})
        EXPECT_EQ(ComNumberForDeviceName(prefix + tail), 0) << '"' << tail << '"';
    EXPECT_EQ(ComNumberForDeviceName(DeviceNameForComNumber(100)), 0);
    EXPECT_EQ(ComNumberForDeviceName("/dev/ttyUSB0"), 0);
}

// Packets longer than the frame buffer can hold are refused before
// anything is lit, recorded or written.
TEST_F(LinkFixture, OverlongPacketIsRefusedWhole)
{
    port.written.clear();
    recorded.clear();
    std::vector<uint8_t> huge(100000, 0x22);
    EXPECT_EQ(link->SendMainPacket(int(huge.size()), huge.data()), -1);
    // One byte more than the longest packet accepted: 1022 + 3 = 1025, over the 1024 the frame may
    // take.
    EXPECT_EQ(link->SendMainPacket(1022, huge.data()), -1);
    EXPECT_TRUE(port.written.empty());
    EXPECT_TRUE(recorded.empty());
    EXPECT_FALSE(link->txLit());
}

// Draining and dispatching allocate nothing, whatever the packets: every
// buffer is part of the channel and the link.
TEST_F(LinkFixture, ReceivePathAllocatesNothing)
{
    // Keeps the 8F-AC from sending requests, so only receiving is measured.
    link->setOption(&DispatchOptions::autoPoll, false);
    Hold(link->events.rawPacket.connect([](PortChannel&, int, int, const uint8_t*, int) {}));
    int decoded = 0;
    Hold(link->routes().subscribePackets(ZelkRoute::ReceiverConfig, [&](const ZelkPacket&) { ++decoded; }));
    // 50 rounds of 8 packets make 400 records, so this room is enough and the fixture's push_back
    // never allocates during the count.
    recorded.reserve(1000);   // the fixture's own record of every packet
    std::vector<uint8_t> stream;
    for (int i = 0; i < 50; ++i) {
        // Mixes whole reports, a cut one, packets without a route and a bare id. The 0x47 has a
        // 0x10 among its data, so the framing doubles it and the receive path has to undo that.
        for (const auto& p : {PrimaryTimingPacket(uint32_t(i)), SupplementalTimingPacket(),
                              std::vector<uint8_t>{0x47, 0x01, 0x05, 0x10, 0x41, 0x20, 0x00},
                              std::vector<uint8_t>{0x6D, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5},
                              std::vector<uint8_t>{0x42, 1, 2}, std::vector<uint8_t>{0xBB, 0},
                              std::vector<uint8_t>{0x8F, 0xAA}, std::vector<uint8_t>{0x8E}}) {
            const auto f = Frame(p);
            stream.insert(stream.end(), f.begin(), f.end());
        }
    }
    stream.insert(stream.end(), 3000, 0x22);   // an overlong frame
    port.feed(stream);
    port.feed({0x10, 0xBB, 0x00});             // cut across two drains
    allocations = 0;
    // Counting covers only the two drains. Building the stream and feeding the port allocate, so
    // both stay outside.
    counting = true;
    PollPort(link->mainPort(), [this](PortChannel& ch) { link->DispatchMainPacket(ch); }, &link->observers);
    counting = false;
    // Completes the frame begun before the first drain. It decodes only if the channel kept the
    // partial frame between the two polls.
    port.feed({0x10, 0x03});
    counting = true;
    PollPort(link->mainPort(), [this](PortChannel& ch) { link->DispatchMainPacket(ch); }, &link->observers);
    counting = false;
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(link->state().primaryCount, 50u);
    EXPECT_EQ(link->state().supplementalCount, 50u);
    // One per round plus the frame split across the two drains.
    EXPECT_EQ(decoded, 51);
}
