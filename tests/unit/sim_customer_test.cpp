// The simulated receiver's customer protocol: switched on and off by the
// port configuration and the protocol select, its time-of-day frames, its
// replies to every query and its aiding requests.
#include <gtest/gtest.h>

#include "customer/VandrelUploadMessages.h"
#include "sim/SimCustomer.h"
#include "sim/SimReceiver.h"
#include "sim_support.h"
#include "support/CustomerFrames.h"
#include "zelk/Commands.h"

using namespace custtest;

namespace {
struct Split : VandrelFrameSink {
    std::vector<Bytes> frames, tods;
    void vandrelFrame(const uint8_t* f, int n) override { frames.emplace_back(f, f + n); }
    void vandrelTod(const uint8_t* t) override { tods.emplace_back(t, t + kTodLength); }
};

// What the receiver sent, cut into customer frames and ZELK packets.
struct Output {
    Split customer;
    std::vector<SimPacket> zelk;
    std::vector<uint16_t> ids() const
    {
        std::vector<uint16_t> v;
        for (const Bytes& f : customer.frames)
            v.push_back(GetU16(f.data() + 8));
        return v;
    }
};

struct CustomerSim {
    SimDriver d;
    explicit CustomerSim(SimOptions o = {}) : d(o) {}
    Output take()
    {
        Output out;
        const Bytes bytes = d.rx->takeOutput();
        VandrelFrameParser p(&out.customer);
        p.feed(bytes.data(), bytes.size());
        out.zelk = ParsePackets(bytes);
        return out;
    }
    Output run(double seconds)
    {
        d.rx->advance(seconds);
        return take();
    }
    Output portConfiguration(uint8_t mask)
    {
        PortSettings s;
        s.inProtocol = s.outProtocol = mask;
        uint8_t p[11];
        BuildPortConfiguration(s, p);
        const Bytes f = ::Frame(Bytes(p, p + 11));
        d.rx->receive(f.data(), f.size());
        return take();
    }
    Output send(const Bytes& message, uint16_t dst = 0x0005, uint16_t src = 0xFD60)
    {
        const Bytes f = Framed(message, dst, src);
        d.rx->receive(f.data(), f.size());
        return take();
    }
    SimCustomer& c() { return d.rx->customer(); }
};
} // namespace

TEST(SimCustomer, SwitchedOnAndOffByBothCommands)
{
    CustomerSim s;
    EXPECT_TRUE(s.send(Message(vandrel::HardwareQuery)).customer.frames.empty());   // not listening yet
    Output o = s.run(2);
    EXPECT_TRUE(o.customer.tods.empty());
    EXPECT_FALSE(o.zelk.empty());

    s.portConfiguration(10);
    o = s.run(3);
    EXPECT_EQ(o.customer.tods.size(), 3u);
    EXPECT_EQ(o.ids(), (std::vector<uint16_t>{0xAACC, 0xAACC, 0xAACC}));   // "All": encapsulated as well
    EXPECT_NE(FindReport(o.zelk, 0x8F, 0xAB), nullptr);
    TodReport t;
    DecodeTod(PayloadView{o.customer.tods.back().data(), kTodLength}, t);
    EXPECT_TRUE(t.crcGood);
    EXPECT_EQ(t.week, s.d.rx->status().week);
    EXPECT_EQ(t.timeOfWeek, s.d.rx->status().timeOfWeek);
    EXPECT_EQ(t.utcOffset, s.d.rx->status().utcOffset);
    EXPECT_TRUE(t.error & 0x04);   // no GPS lock this early

    // Customer alone, time of day only: no ZELK out, ZELK in is not heard.
    o = s.send(Message(vandrel::ProtocolSelect, 8));
    EXPECT_EQ(o.ids(), std::vector<uint16_t>{0xCFFF});   // acknowledged in the old setting
    o = s.run(2);
    EXPECT_TRUE(o.zelk.empty());
    EXPECT_TRUE(o.ids().empty());
    EXPECT_EQ(o.customer.tods.size(), 2u);
    s.portConfiguration(2);
    EXPECT_TRUE(s.c().customerOut());
    s.send(Message(vandrel::ProtocolSelect, 2));
    EXPECT_FALSE(s.c().customerOut());
    o = s.run(1);
    EXPECT_TRUE(o.customer.tods.empty());
    EXPECT_NE(FindReport(o.zelk, 0x8F, 0xAB), nullptr);
}

