// The customer protocol's CRC, receive parser, dispatcher and sender.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "customer/CustomerDecode.h"
#include "customer/VandrelFrame.h"
#include "customer/VandrelMessages.h"
#include "customer/VandrelProtocol.h"
#include "customer/ZelkCustomerPort.h"
#include "support/CustomerFrames.h"
#include "support/FakeCustomerPort.h"
#include "support/FakeTransport.h"
#include "zelk/ZelkLink.h"
#include "zelk/Codec.h"

namespace {
using namespace custtest;

// The CRC computed bit by bit, without the table and without the substitution.
uint16_t PlainCrc(const uint8_t* p, size_t n)
{
    uint16_t r = 0x1D0F;
    for (size_t i = 0; i < n; ++i) {
        r ^= uint16_t(p[i] << 8);
        for (int k = 0; k < 8; ++k)
            r = (r & 0x8000) ? uint16_t((r << 1) ^ 0x1021) : uint16_t(r << 1);
    }
    return r;
}

// A frame with any length field (the CRC made to match it).
Bytes FrameWithLength(int length, int bodyBytes)
{
    Bytes f = {0xAA, 0xC5, uint8_t(length >> 8), uint8_t(length), 0, 0, 0xFD, 0x60};
    f.resize(8 + size_t(bodyBytes), 0x11);
    const size_t covered = size_t(length) < f.size() ? size_t(length) : f.size();
    const uint16_t crc = VandrelCrc16(f.data(), covered);
    f.push_back(uint8_t(crc >> 8));
    f.push_back(uint8_t(crc));
    f.push_back(0xAA);
    f.push_back(0xCA);
    return f;
}

struct Recorder : VandrelFrameSink {
    std::vector<Bytes> frames, tods;
    std::vector<VandrelDrop> drops;
    void vandrelFrame(const uint8_t* f, int n) override { frames.emplace_back(f, f + n); }
    void vandrelTod(const uint8_t* t) override { tods.emplace_back(t, t + kTodLength); }
    void vandrelDropped(VandrelDrop why, const uint8_t*, int) override { drops.push_back(why); }
};

using State = VandrelFrameParser::State;
} // namespace

TEST(VandrelCrc, CheckValueAndSubstitution)
{
    const char* check = "123456789";
    EXPECT_EQ(VandrelCrc16(reinterpret_cast<const uint8_t*>(check), 9), 0xE5CC);

    // Two-byte inputs whose plain CRC is one of the two frame markers: the
    // table gives the same CRC as the bitwise form, then 0x30 is added.
    int substituted = 0;
    for (int v = 0; v < 65536; ++v) {
        const uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
        const uint16_t plain = PlainCrc(b, 2);
        const uint16_t crc = VandrelCrc16(b, 2);
        if (plain == 0xAAC5 || plain == 0xAACA) {
            EXPECT_EQ(crc, plain + 0x30);
            ++substituted;
        } else {
            ASSERT_EQ(crc, plain) << v;
        }
    }
    EXPECT_EQ(substituted, 2);

    // Longer inputs take the eight-bytes-at-a-time path: the same CRC.
    uint8_t bytes[600];
    for (size_t i = 0; i < sizeof bytes; ++i)
        bytes[i] = uint8_t(i * 37 + (i >> 3));
    for (size_t n = 0; n <= sizeof bytes; n += 7) {
        const uint16_t plain = PlainCrc(bytes, n);
        const uint16_t expected = plain == 0xAAC5 || plain == 0xAACA ? uint16_t(plain + 0x30) : plain;
        ASSERT_EQ(VandrelCrc16(bytes, n), expected) << n;
    }
}

