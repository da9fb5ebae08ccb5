// The time-stamped packet log: written by the packet log's writer, read
// back by the reader that the replay and zelk-decode share, damage found
// where it is, and a replay paced by the recorded machine times.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "logging/PacketLog.h"
#include "platform/Clock.h"
#include "platform/StampedLog.h"
#include "platform/TransportFactory.h"
#include "support/FakeTransport.h"
#include "zelk/ReplaySession.h"
#include "zelk/ZelkLink.h"

namespace {
using Bytes = std::vector<uint8_t>;

std::string TempPath(const std::string& name)
{
    return "/tmp/quorlan-stamped-" + std::to_string(getpid()) + "-" + name;
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A reader over bytes in memory, handing them out `piece` at a time (as a
// pipe may).
struct MemoryReader {
    Bytes bytes;
    size_t at = 0;
    size_t piece;
    LogReader reader;
    explicit MemoryReader(Bytes b, size_t p = SIZE_MAX)
        : bytes(std::move(b)), piece(p), reader([this](uint8_t* out, size_t max) {
              const size_t n = std::min({max, piece, bytes.size() - at});
              std::copy_n(bytes.begin() + std::ptrdiff_t(at), n, out);
              at += n;
              return n;
          })
    {
    }
};

struct Block {
    int64_t ns;
    Bytes bytes;
};

// Blocks of 1, 300 and 65536 bytes with times that go forward, stand still
// and go back (a clock set back while recording).
std::vector<Block> SampleBlocks()
{
    std::vector<Block> blocks;
    const int64_t t0 = 1798675200LL * 1000000000;
    const int64_t times[] = {t0, t0 + 1, t0 + 1, t0 - 5000000000LL, t0 + 86400LL * 1000000000};
    const size_t sizes[] = {1, 300, 65536, 17, 1024};
    for (int i = 0; i < 5; ++i) {
        Block b{times[i], Bytes(sizes[i])};
        for (size_t k = 0; k < b.bytes.size(); ++k)
            b.bytes[k] = uint8_t(k * 7 + size_t(i));
        b.bytes[0] = 0x10;   // a DLE first: bytes the framing would react to
        blocks.push_back(b);
    }
    return blocks;
}
} // namespace

TEST(StampedLog, WrittenBlocksReadBackWithEveryByteAndTime)
{
    const std::string path = TempPath("blocks.zlt");
    PacketLogWriter writer;
    ASSERT_TRUE(writer.start(path, nullptr, LogKind::Stamped));
    const std::vector<Block> blocks = SampleBlocks();
    Bytes all;
    for (const Block& b : blocks) {
        writer.AppendRawBlock(b.bytes.data(), uint32_t(b.bytes.size()), b.ns);
        all.insert(all.end(), b.bytes.begin(), b.bytes.end());
    }
    writer.stop();
    EXPECT_EQ(writer.bytesWritten(), all.size());
    const Bytes file = ReadFile(path);
    ASSERT_GE(file.size(), kStampedLogHeaderSize);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 8), std::string(kStampedLogMagic, 8));

    // Read a record at a time, from a source that gives any number of bytes a call.
    for (const size_t piece : {size_t(1), size_t(5), size_t(4096), SIZE_MAX}) {
        MemoryReader m(file, piece);
        for (const Block& b : blocks) {
            ASSERT_EQ(m.reader.nextTimeNs(), b.ns) << piece;
            Bytes got(b.bytes.size() + 10);
            size_t n = 0;
            while (n < b.bytes.size()) {
                const size_t k = m.reader.read(got.data() + n, got.size() - n, true);
                ASSERT_GT(k, 0u);
                EXPECT_EQ(m.reader.timeNs(), b.ns);
                n += k;
            }
            got.resize(n);
            EXPECT_EQ(got, b.bytes) << piece;
        }
        EXPECT_EQ(m.reader.nextTimeNs(), -1);
        uint8_t more[4];
        EXPECT_EQ(m.reader.read(more, sizeof more), 0u);
        EXPECT_TRUE(m.reader.atEnd());
        EXPECT_TRUE(m.reader.error().empty()) << m.reader.error();
        EXPECT_EQ(m.reader.fileOffset(), file.size());
    }
    // Read across the records: the stream as it was received.
    MemoryReader whole(file);
    Bytes stream(all.size() + 100);
    size_t n = 0;
    while (size_t k = whole.reader.read(stream.data() + n, stream.size() - n))
        n += k;
    stream.resize(n);
    EXPECT_EQ(stream, all);
    EXPECT_EQ(whole.reader.kind(), LogKind::Stamped);

