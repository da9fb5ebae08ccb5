// The simulated RF front end: its register file as the register editor
// reads and writes it, and spectrum snapshots whose tone the program's own
// decoders and FFT find at the frequency the simulator was given.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rf/RfRegisters.h"
#include "rf/Spectrum.h"
#include "sim_support.h"

namespace {
std::vector<uint8_t> Read(uint16_t address)
{
    const auto p = BuildRfRegisterRead(address);
    return {p.begin(), p.end()};
}
std::vector<uint8_t> Write(uint16_t address, uint32_t value)
{
    const auto p = BuildRfRegisterWrite(address, value);
    return {p.begin(), p.end()};
}

// The one register report among `packets`, decoded.
bool OneReport(const std::vector<SimPacket>& packets, RfRegisterReport& r)
{
    return packets.size() == 1 && packets[0].id == 0x5F && IsRfDiagReport(View(packets[0]), kRfRegisterCode) &&
           DecodeRfRegisterReport(View(packets[0]), r) == DecodeStatus::Ok;
}

// Asks for a snapshot and runs its two blocks through the analyzer's model.
SpectrumSnapshot& Capture(SimDriver& sim, SpectrumSnapshot& snap)
{
    const auto packets = sim.ask({0x3F, 0x01, 0x1D});
    EXPECT_EQ(packets.size(), 2u);
    int expectBlock = 1;
    for (const SimPacket& p : packets) {
        SpectrumBlock b;
        EXPECT_TRUE(IsRfDiagReport(View(p), kRfSpectrumCode));
        EXPECT_EQ(DecodeSpectrumBlock(View(p), b), DecodeStatus::Ok);
        EXPECT_EQ(p.payload.size(), size_t(kSpectrumReportLength));
        EXPECT_EQ(b.block, expectBlock--);
        snap.addBlock(b);
    }
    return snap;
}
} // namespace

TEST(SimFrontEnd, RegistersStartAtTheDefaultsOfTheEditor)
{
    SimDriver sim;
    for (const RfRegisterGroup& g : RfRegisterGroups()) {
        RfRegisterReport r;
        ASSERT_TRUE(OneReport(sim.ask(Read(g.address)), r)) << g.name;
        EXPECT_EQ(r.address, g.address);
        if (g.fieldCount) {
            EXPECT_EQ(r.value, RfDefaultWord(g)) << g.name;
        }
    }
}

TEST(SimFrontEnd, WritesChangeWhatReadsReport)
{
    SimDriver sim;
    RfRegisterReport r;
    // A write is answered with what the register now holds: 28 bits.
    ASSERT_TRUE(OneReport(sim.ask(Write(2, 0xFB4FFA7E)), r));
    EXPECT_EQ(r.address, 2);
    EXPECT_EQ(r.value, 0xB4FFA7Eu);
    ASSERT_TRUE(OneReport(sim.ask(Read(2)), r));
    EXPECT_EQ(r.value, 0xB4FFA7Eu);
    ASSERT_TRUE(OneReport(sim.ask(Read(1)), r));
    EXPECT_EQ(r.value, 0x804128Cu);

    // Address 6 is not a register and is never answered, nor is 10, nor a
    // command of the wrong length.
    const uint32_t ignored = sim.rx->packetsIgnored();
    EXPECT_TRUE(sim.ask(Read(6)).empty());
    EXPECT_TRUE(sim.ask(Write(6, 1)).empty());
    EXPECT_TRUE(sim.ask(Read(10)).empty());
    EXPECT_TRUE(sim.ask({0x3F, 0x01, 0x19, 0x00}).empty());
    EXPECT_TRUE(sim.ask({0x3F, 0x01, 0x1D, 0x00}).empty());
    EXPECT_EQ(sim.rx->packetsIgnored(), ignored + 5);
}

TEST(SimFrontEnd, TheToneShowsAtItsFrequency)
{
    for (double khz : {300.0, 120.0, 871.0}) {
        SimOptions o;
        o.toneKHz = khz;
        SimDriver sim(o);
        SpectrumSnapshot snap;
        for (int i = 0; i < 3; ++i) {
            const SpectrumStats& s = Capture(sim, snap).stats();
            EXPECT_EQ(s.peakBin, int(khz)) << khz;
            EXPECT_GT(s.peak - s.mean, 20) << khz;   // clear of the noise
        }
    }
}

TEST(SimFrontEnd, AChipSwitchedOffShowsNoTone)
{
    SimDriver sim;
    RfRegisterReport r;
    ASSERT_TRUE(OneReport(sim.ask(Write(0, 0xA2A5CA5 & ~(1u << 27))), r));
    EXPECT_FALSE(sim.rx->frontEnd().chipEnabled());
    SpectrumSnapshot snap;
    const SpectrumStats& s = Capture(sim, snap).stats();
    EXPECT_LT(s.peak - s.mean, 15);
}

TEST(SimFrontEnd, ToneOptionChecked)
{
    const struct {
        double khz;
        bool ok;
    } cases[] = {{0, true}, {300, true}, {1023.9, true}, {1024, false}, {-1, false},
                 {std::numeric_limits<double>::quiet_NaN(), false}};
    for (const auto& c : cases) {
        SimOptions o;
        o.toneKHz = c.khz;
        std::string why;
        EXPECT_EQ(CheckSimOptions(o, &why), c.ok) << c.khz;
        if (!c.ok) {
            EXPECT_NE(why.find("tone"), std::string::npos);
        }
    }
}