TEST(VandrelFrameParser, EdgeCases)
{
    const Bytes reset = Framed(Message(vandrel::Reset));
    const Bytes tod = Tod(2300u * 604800u + 1234u, 18, 0x48, 0x00);
    Bytes badCrc = reset;
    badCrc[reset.size() - 3] ^= 0x01;
    Bytes badTrailer1 = reset;
    badTrailer1[reset.size() - 2] = 0xAB;
    Bytes badTrailer2 = reset;
    badTrailer2.back() = 0xCB;
    Bytes badTod = tod;
    badTod[10] ^= 0x40;

    struct Case {
        const char* name;
        Bytes input;
        int frames, tods;
        std::vector<VandrelDrop> drops;
        State endState;
        int endFill;
    } cases[] = {
        {"a header-only frame", reset, 1, 0, {}, State::Hunting, 0},
        {"leading garbage, 0xAA not followed by a sync byte", Join({{0x00, 0xAA, 0x01, 0xC5, 0xCA}, reset}), 1, 0, {},
         State::Hunting, 0},
        {"0xAA 0xAA 0xC5 is no frame start", Join({{0xAA}, reset}), 0, 0, {}, State::Hunting, 0},
        {"bare time of day is 20 bytes; the next byte is hunted", Join({tod, {0xC5}}), 0, 1, {}, State::Hunting, 0},
        {"bare time of day followed by a frame start", Join({tod, {0xAA}}), 0, 1, {}, State::GotSync, 1},
        {"bare time of day with a bad CRC", badTod, 0, 0, {VandrelDrop::Crc}, State::Hunting, 0},
        {"bad frame CRC", badCrc, 0, 0, {VandrelDrop::Crc}, State::Hunting, 0},
        {"first trailer byte wrong", badTrailer1, 0, 0, {VandrelDrop::Trailer}, State::Hunting, 0},
        {"second trailer byte wrong", badTrailer2, 0, 0, {VandrelDrop::Trailer}, State::Hunting, 0},
        {"L = 516, the longest frame", FrameWithLength(516, 508), 1, 0, {}, State::Hunting, 0},
        {"L = 517 dropped after its length bytes", Bytes{0xAA, 0xC5, 0x02, 0x05}, 0, 0, {VandrelDrop::Length},
         State::Hunting, 0},
        {"L = 16, a message of its header alone", FrameWithLength(16, 8), 1, 0, {}, State::Hunting, 0},
        {"L = 15 leaves no room for the headers", Bytes{0xAA, 0xC5, 0x00, 0x0F}, 0, 0, {VandrelDrop::Length},
         State::Hunting, 0},
        {"L = 4 is dropped, not a body without end", Join({{0xAA, 0xC5, 0x00, 0x04}, Bytes(2000, 0x55)}), 0, 0,
         {VandrelDrop::Length}, State::Hunting, 0},
        {"two frames back to back, a time of day between", Join({reset, tod, reset}), 2, 1, {}, State::Hunting, 0},
        {"a frame cut off is held", Bytes(reset.begin(), reset.end() - 3), 0, 0, {}, State::Crc,
         int(reset.size()) - 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Byte by byte and in one block must agree.
        for (int bulk = 0; bulk < 2; ++bulk) {
            Recorder rec;
            VandrelFrameParser parser(&rec);
            if (bulk)
                parser.feed(c.input.data(), c.input.size());
            else
                for (uint8_t b : c.input)
                    parser.feed(b);
            EXPECT_EQ(int(rec.frames.size()), c.frames);
            EXPECT_EQ(int(rec.tods.size()), c.tods);
            EXPECT_EQ(rec.drops, c.drops);
            EXPECT_EQ(parser.state(), c.endState);
            EXPECT_EQ(parser.fill(), c.endFill);
        }
    }
}

TEST(VandrelFrameParser, FrameWhoseCrcWouldBeTheStartMarker)
{
    // Look for a VAR1 that makes the frame's plain CRC 0xAAC5: it travels as
    // 0xAAF5 and the receiver accepts it.
    for (uint32_t v = 0; v < 0x10000; ++v) {
        const Bytes f = Framed(Message(0xC604, uint16_t(v)));
        if (PlainCrc(f.data(), 16) != 0xAAC5)
            continue;
        EXPECT_EQ(GetU16(f.data() + 16), 0xAAF5);
        Recorder rec;
        VandrelFrameParser parser(&rec);
        parser.feed(f.data(), f.size());
        EXPECT_EQ(rec.frames.size(), 1u);
        return;
    }
    FAIL() << "no VAR1 gives the start marker as CRC";
}

TEST(VandrelFrameParser, BlockFeedMatchesByteFeedInAnyChunking)
{
    Bytes stream;
    for (int i = 0; i < 40; ++i) {
        stream = Join({stream, Framed(Message(0xC601, uint16_t(i), 0, 0, Bytes(size_t(i * 7), 0xAA))),
                      Tod(uint32_t(i), 18, uint8_t(i), 0), {0xAA, uint8_t(i)}});
    }
    Recorder whole;
    VandrelFrameParser a(&whole);
    for (uint8_t b : stream)
        a.feed(b);
    for (size_t chunk : {1u, 3u, 17u, 64u, 1000u}) {
        Recorder rec;
        VandrelFrameParser b(&rec);
        for (size_t at = 0; at < stream.size(); at += chunk)
            b.feed(stream.data() + at, std::min(chunk, stream.size() - at));
        EXPECT_EQ(rec.frames, whole.frames) << chunk;
        EXPECT_EQ(rec.tods, whole.tods) << chunk;
    }
    EXPECT_EQ(whole.frames.size(), 40u);
    EXPECT_EQ(whole.tods.size(), 40u);
}

// zelk-decode's customer writer reset after half a frame, or after its sink
// refused a line, writes the next stream as a new writer does.
TEST(CustomerDecodeWriter, AResetWriterWritesAsANewOne)
{
    const Bytes stream = Join({Framed(Message(vandrel::StatusQuery)), Tod(1234567, 18, 0, 0), {0xAA, 0xC5, 0x00},
                               FrameWithLength(16, 8)});
    struct Out {
        std::string text;
        bool refuse = false;
    };
    auto writerOf = [](Out& out) {
        return std::make_unique<CustomerDecodeWriter>([&out](const char* t, size_t n) {
            out.text.append(t, n);
            return !out.refuse;
        });
    };
    Out fresh;
    auto a = writerOf(fresh);
    a->feed(stream.data(), stream.size());
    ASSERT_GE(a->frames(), 2u);

    Out reused;
    auto b = writerOf(reused);
    const Bytes half(stream.begin(), stream.begin() + 9);
    for (const bool refuse : {false, true}) {
        reused.refuse = refuse;
        b->feed(stream.data(), stream.size());
        b->feed(half.data(), half.size());
        b->reset();
        reused.text.clear();
        reused.refuse = false;
        b->feed(stream.data(), stream.size());
        EXPECT_EQ(reused.text, fresh.text) << "refused before: " << refuse;
        EXPECT_EQ(b->frames(), a->frames());
        EXPECT_FALSE(b->failed());
    }
}

TEST(VandrelFrame, SentFrameLayout)
{
    const Bytes m = Message(0xC604);
    uint8_t f[20];
    ASSERT_EQ(BuildVandrelFrame(m.data(), 8, 0x1234, 0xFD60, f), 20);
    const Bytes head(f, f + 16);
    EXPECT_EQ(head, (Bytes{0xAA, 0xC5, 0x00, 0x10, 0x12, 0x34, 0xFD, 0x60, 0xC6, 0x04, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(GetU16(f + 16), VandrelCrc16(f, 16));
    EXPECT_EQ(f[18], 0xAA);
    EXPECT_EQ(f[19], 0xCA);
    Bytes big(501);
    uint8_t out[520];
    EXPECT_EQ(BuildVandrelFrame(big.data(), 501, 0, 0, out), 0);
    EXPECT_EQ(BuildVandrelFrame(big.data(), 500, 0, 0, out), 512);
}

namespace {
struct Events : VandrelEvents {
    std::vector<TodReport> tods;
    std::vector<uint32_t> counts;
    std::vector<VandrelHeader> acks;
    std::vector<std::pair<VandrelRoute, uint16_t>> routed;
    std::vector<std::string> failures;
    void vandrelTod(const TodReport& t, uint32_t n) override
    {
        tods.push_back(t);
        counts.push_back(n);
    }
    void vandrelAck(const VandrelHeader& h) override { acks.push_back(h); }
    void vandrelMessage(VandrelRoute r, const VandrelHeader& h) override { routed.emplace_back(r, h.id); }
    void vandrelSendFailed(const std::string& t) override { failures.push_back(t); }
};

struct ProtocolFixture : ::testing::Test {
    FakeCustomerPort port;
    VandrelProtocol protocol{port};
    Events events;
    void SetUp() override
    {
        protocol.setEvents(&events);
        protocol.setListening(true);
    }
};
} // namespace

TEST_F(ProtocolFixture, TimeOfDayBareAndEncapsulatedCountOnce)
{
    const Bytes tod = Tod(2300u * 604800u + 86400u + 5u, 18, 0x68, 0x04);
    Bytes inner = tod;
    const Bytes encapsulated = Framed(inner);
    port.arrive(Join({tod, encapsulated}));
    ASSERT_EQ(events.tods.size(), 2u);
    EXPECT_EQ(events.counts, (std::vector<uint32_t>{1, 2}));
    for (const TodReport& t : events.tods) {
        EXPECT_EQ(t.week, 2300);
        EXPECT_EQ(t.timeOfWeek, 86405u);
        EXPECT_EQ(t.utcOffset, 18);
        EXPECT_EQ(t.status, 0x68);
        EXPECT_EQ(t.error, 0x04);
    }
    // The encapsulated one is no "Last Ack".
    EXPECT_TRUE(events.acks.empty());

    // A frame with ID 0xAACC but another length, and one whose inner CRC is wrong, count nothing.
    Bytes longer = tod;
    longer.push_back(0);
    Bytes badInner = tod;
    badInner[12] ^= 1;
    port.arrive(Join({Framed(longer), Framed(badInner)}));
    EXPECT_EQ(protocol.todCount(), 2u);
    EXPECT_TRUE(events.acks.empty());
}

TEST_F(ProtocolFixture, RoutesAndLastAck)
{
    const struct {
        uint16_t id;
        VandrelRoute route;
    } table[] = {
        {0xC601, VandrelRoute::HardwareInfo},   {0xC603, VandrelRoute::FirmwareInfo},
        {0xC609, VandrelRoute::StatusReply},    {0xC60A, VandrelRoute::AskTimePosition},
        {0xC60B, VandrelRoute::AskAllAiding},   {0xC60C, VandrelRoute::AskEphemeris},
        {0xC60D, VandrelRoute::AskIonUtcAlmanac}, {0xC613, VandrelRoute::PositionReply},
        {0xC615, VandrelRoute::FusingReply},    {0xC617, VandrelRoute::FusingReply},
        {0xC619, VandrelRoute::FusingReply},    {0xC61D, VandrelRoute::IonUtcAiding},
        {0xC61E, VandrelRoute::AlmanacAiding},  {0xC61F, VandrelRoute::EphemerisAiding},
        {0xC621, VandrelRoute::VendorInfo},     {0xC605, VandrelRoute::None},
        {0x1234, VandrelRoute::None},
    };
    for (const auto& row : table)
        EXPECT_EQ(VandrelRouteFor(row.id), row.route) << std::hex << row.id;

    port.arrive(Framed(Message(0x1234, 1, 2, 3), 0x0042, 0x0017));
    ASSERT_EQ(events.acks.size(), 1u);
    EXPECT_EQ(events.acks[0].id, 0x1234);
    EXPECT_EQ(events.acks[0].var3, 3);
    EXPECT_EQ(events.acks[0].destination, 0x0042);
    EXPECT_EQ(events.acks[0].source, 0x0017);
    EXPECT_TRUE(events.routed.empty());
    // The addresses of a received frame do not change the stored ones.
    EXPECT_EQ(protocol.sourceAddress, 0xFD60);

    port.arrive(Framed(Message(0xC613, 0, 1)));
    ASSERT_EQ(events.routed.size(), 1u);
    EXPECT_EQ(events.routed[0].first, VandrelRoute::PositionReply);

    // Without the tap nothing is seen.
    protocol.setListening(false);
    EXPECT_FALSE(port.tap);
    port.arrive(Framed(Message(0x1234)));
    EXPECT_EQ(events.acks.size(), 2u);
}

TEST_F(ProtocolFixture, SendUsesAddressesAndReportsFailures)
{
    protocol.sourceAddress = 0xABCD;
    protocol.destinationAddress = 0x0102;
    EXPECT_TRUE(protocol.SendCommand(0xC606));
    ASSERT_EQ(port.writes.size(), 1u);
    const Bytes& f = port.writes[0];
    ASSERT_EQ(f.size(), 20u);
    EXPECT_EQ(Bytes(f.begin() + 4, f.begin() + 16),
              (Bytes{0x01, 0x02, 0xAB, 0xCD, 0xC6, 0x06, 0, 0, 0, 0, 0, 0}));

    port.open = false;
    EXPECT_FALSE(protocol.SendCommand(0xC604));
    port.open = true;
    port.refuseWrites = true;
    EXPECT_FALSE(protocol.SendCommand(0xC61A));
    port.refuseWrites = false;
    const Bytes big(501, 0);
    EXPECT_FALSE(protocol.SendVandrelMessage(big.data(), 501));
    EXPECT_TRUE(protocol.SendRaw(big.data(), 3));
    EXPECT_EQ(events.failures,
              (std::vector<std::string>{"Message 0xC604 not sent: no port is open.",
                                        "Message 0xC61A not sent: the port refused the write.",
                                        "Message 0x0000 not sent: it is 501 bytes long, more than 500."}));
    EXPECT_EQ(port.writes.size(), 2u);   // the raw bytes went out as they are
    EXPECT_EQ(port.writes[1], Bytes(3, 0));
}

TEST(VandrelMessages, CommandsAndSwitchMasks)
{
    uint8_t m[8];
    BuildVandrelCommand(0xCFFE, 2, 0, 0, m);
    EXPECT_EQ(Bytes(m, m + 8), (Bytes{0xCF, 0xFE, 0x00, 0x02, 0, 0, 0, 0}));

    const struct {
        bool zelk, vandrel, todAll;
        uint16_t mask, var1;
        bool forced;
    } masks[] = {
        {true, false, true, 2, 2, false},
        {false, true, true, 8, 0x108, false},
        {false, true, false, 8, 8, false},
        {true, true, true, 10, 0x10A, false},
        {false, false, true, 2, 2, true},   // neither: ZELK is checked and sent
    };
    for (const auto& c : masks) {
        bool forced = false;
        const uint16_t mask = ProtocolMask(c.zelk, c.vandrel, &forced);
        EXPECT_EQ(mask, c.mask);
        EXPECT_EQ(forced, c.forced);
        EXPECT_EQ(ProtocolSelectVar1(mask, c.todAll), c.var1);
    }
}

TEST(VandrelMessages, RepliesDecodeWithinTheMessage)
{
    // Firmware reply: version 1.2.5 and the line "ABC"; the text has no NUL.
    const Bytes fw = Message(0xC603, 0, 0x0102, 0x0541, {'B', 'C'});
    VandrelInfoReply r;
    ASSERT_EQ(DecodeInfoReply(PayloadView{fw.data(), int(fw.size())}, r), DecodeStatus::Ok);
    EXPECT_EQ(FirmwareVersionText(r), "1.2.5");
    EXPECT_EQ(FirmwareDescriptionText(r), "ABC");
    const Bytes hw = Message(0xC601, 1, 0x0102, 0x0304, {'X', 0, 'Y'});
    ASSERT_EQ(DecodeInfoReply(PayloadView{hw.data(), int(hw.size())}, r), DecodeStatus::Ok);
    EXPECT_EQ(HardwareVersionText(r), "1.2.3.4");
    EXPECT_EQ(r.text, "X");
    EXPECT_EQ(r.errorFlag, 1);

    // Position reply: +-90 degrees.
    Bytes pos = Message(0xC613, 0, 1);
    pos.resize(18);
    PutU32(uint32_t(1296000), pos.data() + 8);
    PutU32(uint32_t(-1296000), pos.data() + 12);
    PutU16(uint16_t(int16_t(-12)), pos.data() + 16);
    VandrelPositionReply p;
    ASSERT_EQ(DecodePositionReply(PayloadView{pos.data(), 18}, p), DecodeStatus::Ok);
    EXPECT_EQ(p.fixedFlag, 1);
    EXPECT_DOUBLE_EQ(p.latitude / kVandrelAngleUnitsPerDegree, 90.0);
    EXPECT_DOUBLE_EQ(p.longitude / kVandrelAngleUnitsPerDegree, -90.0);
    EXPECT_EQ(p.altitude, -12);
    EXPECT_EQ(DecodePositionReply(PayloadView{pos.data(), 17}, p), DecodeStatus::Length);

    // Status reply: the embedded time of day, position and the list up to the end.
    Bytes st = Join({Message(0xC609, 0, 77), Tod(2300u * 604800u + 9u, 18, 1, 2), Bytes(10, 0), {' ', '3', ' ', '7'}});
    PutU32(uint32_t(14400), st.data() + 28);
    VandrelStatusReply s;
    ASSERT_EQ(DecodeStatusReply(PayloadView{st.data(), int(st.size())}, s), DecodeStatus::Ok);
    EXPECT_EQ(s.sequence, 77);
    EXPECT_TRUE(s.tod.crcGood);
    EXPECT_EQ(s.tod.timeOfWeek, 9u);
    EXPECT_EQ(s.latitude, 14400);
    EXPECT_EQ(s.satellites, " 3 7");
    EXPECT_EQ(DecodeStatusReply(PayloadView{st.data(), 37}, s), DecodeStatus::Length);

    // The UTC offset is a 16-bit field.
    const Bytes tod = Tod(2300u * 604800u, 0x0102, 0x68, 0x04);
    TodReport t;
    ASSERT_EQ(DecodeTod(PayloadView{tod.data(), int(tod.size())}, t), DecodeStatus::Ok);
    EXPECT_EQ(t.utcOffset, 258);
    EXPECT_EQ(t.status, 0x68);
    EXPECT_EQ(t.error, 0x04);
}

TEST(ZelkCustomerPort, TapsTheMainPortAndWritesBytesAsTheyAre)
{
    FakeTransport device;
    ZelkLink link(&device);
    int recorded = 0;
    const Subscription sub = link.events.rawPacket.connect(
        [&](PortChannel&, int, int, const uint8_t*, int direction) { recorded += direction == 0; });
    ZelkCustomerPort port(link, [] {
        PortSettings s;
        s.baudRate = 38400;
        return s;
    });
    VandrelProtocol protocol(port);
    Events events;
    protocol.setEvents(&events);
    std::string why;
    const uint8_t raw[3] = {0x10, 0xAA, 0x03};
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.writeRaw(raw, 3, why));
    EXPECT_EQ(why, "no port is open");

    ASSERT_EQ(link.OpenMain(1, "COM1", PortSettings{}), 0);
    protocol.setListening(true);
    EXPECT_TRUE(bool(link.mainPort().blockTap));
    // The receiver's bytes reach the customer parser and the ZELK framer alike.
    device.feed(Join({Tod(604800u * 2300u, 18, 0, 0), ::Frame({0x8F, 0xAB})}));
    link.Tick();
    EXPECT_EQ(protocol.todCount(), 1u);

    ASSERT_TRUE(port.writeRaw(raw, 3, why));
    EXPECT_EQ(device.written, Bytes(raw, raw + 3));      // no DLE doubling, no framing
    EXPECT_EQ(recorded, 0);                             // no raw-packet record
    EXPECT_FALSE(link.txLit());                         // no Tx indicator
    EXPECT_EQ(port.lineSettings().baudRate, 38400u);

    protocol.setListening(false);
    EXPECT_FALSE(bool(link.mainPort().blockTap));
    device.pull();
    EXPECT_FALSE(protocol.SendCommand(vandrel::Reset));
    EXPECT_EQ(events.failures.back(), "Message 0xC604 not sent: no port is open.");
}
