#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/FakeTransport.h"
#include "zelk/Commands.h"
#include "zelk/ZelkLink.h"

namespace {
struct LinkFixture : ::testing::Test {
    FakeTransport port;
    std::unique_ptr<ZelkLink> link = std::make_unique<ZelkLink>(&port);
    std::vector<int> cleared;
    struct Rec { int id, len, dir; };
    std::vector<Rec> recorded;

    void SetUp() override
    {
        link->hooks.clearStatus = [this](int g) { cleared.push_back(g); };
        link->hooks.recordRawPacket = [this](PortChannel&, int id, int len, const uint8_t*, int dir) {
            recorded.push_back({id, len, dir});
        };
        ASSERT_EQ(link->OpenMain(1, "COM1", PortSettings{}), 0);
    }
    void receive(const std::vector<uint8_t>& packet) { port.feed(Frame(packet)); }
};

std::vector<uint8_t> PrimaryTimingPacket(uint32_t tow)
{
    std::vector<uint8_t> p = {0x8F, 0xAB, 0, 0, 0, 0, 0x08, 0x00, 0x00, 0x12, 0x03, 30, 10, 15, 7, 12, 0x07, 0xEA};
    PutU32(tow, &p[2]);
    return p;
}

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

TEST(Transmit, FramesStuffsAndRecords)
{
    FakeTransport port;
    auto link = std::make_unique<ZelkLink>(&port);
    std::vector<int> dirs;
    link->hooks.recordRawPacket = [&](PortChannel&, int id, int len, const uint8_t* p, int dir) {
        EXPECT_EQ(id, 0x8E);
        EXPECT_EQ(len, 3);
        EXPECT_EQ(p[0], 0xA5);
        dirs.push_back(dir);
    };
    // Closed port: nothing written, recorded or lit.
    link->SendShortPacket(0x8E, 0xA5, 0x00, 0x10);
    EXPECT_TRUE(port.written.empty());
    EXPECT_TRUE(dirs.empty());
    EXPECT_FALSE(link->txLit());

    ASSERT_EQ(link->OpenMain(1, "COM1", PortSettings{}), 0);
    link->SendShortPacket(0x8E, 0xA5, 0x00, 0x10);
    EXPECT_EQ(port.written, (std::vector<uint8_t>{0x10, 0x8E, 0xA5, 0x00, 0x10, 0x10, 0x10, 0x03}));
    EXPECT_EQ(dirs, std::vector<int>{0});
    EXPECT_TRUE(link->txLit());
}

TEST(Transmit, RefusesAFrameThatWouldNotFit)
{
    FakeTransport port;
    auto link = std::make_unique<ZelkLink>(&port);
    ASSERT_EQ(link->OpenMain(1, "COM1", PortSettings{}), 0);
    std::vector<uint8_t> fits(1021, 0x22);   // 1021 + 3 = 1024
    EXPECT_EQ(link->SendMainPacket(int(fits.size()), fits.data()), 0);
    EXPECT_EQ(port.written.size(), 1024u);
    port.written.clear();
    std::vector<uint8_t> stuffed(600, 0x10); // 1200 + 3 after stuffing
    EXPECT_EQ(link->SendMainPacket(int(stuffed.size()), stuffed.data()), -1);
    EXPECT_TRUE(port.written.empty());
}

TEST(PortConfiguration, Bytes)
{
    struct Case { uint32_t baud; uint8_t bits, parity, in, out; std::vector<uint8_t> expected; };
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
        uint8_t out[11];
        BuildPortConfiguration(s, out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 11), c.expected) << c.baud;
    }
}

TEST_F(LinkFixture, RoutesStatusReportsIntoTheState)
{
    int slotCalls = 0;
    link->SetRoute(Route::ReceiverConfig, [&](const ZelkPacket& p) {
        EXPECT_EQ(p.id, 0xBB);
        ++slotCalls;
    });
    receive(PrimaryTimingPacket(123456));
    receive(SupplementalTimingPacket());
    receive({0xBB, 0x00, 0x01});
    receive({0x8F, 0xAA, 0x01}); // unknown sub-code: common steps only
    receive({0x8E, 0x4A});       // 0x8E is never decoded
    link->Tick();
    EXPECT_EQ(link->state.primary.timeOfWeek, 123456u);
    EXPECT_EQ(link->state.primary.year, 2026);
    EXPECT_EQ(link->state.supplemental.surveyProgress, 0);
    EXPECT_EQ(link->state.supplemental.receiverMode, 7);
    EXPECT_FLOAT_EQ(link->state.supplemental.ppsOffset, 12.5f);
    EXPECT_EQ(slotCalls, 1);
    ASSERT_EQ(recorded.size(), 5u + 2u); // five received, two requests sent by the 8F-AC
    EXPECT_TRUE(link->rxLit());
    EXPECT_TRUE(link->MainPort.activityA); // the first tick copied B into A
}

TEST_F(LinkFixture, WrongLengthTimingReportsChangeNothing)
{
    auto shortAB = PrimaryTimingPacket(99);
    shortAB.pop_back();
    auto longAC = SupplementalTimingPacket();
    longAC.push_back(0);
    receive(shortAB);
    receive(longAC);
    link->Tick();
    EXPECT_EQ(link->state.primary.timeOfWeek, 0u);
    EXPECT_EQ(link->state.supplementalCount, 0u);
}

