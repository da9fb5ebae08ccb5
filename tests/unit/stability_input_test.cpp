// The stability reader on hostile and large inputs: refused times, segments,
// gaps held as lengths, the text reader fed in pieces, and the tool's memory
// on logs that once asked for gigabytes.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "stability/Deviations.h"
#include "stability/StabilityInput.h"
#include "support/FakeTransport.h"
#include "zelk/Codec.h"
#include "zelk/reports/TimingPackets.h"

namespace {
using Bytes = std::vector<uint8_t>;
const double NaN = std::nan("");

Bytes PrimaryTimingFrame(uint32_t tow, uint16_t week, uint8_t flags = 0)
{
    Bytes p(size_t(kPrimaryTimingLength) + 1, 0);
    p[0] = 0x8F;
    p[1] = 0xAB;
    PutU32(tow, p.data() + 2);
    PutU16(week, p.data() + 6);
    p[10] = flags;
    return Frame(p);
}

Bytes SupplementalTimingFrame()
{
    Bytes p(size_t(kSupplementalTimingLength) + 1, 0);
    p[0] = 0x8F;
    p[1] = 0xAC;
    return Frame(p);
}

struct Second {
    uint32_t tow;
    uint16_t week = 2300;
    uint8_t flags = 0;
};

Bytes Log(const std::vector<Second>& seconds)
{
    Bytes log;
    for (const Second& s : seconds) {
        const Bytes ab = PrimaryTimingFrame(s.tow, s.week, s.flags), ac = SupplementalTimingFrame();
        log.insert(log.end(), ab.begin(), ab.end());
        log.insert(log.end(), ac.begin(), ac.end());
    }
    return log;
}

std::string Gaps(const std::vector<SeriesGap>& gaps)
{
    std::string out;
    for (const SeriesGap& g : gaps)
        out += std::to_string(g.before) + "+" + std::to_string(g.length) + " ";
    return out;
}
} // namespace

TEST(StabilityInput, TimesOutsideAWeekOrNotSetAreRefusedAndJumpsStartSegments)
{
    constexpr uint32_t kCorruptTow = 3758671172u;
    struct Case {
        const char* what;
        std::vector<Second> seconds;
        size_t values;
        std::string gaps;
        int64_t refused, segments;
    };
    const Case cases[] = {
        {"steady", {{100}, {101}, {102}}, 3, "", 0, 1},
        {"four seconds lost", {{100}, {105}}, 2, "1+4 ", 0, 1},
        {"a corrupt time of week: the report is timed from the one before", {{100}, {kCorruptTow}, {102}}, 3, "", 1, 1},
        {"time not set", {{100}, {101, 2300, 0x04}, {102}}, 3, "", 1, 1},
        {"a jump of more than a day", {{100}, {100 + 90000}, {100 + 90001}}, 3, "1+1 ", 0, 2},
        {"a new week far on", {{100}, {100, 2400}}, 2, "1+1 ", 0, 2},
        {"time going back", {{100}, {50}, {51}}, 3, "1+1 ", 0, 2},
        {"a day exactly is a gap", {{0}, {86400}}, 2, "1+86399 ", 0, 1},
    };
    // A series reset after another log, and after half a frame of a third,
    // reads each log as a new one does.
    PacketLogSeries reused(LogQuantity::FrequencyOffset, 1000);
    const Bytes other = Log({{7}, {500}, {kCorruptTow}});
    for (const Case& c : cases) {
        PacketLogSeries fresh(LogQuantity::PpsOffset, 1000);
        reused.feed(other.data(), other.size());
        reused.feed(other.data(), other.size() / 2 + 3);
        reused.reset(LogQuantity::PpsOffset);
        const Bytes log = Log(c.seconds);
        for (PacketLogSeries* s : {&fresh, &reused}) {
            s->feed(log.data(), log.size());
            EXPECT_EQ(s->values.size(), c.values) << c.what;
            EXPECT_EQ(Gaps(s->gaps), c.gaps) << c.what;
            EXPECT_EQ(s->refusedTimes, c.refused) << c.what;
            EXPECT_EQ(s->segments, c.segments) << c.what;
            EXPECT_EQ(s->reports, int64_t(c.seconds.size())) << c.what;
        }
    }
}

