// The simulated receiver's engineering channel, read back with the
// diagnostics window's own decoders.
#include <gtest/gtest.h>

#include "diag/DiagCommands.h"
#include "zelk/reports/DiagPackets.h"
#include "diag/FpgaUpload.h"
#include "unit/sim_support.h"

namespace {
// The pointer returned aims into v, so it is good only while that vector lives. Callers that read
// the packet keep the vector in a variable; those that pass the result of ask straight in only
// test the pointer for null. When several packets match, the first in the vector wins.
const SimPacket* Diag(const std::vector<SimPacket>& v, DiagReportKind kind)
{
    for (const SimPacket& p : v) {
        const DiagRoute* r = DiagRouteFor(p.id, View(p));
        if (r && r->kind == kind)
            return &p;
    }
    return nullptr;
}

// Uses the same routing as Diag but goes through the whole vector, so a test can tell one report
// per second from a doubled or a lacking one.
int Count(const std::vector<SimPacket>& v, DiagReportKind kind)
{
    int n = 0;
    for (const SimPacket& p : v) {
        const DiagRoute* r = DiagRouteFor(p.id, View(p));
        // A packet without a route gives a null r, where && stops, so it adds 0; a match adds 1.
        n += r && r->kind == kind;
    }
    return n;
}

// Sends one request and decodes the first memory result in the reply. A lacking or undecodable
// reply is recorded as a failure, but the caller goes on with whatever r holds: the ASSERT macros,
// which would stop, work only in functions that return void.
MemoryAccessResult Access(SimDriver& sim, MemoryAccess type, uint32_t address, uint32_t data = 0)
{
    const auto out = sim.ask(BuildMemoryAccess(type, address, data));
    const SimPacket* p = Diag(out, DiagReportKind::MemoryResult);
    MemoryAccessResult r;
    EXPECT_TRUE(p) << int(type);
    if (p) {
        EXPECT_EQ(DecodeMemoryResult(View(*p), r), DecodeStatus::Ok);
    }
    return r;
}
} // namespace

TEST(SimDiagnostics, MemoryAndIoReadsShowWhatWritesChanged)
{
    SimDriver sim;
    const MemoryAccessResult before = Access(sim, MemoryAccess::Read16, 0x2000);
    EXPECT_EQ(before.address, 0x2000u);
    // Compared with the model's own memory, so the data is known to come from the cell asked for.
    EXPECT_EQ(before.data, sim.rx->memoryWord(0x2000));
    // Reading again gives the same: memory does not change by itself.
    EXPECT_EQ(Access(sim, MemoryAccess::Read16, 0x2000).data, before.data);

    EXPECT_EQ(Access(sim, MemoryAccess::Write16, 0x2000, 0xBEEF).data, 0xBEEFu);
    EXPECT_EQ(Access(sim, MemoryAccess::Read16, 0x2000).data, 0xBEEFu);
    // 0x0102 goes to 0x3000 and 0x0304 to 0x3002: neighbouring 16-bit cells lie two addresses
    // apart.
    Access(sim, MemoryAccess::Write32, 0x3000, 0x01020304);
    EXPECT_EQ(Access(sim, MemoryAccess::Read32, 0x3000).data, 0x01020304u);
    // The 32-bit word is two 16-bit cells, high first.
    EXPECT_EQ(Access(sim, MemoryAccess::Read16, 0x3002).data, 0x0304u);
    Access(sim, MemoryAccess::IoWrite, 0x0240, 0x0011);
    const MemoryAccessResult io = Access(sim, MemoryAccess::IoRead, 0x0240);
    EXPECT_EQ(io.type, MemoryAccess::IoRead);
    EXPECT_EQ(io.data, 0x0011u);
    // I/O and memory are separate spaces.
    EXPECT_NE(Access(sim, MemoryAccess::Read16, 0x0240).data, 0x0011u);

    // A packet of the wrong length for its type is not answered.
    const uint32_t ignored = sim.rx->packetsIgnored();
    EXPECT_TRUE(sim.ask({0x3F, 0x01, 0x02, 0x01, 0, 0, 0x20}).empty());
    EXPECT_EQ(sim.rx->packetsIgnored(), ignored + 1);
}

