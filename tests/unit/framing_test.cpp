#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/FakeTransport.h"
#include "zelk/PortChannel.h"
#include "support/Hold.h"

namespace {
struct Delivered {
    int id;
    std::vector<uint8_t> payload;
    bool operator==(const Delivered& o) const { return id == o.id && payload == o.payload; }
};

std::vector<Delivered> FrameAll(PortChannel& ch, const std::vector<uint8_t>& bytes)
{
    std::vector<Delivered> out;
    FeedBytes(ch, bytes.data(), uint32_t(bytes.size()), [&](PortChannel& c) {
        out.push_back({c.packetId, std::vector<uint8_t>(c.packetBuffer, c.packetBuffer + c.packetLength)});
    });
    return out;
}

std::vector<uint8_t> Repeat(uint8_t b, size_t n) { return std::vector<uint8_t>(n, b); }

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct FramingCase {
    const char* name;
    std::vector<uint8_t> stream;
    std::vector<Delivered> expected;
};
} // namespace

TEST(Framing, Table)
{
    const std::vector<FramingCase> cases = {
        {"stuffed DLE pair becomes one data byte",
         {0x10, 0x8F, 0xAB, 0x01, 0x10, 0x10, 0x02, 0x10, 0x03},
         {{0x8F, {0xAB, 0x01, 0x10, 0x02}}}},
        {"stuffed DLE just before the trailer",
         {0x10, 0x8E, 0xA5, 0x00, 0x10, 0x10, 0x10, 0x03},
         {{0x8E, {0xA5, 0x00, 0x10}}}},
        {"stream that starts mid-packet delivers the tail with id 0",
         {0x05, 0x06, 0x10, 0x03, 0x10, 0x47, 0x01, 0x10, 0x03},
         {{0, {0x05, 0x06}}, {0x47, {0x01}}}},
        {"DLE followed by an id mid-payload restarts the packet",
         {0x10, 0x6D, 0x01, 0x02, 0x10, 0x47, 0x03, 0x10, 0x03},
         {{0x47, {0x03}}}},
        {"bytes between packets carry the previous id",
         {0x10, 0x47, 0x01, 0x10, 0x03, 0x09, 0x10, 0x03},
         {{0x47, {0x01}}, {0x47, {0x09}}}},
        {"packets that run together",
         {0x10, 0x24, 0x10, 0x03, 0x10, 0x27, 0x10, 0x03},
         {{0x24, {}}, {0x27, {}}}},
        {"leading garbage before the first packet",
         {0xFF, 0x00, 0x10, 0x55, 0x01, 0x02, 0x10, 0x03},
         {{0x55, {0x01, 0x02}}}},
        {"1023 payload bytes are delivered",
         Cat({{0x10, 0x5F}, Repeat(0x22, 1023), {0x10, 0x03}}),
         {{0x5F, Repeat(0x22, 1023)}}},
        {"1024 payload bytes are dropped; framing restarts with id 0",
         Cat({{0x10, 0x5F}, Repeat(0x22, 1024), {0x10, 0x03}, {0x10, 0x47, 0x01, 0x10, 0x03}}),
         {{0, {}}, {0x47, {0x01}}}},
        {"an overlong run of data is cut every 1024 bytes",
         Cat({{0x10, 0x5F}, Repeat(0x22, 2100), {0x10, 0x03}}),
         {{0, Repeat(0x22, 2100 - 2048)}}},
    };
    for (const auto& c : cases) {
        auto ch = std::make_unique<PortChannel>();
        EXPECT_EQ(FrameAll(*ch, c.stream), c.expected) << c.name;
    }
}

TEST(Framing, PacketSplitAcrossDrainsIsDeliveredOnceOnTheSecond)
{
    auto ch = std::make_unique<PortChannel>();
    EXPECT_TRUE(FrameAll(*ch, {0x10, 0x8F, 0xAC, 0x01, 0x10}).empty());
    const auto second = FrameAll(*ch, {0x10, 0x02, 0x10, 0x03});
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0], (Delivered{0x8F, {0xAC, 0x01, 0x10, 0x02}}));
}

TEST(Framing, BlockTapSeesEveryByteBeforeFraming)
{
    auto ch = std::make_unique<PortChannel>();
    std::vector<uint8_t> tapped;
    size_t packets = 0;
    size_t packetsWhenTapped = 99;
    ch->blockTap = [&](const uint8_t* b, uint32_t n) {
        tapped.insert(tapped.end(), b, b + n);
        packetsWhenTapped = packets;
    };
    const std::vector<uint8_t> stream = {0x10, 0x47, 0x10, 0x10, 0x10, 0x03, 0x7E};
    FeedBytes(*ch, stream.data(), uint32_t(stream.size()), [&](PortChannel&) { ++packets; });
    EXPECT_EQ(packets, 1u);
    EXPECT_EQ(tapped, stream);
    EXPECT_EQ(packetsWhenTapped, 0u);   // the whole block came before the framing
}