    // A plain log through the same reader is its bytes, whatever they are.
    MemoryReader plain(all, 3);
    Bytes again(all.size());
    n = 0;
    while (size_t k = plain.reader.read(again.data() + n, again.size() - n))
        n += k;
    EXPECT_EQ(n, all.size());
    EXPECT_EQ(again, all);
    EXPECT_EQ(plain.reader.kind(), LogKind::Plain);
    EXPECT_EQ(plain.reader.nextTimeNs(), -1);

    // As a device (--port replay:FILE): the stream, each read with its record's time.
    std::unique_ptr<SerialTransport> device = MakeTransport("replay:" + path);
    std::string why;
    ASSERT_TRUE(device->open("replay:" + path, PortSettings{}, why)) << why;
    Bytes read(all.size() + 10);
    n = 0;
    while (int64_t k = device->read(read.data() + n, int64_t(read.size() - n)))
        n += size_t(k);
    read.resize(n);
    EXPECT_EQ(read, all);
    EXPECT_EQ(device->arrivalUnixNs(1), blocks.back().ns);
    std::remove(path.c_str());
}

TEST(StampedLog, DamageIsReadUpToAndSaid)
{
    // Three records of 10 bytes: the file's header, then 26 bytes each.
    Bytes good(kStampedLogHeaderSize);
    const std::string h = StampedLogHeader();
    std::copy(h.begin(), h.end(), good.begin());
    for (int i = 0; i < 3; ++i) {
        uint8_t head[kStampedRecordHeaderSize];
        StampedRecordHeader(1000 + i, 10, head);
        good.insert(good.end(), head, head + sizeof head);
        good.insert(good.end(), 10, uint8_t('a' + i));
    }
    auto changed = [&](size_t at, uint8_t x) {
        Bytes b = good;
        b[at] ^= x;
        return b;
    };
    auto cut = [&](size_t n) { return Bytes(good.begin(), good.begin() + std::ptrdiff_t(n)); };
    Bytes zeroCount = good;
    {
        uint8_t head[kStampedRecordHeaderSize];
        StampedRecordHeader(1001, 0, head);   // a well-checked header of no bytes
        std::copy(head, head + sizeof head, zeroCount.begin() + 16 + 26);
    }
    const struct Case {
        const char* what;
        Bytes file;
        size_t delivered;       // bytes of the stream given before the damage
        uint64_t damageAt;      // the byte the message names
        const char* says;
    } cases[] = {
        {"file cut inside a record", cut(16 + 26 + 16 + 4), 14, 16 + 26 + 16 + 4, "ends inside a record"},
        {"file cut inside a header", cut(16 + 26 + 5), 10, 16 + 26, "ends inside a record's header"},
        {"header check wrong", changed(16 + 26 + 3, 0x40), 10, 16 + 26, "fails its check"},
        {"no bytes in a record", zeroCount, 10, 16 + 26, "a record of 0 bytes"},
        {"file header cut", cut(12), 0, 12, "header is cut off"},
        {"unknown version", changed(8, 0x02), 0, 8, "version 3 is not known"},
    };
    for (const Case& c : cases) {
        for (const bool oneRecord : {false, true}) {
            MemoryReader m(c.file);
            Bytes got(100);
            size_t n = 0;
            while (size_t k = m.reader.read(got.data() + n, got.size() - n, oneRecord))
                n += k;
            EXPECT_EQ(n, c.delivered) << c.what;
            EXPECT_TRUE(m.reader.atEnd()) << c.what;
            EXPECT_NE(m.reader.error().find("damaged at byte " + std::to_string(c.damageAt) + ":"), std::string::npos)
                << c.what << ": " << m.reader.error();
            EXPECT_NE(m.reader.error().find(c.says), std::string::npos) << c.what << ": " << m.reader.error();
        }
    }

    // The replay reads to the damage and ends with the reason.
    const std::string path = TempPath("cut.zlt");
    WriteFile(path, cases[0].file);
    ZelkLink link;
    ReplaySession replay(link);
    ASSERT_TRUE(replay.open(path));
    ASSERT_TRUE(replay.start());
    EXPECT_TRUE(replay.stamped());
    while (replay.running())
        replay.step();
    EXPECT_NE(replay.error().find("ends inside a record"), std::string::npos) << replay.error();
    EXPECT_EQ(replay.totalBytes(), cases[0].file.size());
    replay.close();
    std::remove(path.c_str());
}