TEST(SimDiagnostics, FpgaBlocksAreAcknowledgedUntilTheScenarioRefusesOne)
{
    for (const char* scenario : {"normal", "fpga-refuse"}) {
        SimDriver sim(Scenario(scenario));
        FpgaUpload up;
        // 323 words: five full blocks of 64 and a last one of 3, which makes the 6 blocks expected
        // below and covers a short final block.
        std::vector<uint16_t> words(5 * 64 + 3);
        uint32_t sum = 0;
        // The largest word is 322 * 37 = 11914, so the cast loses nothing. The sum is 1924111,
        // more than 16 bits hold, so a checksum cut to 16 bits would not match.
        for (size_t k = 0; k < words.size(); ++k)
            sum += words[k] = uint16_t(k * 37);
        std::vector<uint8_t> packet = up.Start(words);
        FpgaUpload::Step step = FpgaUpload::Step::Block;
        // Declared outside the loop because the reply that ends the upload is read again
        // afterwards, for the error log entry that comes with a refusal.
        std::vector<SimPacket> last;
        // Lockstep: each packet goes out only after the one before it was acknowledged. OnAck
        // turns the status into the next step and, while that is Block, leaves the next packet to
        // send in the same variable. A lacking acknowledgement ends the test at the ASSERT.
        while (step == FpgaUpload::Step::Block) {
            last = sim.ask(packet);
            const SimPacket* ack = Diag(last, DiagReportKind::FpgaAck);
            ASSERT_TRUE(ack) << scenario;
            FpgaAck a;
            ASSERT_EQ(DecodeFpgaAck(View(*ack), a), DecodeStatus::Ok);
            step = up.OnAck(a.status, packet);
        }
        if (std::string(scenario) == "normal") {
            EXPECT_EQ(step, FpgaUpload::Step::Finished);
            EXPECT_EQ(sim.rx->fpga().blocks, 6);
            EXPECT_EQ(sim.rx->fpga().words, words.size());
            EXPECT_EQ(sim.rx->fpga().checksum, sum);
        } else {
            // Block 3 is refused, and the receiver says so in its error log.
            EXPECT_EQ(step, FpgaUpload::Step::Refused);
            // The uploader counts the refused block as sent, the receiver counts only those it
            // accepted: 3 against 2.
            EXPECT_EQ(up.blocksSent(), kSimFpgaRefuseBlock);
            EXPECT_EQ(sim.rx->fpga().blocks, kSimFpgaRefuseBlock - 1);
            EXPECT_FALSE(sim.rx->fpga().active);
            const SimPacket* entry = Diag(last, DiagReportKind::ErrorLogEntry);
            ASSERT_TRUE(entry);
            ErrorLogEntry e;
            ASSERT_EQ(DecodeErrorLogEntry(View(*entry), e), DecodeStatus::Ok);
            EXPECT_EQ(e.text, "FPGA block 3 refused");
        }
    }
    // A block without a start is refused.
    SimDriver sim;
    const auto out = sim.ask({0x8E, 0xAF, 0x64, 0x01, 0x00, 0x01, 0x12, 0x34});
    const SimPacket* ack = Diag(out, DiagReportKind::FpgaAck);
    ASSERT_TRUE(ack);
    // The status byte is read straight from the payload here; a value other than 0 is a refusal.
    EXPECT_NE(ack->payload[2], 0);
}

TEST(SimDiagnostics, ReportsOnRequestAndEverySecond)
{
    SimDriver sim;
    sim.run(5);
    // PPS diagnostics and the firmware versions on request.
    EXPECT_TRUE(Diag(sim.ask(BuildDiagCommand(DiagCommand::PpsDiagnostics)), DiagReportKind::PpsDiagnostics));
    EXPECT_TRUE(Diag(sim.ask(BuildDiagCommand(DiagCommand::FirmwareVersions)), DiagReportKind::FirmwareVersions));
    EXPECT_TRUE(Diag(sim.ask(BuildDiagCommand(DiagCommand::ForceTracking, true)), DiagReportKind::ForceTracking));
    // For these commands the test looks at the count of handled packets instead of a reply, and it
    // must rise by exactly one for each.
    for (DiagCommand c : {DiagCommand::PpsGeneration, DiagCommand::Slew, DiagCommand::EMode}) {
        const uint32_t handled = sim.rx->packetsHandled();
        sim.ask(BuildDiagCommand(c, true));
        EXPECT_EQ(sim.rx->packetsHandled(), handled + 1) << int(c);
    }
    const uint32_t handled = sim.rx->packetsHandled();
    sim.ask({0xC0, 0x01, 0x02});
    EXPECT_EQ(sim.rx->packetsHandled(), handled + 1);

    // 8F-AF 02 and 67 once per second while diagnostic reports are on.
    auto out = sim.run(3);
    // The reports are off until asked for; without this check the counts below would not show that
    // the command turned them on.
    EXPECT_EQ(Count(out, DiagReportKind::DiagStatus), 0);
    sim.ask(BuildDiagCommand(DiagCommand::DiagnosticReports, true));
    out = sim.run(3);
    EXPECT_EQ(Count(out, DiagReportKind::DiagStatus), 3);
    EXPECT_EQ(Count(out, DiagReportKind::KalmanState), 3);
    sim.ask(BuildDiagCommand(DiagCommand::DiagnosticReports, false));
    out = sim.run(3);
    EXPECT_EQ(Count(out, DiagReportKind::KalmanState), 0);
}

TEST(SimDiagnostics, TheErrorLogScenarioSendsEntries)
{
    SimDriver sim(Scenario("error-log"));
    // Three whole periods must give exactly three entries, so the first one is due within the
    // first period.
    const auto out = sim.run(3 * kSimErrorLogEvery);
    EXPECT_EQ(Count(out, DiagReportKind::ErrorLogEntry), 3);
    EXPECT_EQ(sim.rx->errorLogEntries(), 3u);
    const SimPacket* p = Diag(out, DiagReportKind::ErrorLogEntry);
    ErrorLogEntry e;
    ASSERT_EQ(DecodeErrorLogEntry(View(*p), e), DecodeStatus::Ok);
    EXPECT_NE(e.text.find("lost lock"), std::string::npos);
    EXPECT_EQ(Count(SimDriver().run(3 * kSimErrorLogEvery), DiagReportKind::ErrorLogEntry), 0);
}
