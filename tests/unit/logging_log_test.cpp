// Packet log, log reader and data log rows, driven through the link as the
// main timer and the reader drive them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "logging/DataLog.h"
#include "zelk/ReplaySession.h"
#include "logging/PacketLog.h"
#include "support/FakeTransport.h"
#include "logging/DecodeOutput.h"
#include "zelk/ZelkLink.h"
#include "support/Hold.h"

namespace fs = std::filesystem;

namespace {
using Bytes = std::vector<uint8_t>;

Bytes AbPacket(uint32_t tow, uint16_t week = 2345, uint16_t utcOffset = 18)
{
    Bytes p = {0x8F, 0xAB, 0, 0, 0, 0, 0, 0, 0, 0, 0x03, 30, 10, 15, 7, 12, 0x07, 0xEA};
    PutU32(tow, &p[2]);
    PutU16(week, &p[6]);
    PutU16(utcOffset, &p[8]);
    return p;
}

Bytes AcPacket(float ppsOffset, float clockOffset)
{
    Bytes p(69, 0);
    p[0] = 0x8F;
    p[1] = 0xAC;
    p[2] = 7;   // receiver mode
    p[3] = 0;   // disciplining mode
    p[4] = 100; // survey %
    PutU32(12, &p[5]);
    PutU16(0x0010, &p[9]);
    PutU16(0x00C0, &p[11]);
    p[13] = 0;  // GPS status
    p[14] = 5;  // disciplining activity
    PutSingle(ppsOffset, &p[17]);
    PutSingle(clockOffset, &p[21]);
    PutSingle(2.5f, &p[29]);
    PutSingle(41.25f, &p[33]);
    PutDouble(0.5, &p[37]);
    PutDouble(-1.0, &p[45]);
    PutDouble(123.25, &p[53]);
    return p;
}

Bytes LevelsPacket(std::vector<std::pair<uint8_t, float>> sats)
{
    Bytes p = {0x47, uint8_t(sats.size())};
    for (auto [sv, level] : sats) {
        p.push_back(sv);
        uint8_t f[4];
        PutSingle(level, f);
        p.insert(p.end(), f, f + 4);
    }
    return p;
}

Bytes SelectionPacket(std::vector<int8_t> svs)
{
    Bytes p(18, 0);
    p[0] = 0x6D;
    for (int8_t s : svs)
        p.push_back(uint8_t(s));
    return p;
}

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

Bytes ReadAll(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

void WriteAll(const fs::path& p, const Bytes& b)
{
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

struct TempDir {
    fs::path dir;
    TempDir()
    {
        dir = fs::temp_directory_path() / ("quorlan-logs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~TempDir() { fs::remove_all(dir); }
    std::string file(const char* name) const { return (dir / name).string(); }
};
} // namespace

TEST(PacketLog, FileHoldsExactlyTheBytesTheDrainsRead)
{
    TempDir tmp;
    const std::string path = tmp.file("session.zlk");
    WriteAll(path, Bytes(500, 0xEE)); // an old file is emptied by the start

    FakeTransport port;
    ZelkLink link(&port);
    ASSERT_EQ(link.OpenMain(1, "COM1", PortSettings{}), 0);
    PacketLogWriter log;
    Hold(link.observers.packetLog.connect([&](PortChannel&, const uint8_t* b, uint32_t n) { log.AppendRawBlock(b, n); }));
    int primaries = 0;
    Hold(link.events.stateChanged.connect([&](StateEvent e) { primaries += e == StateEvent::PrimaryTiming; }));

    link.Tick();                     // before the start: nothing recorded anywhere
    ASSERT_TRUE(log.start(path));
    EXPECT_TRUE(ReadAll(path).empty());

    // Line noise, one whole packet, then a packet cut across two reads.
    Bytes delivered = {0x55, 0x00};
    Append(delivered, Frame(AbPacket(100)));
    const Bytes second = Frame(AbPacket(101));
    Append(delivered, second);
    const size_t cut = delivered.size() - second.size() / 2;
    port.feed(Bytes(delivered.begin(), delivered.begin() + long(cut)));
    link.Tick();
    EXPECT_EQ(primaries, 1);
    port.feed(Bytes(delivered.begin() + long(cut), delivered.end()));
    link.Tick();
    EXPECT_EQ(primaries, 2);
    link.Tick();                     // an empty drain adds nothing

    EXPECT_EQ(ReadAll(path), delivered);
    EXPECT_EQ(log.bytesWritten(), delivered.size());

    log.stop();
    port.feed(Frame(AbPacket(102)));
    link.Tick();
    EXPECT_EQ(ReadAll(path), delivered);
}

TEST(PacketLog, UnwritableFileIsReportedOnceAndLoggingStaysOn)
{
    TempDir tmp;
    const std::string path = tmp.file("gone.zlk");
    PacketLogWriter log;
    std::vector<std::string> errors;
    log.onError = [&](const std::string& why) { errors.push_back(why); };

    EXPECT_FALSE(log.start(tmp.file("no-such-dir/x.zlk")));
    EXPECT_FALSE(log.running());

    ASSERT_TRUE(log.start(path));
    const uint8_t block[] = {1, 2, 3};
    // The file's place becomes a directory: every append fails.
    fs::remove(path);
    fs::create_directory(path);
    for (int i = 0; i < 5; ++i)
        log.AppendRawBlock(block, 3);
    EXPECT_TRUE(log.running());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_FALSE(errors[0].empty());
    EXPECT_EQ(log.bytesLost(), 15u);

    // Writable again: blocks land, and a new failure is told again.
    fs::remove(path);
    log.AppendRawBlock(block, 3);
    EXPECT_EQ(ReadAll(path), Bytes(block, block + 3));
    fs::remove(path);
    fs::create_directory(path);
    log.AppendRawBlock(block, 3);
    EXPECT_EQ(errors.size(), 2u);
}

namespace {
// A log of whole seconds (8F-AB, 8F-AC, 0x6D, 0x47) padded with noise to an
// exact size; the packet that starts near byte 65536 is cut by the block edge.
Bytes SessionLog(size_t size, int& seconds)
{
    Bytes log;
    seconds = 0;
    for (;;) {
        Bytes sec = Frame(AbPacket(uint32_t(1000 + seconds)));
        Append(sec, Frame(AcPacket(1.5f, 0.25f)));
        Append(sec, Frame(SelectionPacket({3, -7})));
        Append(sec, Frame(LevelsPacket({{3, 44.5f}, {7, 30.0f}, {16, 41.0f}})));
        if (log.size() + sec.size() > size)
            break;
        Append(log, sec);
        ++seconds;
    }
    log.resize(size, 0x00); // trailing bytes outside any frame
    return log;
}
} // namespace

TEST(ReplaySession, ReplaysEveryPacketOnceInFullBlocks)
{
    TempDir tmp;
    int seconds = 0;
    const Bytes log = SessionLog(100000, seconds);
    WriteAll(tmp.file("day.zlk"), log);

    ZelkLink link;
    int primaries = 0, supplementals = 0, levels = 0, rawViews = 0;
    uint32_t lastTow = 999;
    bool inOrder = true;
    Hold(link.events.stateChanged.connect([&](StateEvent e) {
        if (e == StateEvent::PrimaryTiming) {
            ++primaries;
            inOrder = inOrder && link.state().primary.timeOfWeek == lastTow + 1;
            lastTow = link.state().primary.timeOfWeek;
        }
        supplementals += e == StateEvent::SupplementalTiming;
        levels += e == StateEvent::SignalLevels;
    }));
    Hold(link.observers.rawView.connect([&](PortChannel&, const uint8_t*, uint32_t) { ++rawViews; }));

    ReplaySession reader(link);
    ASSERT_TRUE(reader.open(tmp.file("day.zlk")) && reader.start());
    EXPECT_EQ(reader.step(), 65536u);
    EXPECT_TRUE(reader.running());
    EXPECT_GT(link.mainPort().assemblyLength, 0); // a packet runs across the block edge
    EXPECT_EQ(reader.step(), 34464u);
    EXPECT_EQ(reader.state(), ReplaySession::State::Finished);
    EXPECT_EQ(reader.step(), 0u);
    EXPECT_EQ(reader.totalBytes(), 100000u);

    EXPECT_EQ(primaries, seconds);
    EXPECT_EQ(supplementals, seconds);
    EXPECT_EQ(levels, seconds);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(reader.packets(), uint64_t(4 * seconds));
    EXPECT_EQ(rawViews, 0);            // a replay is not shown as raw reads
    EXPECT_EQ(link.state().levels.levelByPrn[16], 41.0f);
}

TEST(ReplaySession, ShortAndEmptyAndMissingFiles)
{
    TempDir tmp;
    ZelkLink link;
    ReplaySession reader(link);

    int seconds = 0;
    WriteAll(tmp.file("short.zlk"), SessionLog(1000, seconds));
    ASSERT_TRUE(reader.open(tmp.file("short.zlk")) && reader.start());
    EXPECT_EQ(reader.step(), 1000u);
    EXPECT_FALSE(reader.running());
    EXPECT_EQ(link.state().primaryCount, uint32_t(seconds));

    WriteAll(tmp.file("empty.zlk"), {});
    ASSERT_TRUE(reader.open(tmp.file("empty.zlk")) && reader.start());
    EXPECT_EQ(reader.step(), 0u);
    EXPECT_FALSE(reader.running());

    std::string why;
    EXPECT_FALSE(reader.open(tmp.file("missing.zlk"), &why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(reader.running());
    EXPECT_EQ(reader.step(), 0u);
}

TEST(ReplaySession, RealCaptureDecodesEveryCompleteReport)
{
    // The capture sits beside the checkout, not in it (as for the golden logs).
    const std::string capture = QUORLAN_SHARED_DATA "/gpsdo-capture-1.zlk";
    if (!fs::exists(capture))
        GTEST_SKIP() << "no shared capture beside the checkout: " << capture << " not found";
    ZelkLink link;
    ReplaySession reader(link);
    ASSERT_TRUE(reader.open(capture) && reader.start());
    EXPECT_EQ(reader.step(), 10000u);
    EXPECT_EQ(link.state().primaryCount, 107u);
    EXPECT_EQ(link.state().supplementalCount, 106u); // the cut last 8F-AC is not delivered
    EXPECT_EQ(link.state().primary.utcOffset, 16);
    EXPECT_EQ(link.state().supplemental.minorAlarms, 0x00C0);
}

// A replay after a live session starts from nothing: the first row of its
// data log carries none of the live receiver's week, time, velocity or levels,
// and the live port comes back with its device when the replay ends.
TEST(ReplaySession, ReplayAfterALiveSessionStartsFromAClearedState)
{
    TempDir tmp;
    FakeTransport port;
    ZelkLink link(&port);
    ASSERT_EQ(link.OpenMain(1, "COM1", PortSettings{}), 0);
    Bytes live;
    Append(live, Frame(AbPacket(5000, 2111)));
    Append(live, Frame(LevelsPacket({{16, 44.0f}})));
    Append(live, Frame({0x56, 0x40, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    Append(live, Frame(AcPacket(1.0f, 2.0f)));
    port.feed(live);
    link.DrainMain();
    ASSERT_EQ(link.state().primary.week, 2111);
    ASSERT_GT(link.state().levels.levelByPrn[16], 0.0f);
    int sourceChanges = 0;
    Hold(link.events.sourceChanged.connect([&] { ++sourceChanges; }));

    // The log holds an 8F-AC alone: its row must not be the live session's.
    WriteAll(tmp.file("replay.zlk"), Frame(AcPacket(7.0f, 8.0f)));
    std::vector<ReceiverState> rows;
    Hold(link.events.dataLogRecord.connect([&] { rows.push_back(link.state()); }));
    ReplaySession reader(link);
    ASSERT_TRUE(reader.open(tmp.file("replay.zlk")) && reader.start());
    EXPECT_EQ(sourceChanges, 1);
    reader.step();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].primary.week, 0);
    EXPECT_EQ(rows[0].primary.timeOfWeek, 0u);
    EXPECT_EQ(rows[0].velocityFix.east, 0.0f);
    EXPECT_EQ(rows[0].levels.levelByPrn[16], 0.0f);
    EXPECT_EQ(rows[0].supplemental.ppsOffset, 7.0f);
    EXPECT_EQ(port.openCount, 1);

    reader.close();
    EXPECT_FALSE(link.mainPort().open);
    EXPECT_EQ(link.mainTransport(), &port);     // the device's transport again
    ASSERT_EQ(link.OpenMain(1, "COM1", PortSettings{}), 0);
    EXPECT_EQ(sourceChanges, 2);                 // the histories start again
}

namespace {
std::vector<std::string> Lines(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(f, line)) {
        EXPECT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\r');
        line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> Cells(const std::string& line)
{
    std::vector<std::string> cells;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, ','))
        cells.push_back(cell);
    if (!line.empty() && line.back() == ',')
        cells.push_back("");
    return cells;
}
} // namespace

TEST(DataLog, OneRowPerSupplementalTimingFromTheFedPackets)
{
    TempDir tmp;
    FakeTransport port;
    ZelkLink link(&port);
    ASSERT_EQ(link.OpenMain(1, "COM1", PortSettings{}), 0);
    DataLogWriter data;
    Hold(link.events.dataLogRecord.connect([&] { data.record(link.state()); }));

    DataLogColumns cols;
    cols.set(DataColumn::Velocity, false);
    ASSERT_TRUE(data.start(tmp.file("data.csv"), cols));

    // An 8F-AC before any time: a row with blank time cells.
    port.feed(Frame(AcPacket(-3.25f, 0.5f)));
    link.Tick();
    // Week 2345, TOW 10 s with 18 leap seconds: UTC is the previous week's end.
    port.feed(Frame(SelectionPacket({3, -7})));
    port.feed(Frame(LevelsPacket({{3, 44.5f}, {7, 30.0f}})));
    port.feed(Frame(AbPacket(10)));
    port.feed(Frame(AcPacket(1.5f, 0.25f)));
    port.feed(Frame(AbPacket(11)));     // no 8F-AC: no row
    link.Tick();
    // The fast signal-level option paces the log by 0x47 instead.
    link.setOption(&DispatchOptions::fastSigLev, true);
    port.feed(Frame(AcPacket(2.0f, 0.0f)));
    port.feed(Frame(LevelsPacket({{5, 12.0f}})));
    link.Tick();
    data.stop();

    const auto lines = Lines(tmp.file("data.csv"));
    ASSERT_EQ(lines.size(), 4u);
    const auto head = Cells(lines[0]);
    ASSERT_GE(head.size(), 3u);
    EXPECT_EQ(head[0], "GPS Week");
    EXPECT_EQ(head[2], "UTC");
    auto col = [&](const std::string& name) {
        for (size_t i = 0; i < head.size(); ++i)
            if (head[i] == name)
                return i;
        ADD_FAILURE() << "no column " << name;
        return size_t(0);
    };
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(Cells(lines[i]).size(), head.size()) << lines[i];

    const auto first = Cells(lines[1]);
    EXPECT_EQ(first[0], "");
    EXPECT_EQ(first[col("Bias (ns)")], "-3.250");

    const auto row = Cells(lines[2]);
    EXPECT_EQ(row[0], "2345");
    EXPECT_EQ(row[1], "10");   // written at the 8F-AC, before the next 8F-AB
    EXPECT_EQ(row[2], "2024-12-14 23:59:52");
    EXPECT_EQ(row[col("Receiver Mode")], "7");
    EXPECT_EQ(row[col("Disc Activity")], "5");
    EXPECT_EQ(row[col("Survey (%)")], "100");
    EXPECT_EQ(row[col("Critical Alarms")], "0x0010");
    EXPECT_EQ(row[col("Minor Alarms")], "0x00C0");
    EXPECT_EQ(row[col("Bias (ns)")], "1.500");
    EXPECT_EQ(row[col("Bias Rate (ppb)")], "0.250000");
    EXPECT_EQ(row[col("DAC Voltage (V)")], "2.500000");
    EXPECT_EQ(row[col("Temperature (deg C)")], "41.250");
    EXPECT_EQ(row[col("Latitude (deg)")], "28.647889757");
    EXPECT_EQ(row[col("Longitude (deg)")], "-57.295779513");
    EXPECT_EQ(row[col("Altitude (m)")], "123.250");
    EXPECT_EQ(row[col("SVs Used")], "1");
    EXPECT_EQ(row[col("SV3")], "44.5");
    EXPECT_EQ(row[col("SV7")], "30.0");
    EXPECT_EQ(row[col("SV5")], "");

    const auto fast = Cells(lines[3]);
    EXPECT_EQ(fast[col("SV5")], "12.0");
    EXPECT_EQ(fast[col("SV3")], "");
    EXPECT_EQ(fast[col("Bias (ns)")], "2.000");
}

namespace {
// The data log that a replay of `log` writes with the default columns (by
// the logging window's worker thread when `background`, its rows handed
// over once a step), and what zelk-decode --csv prints for the same bytes.
std::pair<std::string, std::string> ReplayAndDecode(const TempDir& tmp, const std::string& log,
                                                    bool background = false)
{
    ZelkLink link;
    DataLogWriter data;
    Hold(link.events.dataLogRecord.connect([&] { data.record(link.state()); }));
    data.setBackground(background);
    EXPECT_TRUE(data.start(tmp.file("replay.csv"), DataLogColumns{}));
    data.setFlushEachRow(!background);
    ReplaySession reader(link);
    EXPECT_TRUE(reader.open(log) && reader.start());
    while (reader.running()) {
        reader.step();
        data.flush();
    }
    data.stop();
    data.waitIdle();
    EXPECT_FALSE(data.closing());
    const Bytes table = ReadAll(tmp.file("replay.csv"));

    std::string decoded;
    DecodeWriter writer(DecodeFormat::Csv, [&](const char* t, size_t n) {
        decoded.append(t, n);
        return true;
    });
    auto ch = std::make_unique<PortChannel>();
    ResetPortChannel(*ch, 0);
    const Bytes bytes = ReadAll(log);
    FeedBytes(*ch, bytes.data(), uint32_t(bytes.size()),
              [&](PortChannel& c) { writer.packet(c.packetId, c.packetBuffer, c.packetLength); });
    writer.finish();
    return {std::string(table.begin(), table.end()), decoded};
}
} // namespace

// zelk-decode --csv is the data log of the same stream, byte for byte.
TEST(DataLog, OfflineTableEqualsTheReplayedDataLog)
{
    TempDir tmp;
    Bytes log;
    Append(log, Frame(AcPacket(0.5f, 0.0f)));          // before any time
    for (uint32_t s = 0; s < 40; ++s) {
        Append(log, Frame(SelectionPacket({3, int8_t(-7), int8_t(s % 5 + 10)})));
        Append(log, Frame(LevelsPacket({{3, 44.5f}, {7, 30.0f + float(s)}, {uint8_t(s % 5 + 10), 20.0f}})));
        Append(log, Frame(AbPacket(604790 + s)));       // crosses into the next week
        Bytes ac = AcPacket(s == 7 ? std::nanf("") : float(s) * 0.25f, -0.125f);
        ac[65] = s >= 20;                                // the unit kind changes half-way
        Append(log, Frame(ac));
    }
    const std::string path = tmp.file("day.zlk");
    WriteAll(path, log);
    const auto [table, decoded] = ReplayAndDecode(tmp, path);
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 42);
    EXPECT_NE(table.find("Bias (ns)"), std::string::npos);   // named by the first 8F-AC
    EXPECT_EQ(table, decoded);
    EXPECT_EQ(ReplayAndDecode(tmp, path, true).first, decoded);

    const std::string capture = QUORLAN_SHARED_DATA "/gpsdo-capture-1.zlk";
    if (!fs::exists(capture))
        GTEST_SKIP() << "no shared capture beside the checkout: " << capture << " not found";
    const auto [liveTable, offline] = ReplayAndDecode(tmp, capture);
    EXPECT_EQ(std::count(liveTable.begin(), liveTable.end(), '\n'), 107);
    EXPECT_EQ(liveTable, offline);
    EXPECT_EQ(ReplayAndDecode(tmp, capture, true).first, offline);
}

namespace {
// The data log that the live link writes for `stream` read from its port in
// pieces of `piece` bytes.
std::string LiveDataLog(const TempDir& tmp, const Bytes& stream, size_t piece)
{
    FakeTransport port;
    ZelkLink link(&port);
    EXPECT_EQ(link.OpenMain(1, "COM1", PortSettings{}), 0);
    DataLogWriter data;
    Hold(link.events.dataLogRecord.connect([&] { data.record(link.state()); }));
    EXPECT_TRUE(data.start(tmp.file("live.csv"), DataLogColumns{}));
    for (size_t at = 0; at < stream.size(); at += piece) {
        port.feed(Bytes(stream.begin() + std::ptrdiff_t(at),
                        stream.begin() + std::ptrdiff_t(std::min(stream.size(), at + piece))));
        link.Tick();
    }
    data.stop();
    const Bytes table = ReadAll(tmp.file("live.csv"));
    return std::string(table.begin(), table.end());
}
} // namespace

// A stream that lost bytes gives the same table live, replayed and decoded,
// and no row shows values that its second's reports did not bring: a damaged
// 8F-AC closes no row (it would repeat the previous row's values under the
// new second's time), and an 8F-AC whose 8F-AB was lost has no time (the
// latest is an earlier second's).
TEST(DataLog, ADamagedStreamGivesTheSameTableLiveReplayedAndDecoded)
{
    // Eight seconds of 6D, 47, 8F-AB and 8F-AC; every 8F-AC has a stuffed
    // DLE (a status byte of 0x10) and a bias of its own.
    constexpr int kSeconds = 8;
    Bytes stream;
    struct Second {
        size_t ab = 0, ac = 0, end = 0;   // frame offsets in the stream
    };
    std::vector<Second> at(kSeconds);
    for (int s = 0; s < kSeconds; ++s) {
        Append(stream, Frame(SelectionPacket({3, 7})));
        Append(stream, Frame(LevelsPacket({{3, 44.5f}, {7, 30.0f + float(s)}})));
        at[size_t(s)].ab = stream.size();
        Append(stream, Frame(AbPacket(1000 + uint32_t(s))));
        at[size_t(s)].ac = stream.size();
        Bytes ac = AcPacket(float(s) + 0.5f, 0.25f);
        ac[15] = 0x10;
        Append(stream, Frame(ac));
        at[size_t(s)].end = stream.size();
    }
    auto stuffedDle = [&](int s) {
        for (size_t i = at[size_t(s)].ac; i + 1 < at[size_t(s)].end; ++i)
            if (stream[i] == 0x10 && stream[i + 1] == 0x10)
                return i;
        ADD_FAILURE() << "no stuffed DLE";
        return size_t(0);
    };
    struct Cut {
        const char* what;
        size_t from, count;
        int rows;      // data rows left of kSeconds
        int untimed;   // of those, rows whose second's 8F-AB was lost
    };
    const Cut cuts[] = {
        {"nothing", 0, 0, kSeconds, 0},
        {"inside an 8F-AC", at[2].ac + 20, 9, kSeconds - 1, 0},
        {"an 8F-AC's closing DLE-ETX", at[3].end - 2, 2, kSeconds - 1, 0},
        {"an 8F-AC's ETX alone", at[3].end - 1, 1, kSeconds - 1, 0},
        {"one DLE of a stuffed pair", stuffedDle(4), 1, kSeconds - 1, 0},
        {"a stuffed pair whole", stuffedDle(4), 2, kSeconds - 1, 0},
        {"inside an 8F-AB", at[5].ab + 6, 5, kSeconds, 1},
        {"the first 8F-AB whole", at[0].ab, at[0].ac - at[0].ab, kSeconds, 1},
        {"the end of an 8F-AB and the start of its 8F-AC", at[5].ac - 4, 8, kSeconds - 1, 0},
        {"an 8F-AC and the next second's 6D", at[1].ac + 30, at[2].ab - at[1].ac - 30 - 10, kSeconds - 1, 0},
        {"several seconds' worth", at[2].ac + 5, at[5].ab - at[2].ac, kSeconds - 3, 1},
        {"the end of the stream inside an 8F-AC", at[kSeconds - 1].ac + 40, stream.size(), kSeconds - 1, 0},
    };
    TempDir tmp;
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.what);
        Bytes damaged = stream;
        const size_t from = std::min(cut.from, damaged.size());
        damaged.erase(damaged.begin() + std::ptrdiff_t(from),
                      damaged.begin() + std::ptrdiff_t(std::min(damaged.size(), from + cut.count)));
        const std::string path = tmp.file("damaged.zlk");
        WriteAll(path, damaged);
        const auto [replayed, decoded] = ReplayAndDecode(tmp, path);
        EXPECT_EQ(replayed, decoded);
        EXPECT_EQ(ReplayAndDecode(tmp, path, true).first, decoded);   // the worker thread's table
        for (const size_t piece : {size_t(7), size_t(4096)})
            EXPECT_EQ(LiveDataLog(tmp, damaged, piece), decoded) << "read in pieces of " << piece;

        // The header and a row per whole 8F-AC: its bias tells its second,
        // and its time is that second's or blank, never another's.
        const std::vector<std::string> lines = Lines(tmp.file("replay.csv"));
        EXPECT_EQ(lines.size(), size_t(cut.rows) + 1);
        if (lines.empty())
            continue;
        const std::vector<std::string> head = Cells(lines[0]);
        const size_t bias = size_t(std::find(head.begin(), head.end(), "Bias (ns)") - head.begin());
        ASSERT_LT(bias, head.size());
        int untimed = 0, last = -1;
        for (size_t i = 1; i < lines.size(); ++i) {
            const std::vector<std::string> row = Cells(lines[i]);
            ASSERT_EQ(row.size(), head.size()) << lines[i];
            const int second = int(std::stod(row[bias]));
            EXPECT_GT(second, last) << lines[i];
            last = second;
            if (row[1].empty())
                ++untimed;
            else
                EXPECT_EQ(row[1], std::to_string(1000 + second)) << lines[i];
        }
        EXPECT_EQ(untimed, cut.untimed);
    }
}

// The header waits for the first record: the bias captions follow the unit
// kind of the data); a log without records still gets the chosen header.
TEST(DataLog, HeaderCaptionsFollowTheFirstRecord)
{
    TempDir tmp;
    DataLogColumns chosen;
    for (int i = 0; i < kDataColumnCount; ++i)
        chosen.set(DataColumn(i), false);
    chosen.set(DataColumn::Bias, true);
    chosen.frequencyReference = true;

    DataLogWriter data;
    ASSERT_TRUE(data.start(tmp.file("a.csv"), chosen));
    EXPECT_TRUE(ReadAll(tmp.file("a.csv")).empty());
    data.stop();
    EXPECT_EQ(Lines(tmp.file("a.csv")), (std::vector<std::string>{"GPS Week,TOW (s),UTC,PPS Offset (ns)"}));

    ReceiverState timing;       // a timing receiver's report, NaN offset
    timing.supplementalCount = 1;
    timing.supplemental.ppsOffset = std::nanf("");
    ASSERT_TRUE(data.start(tmp.file("b.csv"), chosen));
    data.record(timing);
    timing.supplemental.unitKind = 1;
    timing.supplemental.ppsOffset = 2.0f;
    data.record(timing);        // the header is not rewritten
    data.stop();
    EXPECT_EQ(Lines(tmp.file("b.csv")), (std::vector<std::string>{"GPS Week,TOW (s),UTC,Bias (ns)", ",,,", ",,,2.000"}));
    EXPECT_EQ(data.rows(), 2u);
}

TEST(DataLog, ALogStillRunningAtExitIsATable)
{
    TempDir tmp;
    DataLogColumns chosen;
    for (int i = 0; i < kDataColumnCount; ++i)
        chosen.set(DataColumn(i), false);
    {
        DataLogWriter data;
        ASSERT_TRUE(data.start(tmp.file("exit.csv"), chosen));
    }
    EXPECT_EQ(Lines(tmp.file("exit.csv")), (std::vector<std::string>{"GPS Week,TOW (s),UTC"}));
}

#ifndef _WIN32
namespace {
// Limits the size of any file this process writes, as a full disk does: a
// write that crosses the limit stops part-way, the next fails.
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit l = saved;
        l.rlim_cur = bytes;
        ok = setrlimit(RLIMIT_FSIZE, &l) == 0;
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved); }
    rlimit saved{};
    bool ok = false;
};
} // namespace