// The block framer copies runs of plain bytes whole (or skips them when it
// keeps the first byte alone); it must cut every stream exactly as the byte
// framer does, across drains and the 1024 limit.
TEST(Framing, BlockFramerAgreesWithTheByteFramer)
{
    uint32_t x = 12345;
    auto next = [&] {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        return x;
    };
    for (int round = 0; round < 200; ++round) {
        // Dense DLE/ETX streams, and long plain runs that pass the limit.
        std::vector<uint8_t> stream(size_t(next() % 6000));
        const uint32_t plain = round % 3 == 0 ? 3000 : 6;
        for (auto& b : stream) {
            const uint32_t r = next() % (plain + 4);
            b = r == 0 ? 0x10 : r == 1 ? 0x03 : uint8_t(next() | 0x20);
        }
        auto bytewise = std::make_unique<PortChannel>();
        std::vector<Delivered> expected;
        for (uint8_t b : stream) {
            bytewise->receiveBuffer[0] = b;
            bytewise->readPosition = 0;
            bytewise->bytesPending = 1;
            if (FeedFrameByte(*bytewise) > 0)
                expected.push_back({bytewise->packetId, std::vector<uint8_t>(bytewise->packetBuffer,
                                                                              bytewise->packetBuffer + bytewise->packetLength)});
        }
        auto blocks = std::make_unique<PortChannel>();
        std::vector<Delivered> got;
        for (size_t at = 0; at < stream.size();) {
            const size_t n = std::min(stream.size() - at, size_t(1 + next() % 1500));
            const auto part = FrameAll(*blocks, std::vector<uint8_t>(stream.begin() + long(at), stream.begin() + long(at + n)));
            got.insert(got.end(), part.begin(), part.end());
            at += n;
        }
        ASSERT_EQ(got, expected) << "round " << round;
        EXPECT_EQ(blocks->assemblyLength, bytewise->assemblyLength);
        EXPECT_EQ(blocks->dleSeen, bytewise->dleSeen);
        EXPECT_EQ(blocks->packetId, bytewise->packetId);

        // Keeping the first payload byte alone cuts the same packets, with
        // their exact lengths and first bytes, and counts the same frames.
        auto counting = std::make_unique<PortChannel>();
        std::vector<Delivered> heads;
        for (size_t at = 0; at < stream.size();) {
            const size_t n = std::min(stream.size() - at, size_t(1 + next() % 1500));
            FeedBytes<FrameKeep::FirstByte>(*counting, stream.data() + at, uint32_t(n), [&](PortChannel& c) {
                heads.push_back({c.packetId, std::vector<uint8_t>(size_t(c.packetLength), 0)});
                if (c.packetLength > 0)
                    heads.back().payload[0] = c.packetBuffer[0];
            });
            at += n;
        }
        std::vector<Delivered> expectedHeads = expected;
        for (Delivered& d : expectedHeads)
            std::fill(d.payload.begin() + (d.payload.empty() ? 0 : 1), d.payload.end(), uint8_t(0));
        ASSERT_EQ(heads, expectedHeads) << "round " << round;
        EXPECT_EQ(counting->framesReceived, bytewise->framesReceived);
        EXPECT_EQ(counting->framesDropped, bytewise->framesDropped);
        EXPECT_EQ(counting->assemblyLength, bytewise->assemblyLength);
        EXPECT_EQ(counting->dleSeen, bytewise->dleSeen);
    }
}

namespace {
// A channel drained from a test device, with the three raw observers
// writing what they saw into one shared trace.
struct DrainFixture {
    FakeTransport port;
    std::unique_ptr<PortChannel> ch = std::make_unique<PortChannel>();
    RawBlockObservers observers;
    std::vector<std::string> trace;
    std::vector<Delivered> packets;

    DrainFixture()
    {
        EXPECT_EQ(OpenPortChannel(*ch, 1, "COM1", PortSettings{}, port), 0);
        auto note = [this](const char* who) {
            return [this, who](PortChannel&, const uint8_t*, uint32_t n) {
                trace.push_back(std::string(who) + " " + std::to_string(n));
            };
        };
        Hold(observers.packetLog.connect(note("log")));
        Hold(observers.testCapture.connect(note("capture")));
        Hold(observers.rawView.connect(note("raw")));
    }
    void poll()
    {
        PollPort(*ch, [this](PortChannel& c) {
            trace.push_back("packet");
            packets.push_back({c.packetId, std::vector<uint8_t>(c.packetBuffer, c.packetBuffer + c.packetLength)});
        }, &observers);
    }
};
} // namespace