// Gaps held as lengths give the table that the same missing samples given
// one by one give, with the non-overlapping terms on the same grid.
TEST(StabilityInput, GapsAsLengthsGiveTheTableOfTheSamplesOneByOne)
{
    std::vector<double> base(300);
    uint32_t x = 7;
    for (size_t i = 0; i < base.size(); ++i) {
        x = x * 1664525u + 1013904223u;
        base[i] = 1e-9 * (double(x >> 8) / double(1u << 24) - 0.5) + 1e-12 * double(i);
    }
    base[40] = NaN;   // a missing value beside a gap
    struct Case {
        const char* what;
        std::vector<SeriesGap> gaps;
    };
    const Case cases[] = {
        {"one sample", {{100, 1}}},
        {"two samples", {{100, 2}}},
        {"odd runs", {{17, 5}, {150, 33}, {151, 3}}},
        {"beside a missing value", {{40, 7}, {41, 2}}},
        {"at the start and at the end", {{0, 9}, {300, 4}}},
        {"longer than the rest", {{200, 5000}}},
    };
    for (const StabilityData kind : {StabilityData::Phase, StabilityData::Frequency})
        for (const Case& c : cases) {
            const StabilitySeries held{kind, 1.0, base, c.gaps};
            const StabilitySeries expanded = WithGapsAsValues(held);
            ASSERT_EQ(int64_t(expanded.values.size()), held.size()) << c.what;
            const std::vector<int64_t> factors = {1, 2, 3, 5, 8, 16, 40};
            const StabilityResult a = ComputeStability(held, factors), b = ComputeStability(expanded, factors);
            EXPECT_EQ(a.samples, b.samples) << c.what;
            EXPECT_EQ(a.missing, b.missing) << c.what;
            EXPECT_EQ(a.gaps, b.gaps) << c.what;
            ASSERT_EQ(a.rows.size(), b.rows.size());
            for (size_t r = 0; r < a.rows.size(); ++r)
                for (int d = 0; d < kDeviations; ++d) {
                    const DeviationValue& u = a.rows[r].dev[size_t(d)];
                    const DeviationValue& v = b.rows[r].dev[size_t(d)];
                    EXPECT_EQ(u.terms, v.terms) << c.what << " m " << a.rows[r].m << " " << d;
                    if (std::isnan(v.value))
                        EXPECT_TRUE(std::isnan(u.value)) << c.what;
                    else
                        EXPECT_EQ(u.value, v.value) << c.what << " m " << a.rows[r].m << " " << d;
                }
        }
}

TEST(StabilityInput, TextFedInPiecesReadsAsAWhole)
{
    const std::string text = "# a comment\r\ntime, \"x\" ,y\r\n1,\"2.5\",3\n\n2,,4\n3 , -1e-9 ,5\n4,inf,6\n5,+7";
    TextColumn byName;
    byName.field = "x";
    TextColumn second;
    second.column = 2;
    for (const TextColumn& col : {byName, second}) {
        std::istringstream whole(text);
        const TextSeries expected = ReadTextSeries(whole, col, 2.0);
        ASSERT_TRUE(expected.error.empty()) << expected.error;
        ASSERT_EQ(expected.values.size(), 5u);
        EXPECT_EQ(expected.values[0], 5.0);
        EXPECT_TRUE(std::isnan(expected.values[1]));
        EXPECT_EQ(expected.values[2], -2e-9);
        EXPECT_TRUE(std::isnan(expected.values[3]));
        EXPECT_EQ(expected.values[4], 14.0);
        for (const size_t piece : {size_t(1), size_t(3), size_t(7)}) {
            TextSeriesReader r(col, 2.0);
            for (size_t i = 0; i < text.size(); i += piece)
                r.feed(text.data() + i, std::min(piece, text.size() - i));
            const TextSeries t = r.finish();
            EXPECT_EQ(t.rows, expected.rows) << piece;
            ASSERT_EQ(t.values.size(), expected.values.size()) << piece;
            for (size_t i = 0; i < t.values.size(); ++i)
                EXPECT_TRUE(t.values[i] == expected.values[i] ||
                            (std::isnan(t.values[i]) && std::isnan(expected.values[i])))
                    << piece << " " << i;
        }
    }
}

#ifdef ZELK_STABILITY
namespace {
// Runs the tool on `path` in a child process; its exit status and peak
// resident memory in KiB.
bool RunTool(const std::string& path, int& status, long& maxRssKiB)
{
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execl(ZELK_STABILITY, ZELK_STABILITY, path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    maxRssKiB = usage.ru_maxrss;
    return true;
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

// One corrupt 8F-AB, or two captures end to end, once made the tool ask for
// gigabytes of missing samples.
TEST(StabilityInput, HostileLogsStayUnderAHundredMegabytes)
{
    std::vector<std::pair<std::string, Bytes>> logs;
    std::vector<Second> corrupt;
    for (uint32_t t = 0; t < 50; ++t)
        corrupt.push_back({100 + t});
    corrupt[20].tow = 3758671172u;
    corrupt[30].week = 0x4000;
    logs.push_back({"a corrupt 8F-AB", Log(corrupt)});
    // Each time a day on: a gap just under the segment limit, many times.
    std::vector<Second> daily;
    for (uint32_t t = 0; t < 400; ++t)
        daily.push_back({uint32_t(t % 7 * 86399), uint16_t(2300 + t / 7)});
    logs.push_back({"a report a day", Log(daily)});
    const Bytes a = ReadFile(std::string(QUORLAN_SHARED_DATA) + "/gpsdo-capture-1.zlk");
    const Bytes b = ReadFile(std::string(QUORLAN_SHARED_DATA) + "/timing-capture-2.zlk");
    if (!a.empty() && !b.empty()) {
        Bytes both = a;
        both.insert(both.end(), b.begin(), b.end());
        both.insert(both.end(), a.begin(), a.end());
        logs.push_back({"three captures end to end", both});
    }
    for (const auto& [what, bytes] : logs) {
        // Named by process, so that two test runs on one machine cannot share it.
        const std::string path = testing::TempDir() + "stability-hostile-" + std::to_string(getpid()) + ".zlk";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        int status = -1;
        long rss = 0;
        ASSERT_TRUE(RunTool(path, status, rss)) << what;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what << ": status " << status;
        EXPECT_LT(rss, 100 * 1024) << what << ": KiB";
        std::remove(path.c_str());
    }
}
#endif