// A disk that fills and frees, in both writing modes: every line of the
// file is a whole row with the header's cells, and the rows lost are told
// when writing resumes.
TEST(DataLog, RowsAreWholeAfterTheDiskWasFull)
{
    TempDir tmp;
    ReceiverState state;
    state.supplementalCount = 1;
    // Row by row or in blocks, by the caller's thread or by the worker
    // thread of the background mode (waited for before each look).
    for (const auto& [eachRow, background] : {std::pair{true, false}, {false, false}, {true, true}, {false, true}}) {
        DataLogWriter data;
        data.setBackground(background);
        std::vector<std::string> errors;
        std::vector<uint64_t> recovered;
        data.onError = [&](const std::string& why) { errors.push_back(why); };
        data.onRecovered = [&](uint64_t lost) { recovered.push_back(lost); };
        const std::string path = tmp.file((std::string(eachRow ? "rows" : "blocks") + (background ? "-bg" : "") + ".csv").c_str());
        ASSERT_TRUE(data.start(path, DataLogColumns{}));
        data.setFlushEachRow(eachRow);
        auto write = [&](int n) {
            for (int i = 0; i < n; ++i) {
                state.primary.timeOfWeek = uint32_t(i);
                state.supplemental.ppsOffset = float(i) * 1.25f;
                data.record(state);
            }
            data.flush();
            data.waitIdle();
        };
        write(2);
        const uint64_t two = uint64_t(fs::file_size(path));
        write(1);
        const uint64_t before = uint64_t(fs::file_size(path)), row = before - two;
        {
            // Room for a row and a half more: the second row stops part-way.
            FileSizeLimit full(rlim_t(before + row + row / 2));
            ASSERT_TRUE(full.ok);
            write(eachRow ? 5 : 2);
        }
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("large"), std::string::npos) << errors[0];   // "File too large"
        write(2);
        data.stop();
        data.waitIdle();
        ASSERT_EQ(recovered.size(), 1u);
        // One row went in before the limit in row mode; the block of two is lost whole.
        EXPECT_EQ(recovered[0], eachRow ? 4u : 2u);
        const auto lines = Lines(path);
        const size_t cells = Cells(lines.at(0)).size();
        EXPECT_EQ(lines.size(), 1u + 3 + (eachRow ? 1 : 0) + 2);
        for (const std::string& line : lines)
            EXPECT_EQ(Cells(line).size(), cells) << line;
        EXPECT_EQ(data.rows(), uint64_t(lines.size() - 1));
    }
}
#endif