TEST_F(LinkFixture, HoldOffDropsPacketsWholly)
{
    link->DispatchHoldOff = 3; // the tick counts it down to 2 before draining
    receive(PrimaryTimingPacket(5));
    link->Tick();
    EXPECT_EQ(link->state.primary.timeOfWeek, 0u);
    EXPECT_TRUE(recorded.empty());
    EXPECT_FALSE(link->MainPort.activityB);
    EXPECT_FALSE(link->rxLit());
}

TEST_F(LinkFixture, RequestSetFollowsThe8FACAndAutoPoll)
{
    receive(SupplementalTimingPacket());
    link->Tick();
    EXPECT_EQ(port.written, (std::vector<uint8_t>{0x10, 0x24, 0x10, 0x03, 0x10, 0x27, 0x10, 0x03}));

    port.written.clear();
    link->options.autoPoll = false;
    link->options.logPpsDiag = true;
    receive(SupplementalTimingPacket());
    link->Tick();
    EXPECT_EQ(port.written, (std::vector<uint8_t>{0x10, 0x3F, 0x01, 0x09, 0x10, 0x03}));

    // Paced by 0x47 instead: the 8F-AC sends nothing, the 0x47 runs the set.
    port.written.clear();
    link->options = DispatchOptions{};
    link->options.pvt = true;
    link->options.trackingVisible = true;
    receive(SupplementalTimingPacket());
    link->Tick();
    EXPECT_TRUE(port.written.empty());
    receive({0x47, 0x00});
    link->Tick();
    EXPECT_EQ(port.written, (std::vector<uint8_t>{0x10, 0x3C, 0x00, 0x10, 0x03}));
}

TEST_F(LinkFixture, DataLogPacing)
{
    int records = 0;
    link->hooks.dataLogRecord = [&] { ++records; };
    receive(SupplementalTimingPacket());
    receive({0x47, 0x00});
    link->Tick();
    EXPECT_EQ(records, 1);
    link->options.fastSigLev = true;
    receive(SupplementalTimingPacket());
    receive({0x47, 0x00});
    link->Tick();
    EXPECT_EQ(records, 2); // now paced by the 0x47 only
}

TEST_F(LinkFixture, SilenceClearsEveryTwoSeconds)
{
    // Tick 1 of each cycle copies B into A; a silent 2 s clears group 10.
    for (int i = 0; i < 60; ++i)
        link->Tick();
    EXPECT_EQ(std::count(cleared.begin(), cleared.end(), 10), 3);
    cleared.clear();
    // A packet every tick keeps the display.
    for (int i = 0; i < 40; ++i) {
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
    for (int t = 0; t < 100; ++t) {
        if (t % 10 == 0) {
            receive(SupplementalTimingPacket());
            receive({0x47, 0x00});
        }
        link->Tick();
        const bool group1 = std::find(cleared.begin(), cleared.end(), 1) != cleared.end();
        if (t < 20) {
            EXPECT_FALSE(group1) << t;
        }
        if (t >= 41) {
            EXPECT_TRUE(group1) << t;
        }
    }
    EXPECT_EQ(std::count(cleared.begin(), cleared.end(), 2), 0);
    EXPECT_EQ(std::count(cleared.begin(), cleared.end(), 3), 0);
    EXPECT_EQ(std::count(cleared.begin(), cleared.end(), 10), 0);
}

TEST_F(LinkFixture, IndicatorsBlinkForOneToTwoTicks)
{
    link->SendShortPacket(0x25);
    EXPECT_TRUE(link->txLit());
    link->Tick();
    EXPECT_TRUE(link->txLit());
    link->Tick();
    EXPECT_FALSE(link->txLit());
}

TEST_F(LinkFixture, ResetHoldOffAndSelectionClear)
{
    receive({0x6D, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0xF4});
    link->Tick();
    EXPECT_EQ(link->state.selection.sv[1], -12);
    link->ClearStatusDisplay(true, 10);
    EXPECT_EQ(link->DispatchHoldOff, 12);
    EXPECT_EQ(link->state.selection.sv[0], 0);
    // Decoding pauses for the next 12 ticks.
    for (int i = 0; i < 11; ++i) {
        receive(PrimaryTimingPacket(77));
        link->Tick();
    }
    EXPECT_EQ(link->state.primary.timeOfWeek, 0u);
    receive(PrimaryTimingPacket(77));
    link->Tick();
    EXPECT_EQ(link->state.primary.timeOfWeek, 77u);
}

TEST_F(LinkFixture, IndoorClockChannelIsDecodedButNotShown)
{
    auto other = std::make_unique<PortChannel>();
    other->open = true;
    int handed = 0;
    link->hooks.isIndoorClockChannel = [&](const PortChannel& c) { return &c == other.get(); };
    link->hooks.indoorClockPacket = [&](PortChannel&) { ++handed; };
    const auto bytes = Frame(PrimaryTimingPacket(42));
    FeedBytes(*other, bytes.data(), uint32_t(bytes.size()), [&](PortChannel& c) { link->DispatchMainPacket(c); });
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(link->state.primary.timeOfWeek, 42u);
    EXPECT_TRUE(recorded.empty());
    EXPECT_FALSE(link->rxLit());
}

TEST_F(LinkFixture, PulledDeviceClosesTheChannelAndTellsTheOwner)
{
    std::string why;
    link->hooks.mainPortLost = [&](const std::string& w) { why = w; };
    port.pull("gone");
    EXPECT_FALSE(link->MainPort.open);
    EXPECT_EQ(why, "gone");
    link->Tick(); // no drain, no crash
    link->SendShortPacket(0x24);
    EXPECT_TRUE(port.written.empty());
}
