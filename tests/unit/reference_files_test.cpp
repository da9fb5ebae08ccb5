// The reference data file pairs: which file is read, which is written next,
// the capacity cut-off and the removal of all six.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "indoorclock/ReferenceFiles.h"

namespace fs = std::filesystem;

namespace {
using Bytes = std::vector<uint8_t>;

struct RefDir : ::testing::Test {
    fs::path dir;
    std::string d;
    void SetUp() override
    {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("quorlan-ref-" + std::to_string(rd()));
        fs::create_directories(dir);
        d = dir.string();
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Writes a file whose bytes say which it is, dated `age` seconds back.
    void put(const char* name, uint8_t tag, int age, size_t size = 12)
    {
        const Bytes b(size, tag);
        ASSERT_TRUE(WriteFileBytes(dir / name, b.data(), b.size(), nullptr));
        const auto now = fs::file_time_type::clock::now();
        fs::last_write_time(dir / name, now - std::chrono::seconds(age) - std::chrono::seconds(100));
    }
};
} // namespace

TEST_F(RefDir, NewerIsReadOlderIsWritten)
{
    EXPECT_FALSE(ReadNewerFile(d, ReferencePair::Position).ok);
    EXPECT_EQ(OlderFileForWrite(d, ReferencePair::Position).filename(), "pos1.dat");   // none: the first
    put("pos1.dat", 1, 10);
    EXPECT_EQ(ReadNewerFile(d, ReferencePair::Position).bytes[0], 1);
    EXPECT_EQ(OlderFileForWrite(d, ReferencePair::Position).filename(), "pos2.dat");  // a missing second
    put("pos2.dat", 2, 20);
    EXPECT_EQ(ReadNewerFile(d, ReferencePair::Position).bytes[0], 1);                // first is newer
    EXPECT_EQ(OlderFileForWrite(d, ReferencePair::Position).filename(), "pos2.dat");
    put("pos2.dat", 2, 10);
    EXPECT_EQ(ReadNewerFile(d, ReferencePair::Position).bytes[0], 2);                // equal dates: the second
    EXPECT_EQ(OlderFileForWrite(d, ReferencePair::Position).filename(), "pos1.dat");
    put("pos2.dat", 2, 5);
    EXPECT_EQ(ReadNewerFile(d, ReferencePair::Position).bytes[0], 2);
    EXPECT_EQ(OlderFileForWrite(d, ReferencePair::Position).filename(), "pos1.dat");
    // A newer file that cannot be read (a directory in its place) gives way to the other.
    fs::remove(dir / "pos2.dat");
    fs::create_directory(dir / "pos2.dat");
    EXPECT_EQ(ReadNewerFile(d, ReferencePair::Position).bytes[0], 1);
}

TEST_F(RefDir, CapacityPositionAndRemoval)
{
    put("alm2.dat", 7, 1, 2500);
    const FileBytes f = ReadNewerFile(d, ReferencePair::Almanac);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.bytes.size(), 2400u);
    EXPECT_TRUE(f.truncated);
    put("eph1.dat", 7, 1, 5504);
    EXPECT_FALSE(ReadNewerFile(d, ReferencePair::Ephemeris).truncated);

    const uint8_t pos[12] = {0x3F, 0x00, 0, 0, 0xBF, 0x80, 0, 0, 0x43, 0x48, 0, 0};   // 0.5, -1, 200
    ASSERT_TRUE(WriteFileBytes(dir / "pos1.dat", pos, 12, nullptr));
    ReferencePosition p;
    ASSERT_TRUE(ReadReferencePosition(d, p));
    EXPECT_EQ(p.latitude, 0.5f);
    EXPECT_EQ(p.longitude, -1.0f);
    EXPECT_EQ(p.altitude, 200.0f);

    EXPECT_TRUE(ReferencePairExists(d, ReferencePair::Almanac));
    EXPECT_EQ(RemoveReferenceFiles(d), 3);
    EXPECT_FALSE(ReferencePairExists(d, ReferencePair::Almanac));
    EXPECT_EQ(RemoveReferenceFiles(d), 0);
    EXPECT_EQ(ReferenceDirectoryOrDefault(""), ".");
    EXPECT_EQ(ReferenceDirectoryOrDefault("/data/ref"), "/data/ref");
}