TEST(Drain, ObserversSeeTheWholeBlockInOrderBeforeAnyPacket)
{
    DrainFixture d;
    d.port.feed({0x10, 0x47, 0x01, 0x10, 0x03, 0x10, 0x6D, 0x10, 0x03});
    d.poll();
    EXPECT_EQ(d.trace, (std::vector<std::string>{"log 9", "capture 9", "raw 9", "packet", "packet"}));
    EXPECT_EQ(d.packets, (std::vector<Delivered>{{0x47, {0x01}}, {0x6D, {}}}));
    EXPECT_EQ(d.ch->readPosition, 0);
    EXPECT_EQ(d.ch->bytesPending, 0u);
}

TEST(Drain, EmptyQueueTouchesNeitherFramingNorObservers)
{
    DrainFixture d;
    d.port.feed({0x10, 0x8F, 0xAB, 0x10});   // a packet cut after a DLE
    d.poll();
    d.trace.clear();
    const PortChannel before = *d.ch;
    d.poll();
    EXPECT_TRUE(d.trace.empty());
    EXPECT_EQ(d.ch->readPosition, before.readPosition);
    EXPECT_EQ(d.ch->assemblyLength, before.assemblyLength);
    EXPECT_EQ(d.ch->dleSeen, before.dleSeen);
    EXPECT_EQ(d.ch->packetId, before.packetId);
    // The tail on the next drain completes it, once.
    d.port.feed({0x10, 0x02, 0x10, 0x03});
    d.poll();
    EXPECT_EQ(d.packets, (std::vector<Delivered>{{0x8F, {0xAB, 0x10, 0x02}}}));
}

TEST(Drain, AHandlerThatClosesThePortEndsTheDrain)
{
    DrainFixture d;
    d.port.feed({0x10, 0x47, 0x01, 0x10, 0x03, 0x10, 0x6D, 0x10, 0x03});
    int calls = 0;
    PollPort(*d.ch, [&](PortChannel& c) {
        ++calls;
        ClosePortChannel(c);
    }, &d.observers);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(d.ch->open);
    EXPECT_FALSE(d.port.isOpen());
    EXPECT_EQ(d.ch->bytesPending, 0u);
    d.poll();   // closed: no read, no observer
    EXPECT_EQ(d.trace.size(), 3u);
}

TEST(Drain, OpenClearsTheFramingAndActivityState)
{
    auto ch = std::make_unique<PortChannel>();
    FakeTransport port;
    ch->assemblyLength = 700;
    ch->dleSeen = true;
    ch->packetId = 0x47;
    ch->activityA = ch->activityB = ch->activityC = true;
    ASSERT_EQ(OpenPortChannel(*ch, 12, "COM12", PortSettings{}, port), 0);
    EXPECT_EQ(ch->assemblyLength, 0);
    EXPECT_FALSE(ch->dleSeen);
    EXPECT_FALSE(ch->activityA || ch->activityB || ch->activityC);
    EXPECT_EQ(ch->portNumber, 12);
    EXPECT_TRUE(ch->open);

    FakeTransport refusing;
    refusing.failOpen = true;
    refusing.failReason = "port busy";
    std::string why;
    EXPECT_EQ(OpenPortChannel(*ch, 3, "COM3", PortSettings{}, refusing, &why), -1);
    EXPECT_EQ(why, "port busy");
    EXPECT_FALSE(ch->open);
    EXPECT_EQ(ch->transport, nullptr);
}

// The counts the metrics page shows: every packet handed on, and a frame
// dropped only when a DLE-id or the length limit ends one that a DLE-id
// opened (bytes between frames are no frame).
TEST(Framing, CountsPacketsAndDroppedFrames)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> stream;
        uint64_t received, dropped;
    };
    const std::vector<Case> cases = {
        {"two whole frames", {0x10, 0x47, 0x01, 0x10, 0x03, 0x10, 0x6D, 0x10, 0x03}, 2, 0},
        {"a frame cut short by a DLE-id", {0x10, 0x6D, 0x01, 0x10, 0x47, 0x03, 0x10, 0x03}, 1, 1},
        {"bytes between frames", {0x10, 0x47, 0x10, 0x03, 0x55, 0x56, 0x10, 0x6D, 0x10, 0x03}, 2, 0},
        {"a stream that starts mid-frame", {0x05, 0x10, 0x03}, 1, 0},
        // Past the limit the frame is dropped and its tail handed on with id 0.
        {"a frame past the limit", Cat({{0x10, 0x5A}, Repeat(0x01, kPacketBufferSize + 5), {0x10, 0x03}}), 1, 1},
    };
    for (const Case& c : cases) {
        auto ch = std::make_unique<PortChannel>();
        ResetPortChannel(*ch, 0);
        FrameAll(*ch, c.stream);
        EXPECT_EQ(ch->framesReceived, c.received) << c.name;
        EXPECT_EQ(ch->framesDropped, c.dropped) << c.name;
    }
}