TEST(SimCustomer, AnswersEveryQuery)
{
    CustomerSim s;
    s.portConfiguration(10);
    s.run(1);
    const struct {
        uint16_t query;
        uint16_t var1;
        std::vector<uint16_t> replies;
    } cases[] = {
        {vandrel::HardwareQuery, 0, {0xC601}},
        {vandrel::FirmwareQuery, 0, {0xC603}},
        {vandrel::VendorQuery, 0, {0xC621}},
        {vandrel::StatusQuery, 42, {0xC609}},
        {vandrel::PositionQuery, 0, {0xC613}},
        {vandrel::RequestAiding, 0, {0xC61D, 0xC61E, 0xC61E, 0xC61E, 0xC61F, 0xC61F, 0xC61F, 0xC61F}},
        {vandrel::PpsSetup, 0, {0xC61A}},
        {vandrel::ReferenceMode, 2, {0xCFFE}},
        {vandrel::FusingStart, 0, {0xC615}},
    };
    for (const auto& c : cases) {
        const Output o = s.send(Message(c.query, c.var1));
        EXPECT_EQ(o.ids(), c.replies) << std::hex << c.query;
        if (o.customer.frames.empty())
            continue;
        VandrelHeader h;
        ASSERT_EQ(DecodeVandrelHeader(PayloadView{o.customer.frames[0].data(), int(o.customer.frames[0].size())}, h),
                  DecodeStatus::Ok);
        // Replies go back to the sender's address from the one it wrote to.
        EXPECT_EQ(h.destination, 0xFD60);
        EXPECT_EQ(h.source, 0x0005);
        if (c.query == vandrel::StatusQuery) {
            VandrelStatusReply r;
            ASSERT_EQ(DecodeStatusReply(h.message, r), DecodeStatus::Ok);
            EXPECT_EQ(r.sequence, 42);
            EXPECT_TRUE(r.tod.crcGood);
        }
        if (c.query == vandrel::FusingStart) {
            EXPECT_EQ(h.var1, 1);   // not supported
        }
    }
    EXPECT_EQ(s.c().referenceMode(), 2);
}

TEST(SimCustomer, AsksForAidingAndTakesUploads)
{
    SimOptions o;
    o.aidingRequests = "ephemeris,C60A";
    std::string why;
    ASSERT_TRUE(CheckSimOptions(o, &why)) << why;
    CustomerSim s(o);
    s.portConfiguration(10);
    EXPECT_TRUE(s.run(1).ids() == std::vector<uint16_t>{0xAACC});
    EXPECT_EQ(s.run(1).ids(), (std::vector<uint16_t>{0xAACC, 0xC60C, 0xC60A}));
    // Again after a reset.
    s.send(Message(vandrel::Reset));
    bool asked = false;
    for (int i = 0; i < 6 && !asked; ++i)
        for (uint16_t id : s.run(1).ids())
            asked |= id == 0xC60C;
    EXPECT_TRUE(asked);

    AidingTables t;
    for (int i = 0; i < 32; ++i)
        t.almanac[i].validity = i < 12 ? 1.0f : 0.0f;
    t.almanac[11].raw[kAlmOmega] = 0x12345678;
    const auto msgs = BuildAlmanacMessages(t);
    ASSERT_EQ(msgs.size(), 2u);
    for (const auto& m : msgs)
        EXPECT_EQ(s.send(m).ids(), std::vector<uint16_t>{0xC610});
    EXPECT_EQ(s.c().uploads().almanacMessages, 2);
    EXPECT_EQ(s.c().uploads().almanacRecords, 12);
    EXPECT_EQ(s.c().uploads().tables.almanac[11].raw[kAlmOmega], 0x12345678u);

    o.aidingRequests = "time,soon";
    EXPECT_FALSE(CheckSimOptions(o, &why));
    EXPECT_NE(why.find("\"soon\""), std::string::npos);
    o.aidingRequests.clear();
    o.scenario = "aiding";
    EXPECT_TRUE(CheckSimOptions(o, &why));
}

// A unit under test for the automated tests: after a cold reset no fix
// for the set time, unless an ephemeris or time/position upload aids it.
TEST(SimCustomer, SlowColdStartEndsWithAnAidingUpload)
{
    const struct {
        const char* scenario;
        int coldStart;
        int unaided;   // seconds to the fix without aiding, at least
    } table[] = {{"normal", 300, 300}, {"icm", 0, 600}};
    for (const auto& row : table) {
        SimOptions o = Scenario(row.scenario, 5);
        o.coldStartSeconds = row.coldStart;
        for (uint16_t aid : {uint16_t(0), uint16_t(vandrel::Ephemeris), uint16_t(vandrel::TimePosition)}) {
            CustomerSim s(o);
            s.portConfiguration(10);
            ASSERT_GT(s.d.runUntil([](const SimStatus& st) { return st.gpsStatus == 0; }, 120), 0);
            s.d.ask({0x1E, kResetCold});
            EXPECT_TRUE(s.d.rx->waitingForAiding());
            if (aid == 0) {
                EXPECT_GT(s.d.runUntil([](const SimStatus& st) { return st.gpsStatus == 0; }, 2000), row.unaided)
                    << row.scenario;
                continue;
            }
            EXPECT_EQ(s.d.runUntil([](const SimStatus& st) { return st.gpsStatus == 0; }, 100), -1);
            Bytes m = Message(aid, 0, 1, 1);
            if (aid == vandrel::TimePosition)
                m.resize(26);
            s.send(m);
            EXPECT_FALSE(s.d.rx->waitingForAiding());
            const int fix = s.d.runUntil([](const SimStatus& st) { return st.gpsStatus == 0; }, 100);
            EXPECT_GT(fix, 0) << aid;
            EXPECT_LT(fix, 30) << aid;
        }
    }
    // Without the option a cold reset is found again within seconds, as before.
    CustomerSim s(Scenario("normal", 5));
    s.d.ask({0x1E, kResetCold});
    EXPECT_FALSE(s.d.rx->waitingForAiding());
    EXPECT_LT(s.d.runUntil([](const SimStatus& st) { return st.gpsStatus == 0; }, 200), 60);
}
