// The route table and its subscriptions: a family added by one entry, any
// number of subscribers in any order, the second level by class and code.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/FakeTransport.h"
#include "zelk/ZelkLink.h"

namespace {
// A packet family of its own: id 0x99, a big-endian count and a name.
struct WidgetReport {
    uint16_t count = 0;
    std::string name;
};

DecodeStatus DecodeWidgetReport(const PayloadView& p, WidgetReport& out)
{
    if (!p.has(0, 2))
        return DecodeStatus::Length;
    out.count = p.u16(0);
    out.name.assign(reinterpret_cast<const char*>(p.data) + 2, size_t(p.length - 2));
    return DecodeStatus::Ok;
}

void Feed(ZelkLink& link, FakeTransport& port, const std::vector<uint8_t>& packet)
{
    port.feed(Frame(packet));
    PollPort(link.mainPort(), [&](PortChannel& ch) { link.DispatchMainPacket(ch); });
}
} // namespace

TEST(Routes, ANewFamilyIsOneEntryAndOneDecoder)
{
    RouteTable table = RouteTable::core();
    table.add(MakeRoute<WidgetReport, DecodeWidgetReport>(RouteKey(0x99), 2, "widget report"));
    FakeTransport port;
    ZelkLink link(&port, table);
    ASSERT_EQ(link.OpenMain(1, "COM1", PortSettings{}), 0);

    std::vector<std::string> got;
    const Subscription sub = link.routes().subscribe<WidgetReport>(
        RouteKey(0x99), [&](const WidgetReport& r) { got.push_back(std::to_string(r.count) + " " + r.name); });
    Feed(link, port, {0x99, 0x01, 0x02, 'a', 'b'});
    Feed(link, port, {0x99, 0x10});            // below the minimum length: not decoded
    Feed(link, port, {0x99, 0x00, 0x07});
    EXPECT_EQ(got, (std::vector<std::string>{"258 ab", "7 "}));

    // The core table does not know the family; a wrong record type is refused.
    EXPECT_LT(RouteTable::core().indexOf(RouteKey(0x99)), 0);
    EXPECT_THROW((void)link.routes().subscribe<PrimaryTiming>(RouteKey(0x99), [](const PrimaryTiming&) {}),
                 std::logic_error);
    EXPECT_THROW((void)link.routes().subscribe<WidgetReport>(RouteKey(0x98), [](const WidgetReport&) {}),
                 std::logic_error);
}

TEST(Routes, SubscribersComeAndGoInAnyOrder)
{
    FakeTransport port;
    ZelkLink link(&port);
    ASSERT_EQ(link.OpenMain(1, "COM1", PortSettings{}), 0);
    const std::vector<uint8_t> config = {0xBB, 0x00, 7, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    std::vector<std::string> calls;
    auto first = std::make_unique<Subscription>(link.routes().subscribePackets(
        ZelkRoute::ReceiverConfig, [&](const ZelkPacket&) { calls.push_back("first"); }));
    Subscription second = link.routes().subscribePackets(ZelkRoute::ReceiverConfig,
                                                         [&](const ZelkPacket&) { calls.push_back("second"); });
    // A subscriber that ends another one, and one that subscribes a third,
    // while the list is being called.
    Subscription third;
    Subscription changer = link.routes().subscribePackets(ZelkRoute::ReceiverConfig, [&](const ZelkPacket&) {
        calls.push_back("changer");
        first.reset();
        if (!third.active())
            third = link.routes().subscribePackets(ZelkRoute::ReceiverConfig,
                                                   [&](const ZelkPacket&) { calls.push_back("third"); });
    });
    Feed(link, port, config);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "changer"}));
    calls.clear();
    second.reset();
    Feed(link, port, config);
    EXPECT_EQ(calls, (std::vector<std::string>{"changer", "third"}));

    // A handle that outlives its link is empty and ends quietly.
    Subscription late;
    {
        ZelkLink other;
        late = other.routes().subscribePackets(ZelkRoute::Datum, [](const ZelkPacket&) {});
        EXPECT_TRUE(late.active());
    }
    EXPECT_FALSE(late.active());
    late.reset();
}

// 0x5F codes by class and code, 8F-AF codes by code; a code without an
// entry of its own takes its family's.
TEST(Routes, SecondLevelByClassAndCode)
{
    RouteTable table = RouteTable::core();
    table.add(MakeRawRoute(RouteKey(0x5F, 1, 0x09), "PPS diagnostics"));
    table.add(MakeRawRoute(RouteKey(0x8F, 0xAF, 0x02), "diagnostic 02"));
    struct Case {
        std::vector<uint8_t> payload;
        int id;
        RouteKey route;
    } cases[] = {
        {{1, 0x09, 0}, 0x5F, RouteKey(0x5F, 1, 0x09)},
        {{2, 0x09, 0}, 0x5F, ZelkRoute::Diagnostic},    // another class
        {{1, 0x0A}, 0x5F, ZelkRoute::Diagnostic},
        {{1}, 0x5F, ZelkRoute::Diagnostic},             // no code byte
        {{}, 0x5F, ZelkRoute::Diagnostic},
        {{0xAF, 0x02, 5}, 0x8F, RouteKey(0x8F, 0xAF, 0x02)},
        {{0xAF, 0x70}, 0x8F, ZelkRoute::DiagReport},
        {{0xAF}, 0x8F, ZelkRoute::DiagReport},
        {{0xAB, 0x02}, 0x8F, ZelkRoute::PrimaryTiming},
    };
    for (const Case& c : cases) {
        const int route = table.find(c.id, PayloadView{c.payload.data(), int(c.payload.size())});
        ASSERT_GE(route, 0);
        EXPECT_EQ(table[route].key, c.route) << std::hex << c.id << " " << int(c.payload.size());
    }
}