namespace {
// An hour of 8F-AB, one a record; the machine times are 1 s apart while the
// receiver's own seconds run ten times as fast, so that the two paces differ.
std::string StampedHour(const std::string& name, int records)
{
    const std::string path = TempPath(name);
    PacketLogWriter writer;
    EXPECT_TRUE(writer.start(path, nullptr, LogKind::Stamped));
    const int64_t t0 = 1798675200LL * 1000000000;
    for (int i = 0; i < records; ++i) {
        Bytes ab = {0x8F, 0xAB, 0, 0, 0, 0, 0x09, 0x5F, 0, 18, 0x03, 0, 0, 0, 30, 12, 0x07, 0xEA};
        PutU32(uint32_t(100000 + 10 * i), &ab[2]);
        const Bytes f = Frame(ab);
        writer.AppendRawBlock(f.data(), uint32_t(f.size()), t0 + int64_t(i) * 1000000000);
    }
    return path;
}

void StepFor(ManualClock& clock, ZelkLink& link, int64_t ms)
{
    for (int64_t t = 0; t < ms; t += kReplayStepMs) {
        clock.advance(kReplayStepMs);
        link.tick().step();
    }
}
} // namespace

TEST(StampedLog, ReplayFollowsTheRecordedMachineTimes)
{
    const std::string path = StampedHour("hour.zlt", 3600);
    const struct Case {
        ReplaySpeed speed;
        int64_t runMs;      // clock time for about ten records
    } cases[] = {{ReplaySpeed::MachineReal, 10000}, {ReplaySpeed::MachineTen, 1000}, {ReplaySpeed::MachineHundred, 100}};
    for (const Case& c : cases) {
        ManualClock clock;
        ZelkLink link;
        link.tick().setClock(clock);
        ReplaySession replay(link);
        replay.setSpeed(c.speed);
        ASSERT_TRUE(replay.open(path));
        ASSERT_TRUE(replay.start());
        StepFor(clock, link, c.runMs);
        // The first record at once, then one a recorded second (a tenth,
        // a hundredth of one on the clock): ten by now, the next one just due.
        EXPECT_EQ(replay.packets(), 10u) << int(c.speed);
        EXPECT_EQ(replay.machineTimeNs(), 1798675200LL * 1000000000 + 9LL * 1000000000) << int(c.speed);
        // Paused nothing comes; resumed, the pace goes on from there.
        replay.setPaused(true);
        StepFor(clock, link, 3 * c.runMs);
        EXPECT_EQ(replay.packets(), 10u);
        replay.setPaused(false);
        StepFor(clock, link, c.runMs);
        EXPECT_EQ(replay.packets(), 20u) << int(c.speed);
        replay.close();
    }

    // A plain log has no machine times: the same speed goes by the receiver's
    // seconds, which here run ten to a record.
    const std::string plainPath = TempPath("hour.zlk");
    {
        Bytes plain;
        MemoryReader m(ReadFile(path));
        Bytes buf(65536);
        while (size_t k = m.reader.read(buf.data(), buf.size()))
            plain.insert(plain.end(), buf.begin(), buf.begin() + std::ptrdiff_t(k));
        WriteFile(plainPath, plain);
    }
    ManualClock clock;
    ZelkLink link;
    link.tick().setClock(clock);
    ReplaySession replay(link);
    replay.setSpeed(ReplaySpeed::MachineReal);
    ASSERT_TRUE(replay.open(plainPath));
    ASSERT_TRUE(replay.start());
    EXPECT_FALSE(replay.stamped());
    StepFor(clock, link, 10000);
    EXPECT_GE(replay.packets(), 1u);
    EXPECT_LE(replay.packets(), 3u);   // ten receiver seconds: one or two records more
    replay.close();

    // A jump into the middle goes on from the record there, at its pace.
    ManualClock clock2;
    ZelkLink link2;
    link2.tick().setClock(clock2);
    ReplaySession jumped(link2);
    jumped.setSpeed(ReplaySpeed::MachineHundred);
    ASSERT_TRUE(jumped.open(path));
    ASSERT_TRUE(jumped.start());
    ASSERT_TRUE(jumped.seek(jumped.fileSize() / 2));
    StepFor(clock2, link2, 1);
    const int64_t there = jumped.machineTimeNs() - 1798675200LL * 1000000000;
    EXPECT_GT(there, 1700LL * 1000000000);
    EXPECT_LT(there, 1900LL * 1000000000);
    StepFor(clock2, link2, 100);
    EXPECT_EQ(jumped.machineTimeNs() - 1798675200LL * 1000000000, there + 10LL * 1000000000);
    std::remove(path.c_str());
    std::remove(plainPath.c_str());
}
