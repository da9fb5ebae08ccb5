#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "logging/PlotHistory.h"

namespace {
PlotSample At(int64_t t, float v)
{
    return PlotSample{t, v, -v, v * 0.5f, 20 + v};
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream is(text);
    for (std::string line; std::getline(is, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
    }
    return out;
}
} // namespace

TEST(PlotHistory, StaysWithinCapacityAndKeepsOrderAcrossTheWrap)
{
    struct Case { size_t capacity; int pushed; };
    for (const Case c : {Case{5, 3}, Case{5, 5}, Case{5, 6}, Case{5, 13}, Case{1, 4}, Case{0, 2}}) {
        PlotHistory h(c.capacity);
        const size_t cap = h.capacity();
        const PlotSample* storage = &h.at(0);   // the ring's first slot while empty
        for (int i = 0; i < c.pushed; ++i) {
            h.push(At(1000 * i, float(i)));
            ASSERT_LE(h.size(), cap);
        }
        EXPECT_EQ(cap, std::max<size_t>(c.capacity, 1));
        EXPECT_EQ(h.size(), std::min<size_t>(cap, size_t(c.pushed)));
        // The oldest went first; what is left is the newest, oldest first.
        const int first = c.pushed - int(h.size());
        for (size_t i = 0; i < h.size(); ++i)
            EXPECT_EQ(h.at(i).timeMs, 1000 * (first + int(i))) << "capacity " << c.capacity << " pushed " << c.pushed;
        EXPECT_EQ(h.newest().timeMs, 1000 * (c.pushed - 1));
        // Storage was allocated once and never moved.
        for (size_t i = 0; i < h.size(); ++i)
            EXPECT_TRUE(&h.at(i) >= storage && &h.at(i) < storage + cap);
    }
}

TEST(PlotHistory, FullDayCapacityIsAllocatedOnceAndReusedAfterClear)
{
    PlotHistory h;
    EXPECT_GE(h.capacity(), size_t(86400));
    for (int i = 0; i < 86400 + 100; ++i)
        h.push(At(int64_t(i) * 1000, float(i % 7)));
    EXPECT_EQ(h.size(), h.capacity());
    EXPECT_EQ(h.at(0).timeMs, 100 * 1000);
    h.clear();
    EXPECT_TRUE(h.empty());
    int64_t a, b;
    EXPECT_FALSE(h.timeBounds(a, b));
    h.push(At(5, 1));
    EXPECT_EQ(h.size(), 1u);
    EXPECT_EQ(h.at(0).timeMs, 5);
}

TEST(PlotHistory, DecimationKeepsEveryExtremeInTimeOrder)
{
    // 1000 samples of a slow ramp with a one-sample spike up and one down,
    // reduced to 10 columns: both spikes survive, nothing else exceeds them.
    PlotHistory h(2000);
    for (int i = 0; i < 1000; ++i) {
        float v = float(i) * 0.01f;
        if (i == 123)
            v = 500;
        if (i == 777)
            v = -500;
        h.push(At(int64_t(i) * 1000, v));
    }
    PlotTraces tr;
    h.decimate(0, 999 * 1000, 10, tr);
    EXPECT_EQ(tr.samplesInRange, 1000u);
    for (int q = 0; q < kPlotQuantities; ++q) {
        const auto& pts = tr.points[q];
        ASSERT_LE(pts.size(), 20u);
        for (size_t i = 1; i < pts.size(); ++i)
            EXPECT_LE(pts[i - 1].x, pts[i].x) << "quantity " << q;
        ASSERT_TRUE(tr.hasValues[q]);
    }
    auto has = [&](int q, double x, double y) {
        for (const PlotPoint& p : tr.points[q])
            if (p.x == x && p.y == y)
                return true;
        return false;
    };
    EXPECT_TRUE(has(0, 123000, 500));
    EXPECT_TRUE(has(0, 777000, -500));
    EXPECT_TRUE(has(1, 123000, -500));   // frequency is the negated value
    EXPECT_TRUE(has(3, 777000, -480));   // temperature 20 + v
    EXPECT_EQ(tr.maxValue[0], 500);
    EXPECT_EQ(tr.minValue[0], -500);
    // The first and the last sample are drawn (the ends of the ramp).
    EXPECT_TRUE(has(2, 0, 0));
    EXPECT_TRUE(has(2, 999000, 999 * 0.01f * 0.5f));
}

TEST(PlotHistory, DecimationOfRangesAndBadValues)
{
    PlotHistory h(100);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Out-of-order times (a replay after live data) and non-finite values.
    const std::vector<PlotSample> samples = {
        {5000, 1, 1, 1, 1}, {1000, 2, nan, 2, 2}, {3000, inf, 3, 3, 3}, {9000, 4, 4, 4, 4},
    };
    for (const auto& s : samples)
        h.push(s);
    int64_t a, b;
    ASSERT_TRUE(h.timeBounds(a, b));
    EXPECT_EQ(a, 1000);
    EXPECT_EQ(b, 9000);

    struct Case { const char* what; int64_t t0, t1; int buckets; size_t inRange, ppsPoints; };
    const Case cases[] = {
        {"whole range, one column per second", 0, 10000, 10, 4, 3},   // the infinite PPS is not drawn
        {"range ends are inclusive", 3000, 5000, 4, 2, 1},
        {"one column", 0, 10000, 1, 4, 2},
        {"zero or negative columns act as one", 0, 10000, -3, 4, 2},
        {"empty range", 6000, 8000, 5, 0, 0},
        {"reversed range", 9000, 1000, 5, 0, 0},
        {"single instant", 9000, 9000, 5, 1, 1},
        {"extreme range", std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), 100, 4, 2},
    };
    PlotTraces tr;
    for (const Case& c : cases) {
        h.decimate(c.t0, c.t1, c.buckets, tr);
        EXPECT_EQ(tr.samplesInRange, c.inRange) << c.what;
        EXPECT_EQ(tr.points[0].size(), c.ppsPoints) << c.what;
        for (int q = 0; q < kPlotQuantities; ++q) {
            for (size_t i = 0; i < tr.points[q].size(); ++i) {
                EXPECT_TRUE(std::isfinite(tr.points[q][i].y)) << c.what;
                if (i) {
                    EXPECT_LE(tr.points[q][i - 1].x, tr.points[q][i].x) << c.what;
                }
            }
        }
    }
    h.decimate(0, 10000, 10, tr);
    EXPECT_EQ(tr.points[1].size(), 3u);    // NaN frequency left out
    EXPECT_EQ(tr.minValue[1], 1);
    EXPECT_EQ(tr.maxValue[1], 4);
}

TEST(PlotHistory, ExportsTheRowsOfARange)
{
    PlotHistory h(3);
    // 2026-12-30 04:00:00 UTC and the following seconds; the first is
    // overwritten when the fourth arrives.
    const int64_t t = 1798603200000;
    h.push({t, 1, 2, 3, 4});
    h.push({t + 1000, -12.25f, 0.001f, 2.5f, 45.5f});
    h.push({t + 2000, 0, std::numeric_limits<float>::quiet_NaN(), 1e-7f, -40});
    h.push({t + 3250, 5, 6, 7, 8});

    std::ostringstream all;
    EXPECT_EQ(h.exportCsv(all, t, t + 10000), 3u);
    EXPECT_EQ(Lines(all.str()), (std::vector<std::string>{
                                    "Time (UTC),PPS Offset (ns),Frequency Offset (ppb),DAC Voltage (V),Temperature (deg C)",
                                    "2026-12-30 04:00:01.000,-12.25,0.001,2.5,45.5",
                                    "2026-12-30 04:00:02.000,0,nan,1e-07,-40",
                                    "2026-12-30 04:00:03.250,5,6,7,8",
                                }));
    std::ostringstream part;
    EXPECT_EQ(h.exportCsv(part, t + 1500, t + 2000), 1u);
    EXPECT_EQ(Lines(part.str()).size(), 2u);
    std::ostringstream none;
    EXPECT_EQ(h.exportCsv(none, t + 5000, t + 9000), 0u);
    EXPECT_EQ(Lines(none.str()).size(), 1u);   // the header alone
}

TEST(PlotTime, PrimaryTimingToUtc)
{
    struct Case { const char* what; uint16_t week; uint32_t tow; uint16_t utcOffset; uint8_t flags; bool ok; int64_t ms; };
    const Case cases[] = {
        {"GPS epoch week 1, UTC offset applied", 1, 0, 0, 0x00, true, (315964800LL + 604800) * 1000},
        {"week 2048 at 0 s is 2019-04-07, less 18 s", 2048, 0, 18, 0x01, true, (1554595200LL - 18) * 1000},
        // Without UTC information the offset is unknown: no UTC time at all,
        // as the data log's UTC cell.
        {"no UTC information", 2048, 0, 18, 0x08, false, 0},
        {"UTC time with the user flag", 2048, 0, 18, 0x11, true, (1554595200LL - 18) * 1000},
        {"time not set", 2048, 100, 18, 0x04, false, 0},
        {"week 0: no time yet", 0, 100, 0, 0x00, false, 0},
    };
    for (const Case& c : cases) {
        PrimaryTiming p;
        p.week = c.week;
        p.timeOfWeek = c.tow;
        p.utcOffset = c.utcOffset;
        p.timingFlags = c.flags;
        int64_t ms = 0;
        EXPECT_EQ(PrimaryTimingUtcMs(p, ms), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(ms, c.ms) << c.what;
        }
    }
}

TEST(PlotTime, SampleClockPrefersAFresh8FABThenCarriesItForward)
{
    PlotSampleClock clock;
    EXPECT_EQ(clock.sampleTime(777), 777);   // nothing from the receiver yet: wall clock

    PrimaryTiming p;
    p.week = 2048;
    p.utcOffset = 18;
    p.timingFlags = 0x01;
    const int64_t gps = (1554595200LL - 18) * 1000;
    // The first good time: what the wall clock timed moves onto the receiver's time.
    EXPECT_EQ(clock.primaryTiming(p, 10'000), gps - 10'000);
    EXPECT_EQ(clock.sampleTime(10'040), gps);           // fresh: exactly the receiver's second
    EXPECT_EQ(clock.sampleTime(11'040), gps + 1040);    // none since: carried by the wall clock
    EXPECT_EQ(clock.sampleTime(9'000), gps);            // a wall clock stepped back adds nothing

    PrimaryTiming lost = p;
    lost.week = 0;                                      // a reset receiver: its time is ignored
    clock.primaryTiming(lost, 12'000);
    EXPECT_EQ(clock.sampleTime(12'040), gps + 2040);

    p.timeOfWeek = 5;
    EXPECT_EQ(clock.primaryTiming(p, 13'000), 0);      // later ones move nothing
    EXPECT_EQ(clock.sampleTime(13'010), gps + 5000);
}

TEST(PlotHistoryFiles, DamagedFilesLoseOnlyTheirDamagedPartsAndDaysSplitAtMidnight)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("plot-files-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const int64_t day = 20000LL * 86400 * 1000;   // 2024-10-04 00:00 UTC
    {
        PlotHistoryFiles files(dir.string());
        for (int i = -2; i < 3; ++i)   // two seconds before midnight, three after
            files.add(At(day + 1000 * i, float(i)));
    }
    PlotHistoryFiles files(dir.string());
    EXPECT_EQ(std::filesystem::path(files.fileOf(day)).filename(), "plots-20241004.qph");
    EXPECT_EQ(std::filesystem::path(files.fileOf(day - 1)).filename(), "plots-20241003.qph");
    {
        PlotHistory h;
        EXPECT_EQ(files.load(h, 0), 5u);
        ASSERT_EQ(h.size(), 5u);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(h.at(i).timeMs, day + 1000 * (int64_t(i) - 2));
        PlotHistory recent;
        EXPECT_EQ(files.load(recent, day + 1000), 2u);   // older samples left out
    }
    // A record cut short, a record timed outside its day, a file with
    // another header, a name that is no day: each is passed over.
    {
        std::ofstream f(files.fileOf(day), std::ios::binary | std::ios::app);
        unsigned char record[PlotHistoryFiles::kRecordBytes] = {};
        f.write(reinterpret_cast<const char*>(record), sizeof record);   // time 0: not this day
        f.write("\x01\x02\x03", 3);
    }
    std::ofstream(dir / "plots-20241005.qph", std::ios::binary) << "NOTAHIST" << std::string(48, '\x7f');
    std::ofstream(dir / "plots-2024100x.qph", std::ios::binary) << "QPLHIST1" << std::string(24, '\0');
    std::ofstream(dir / "plots-20241399.qph", std::ios::binary) << "QPLHIST1";
    PlotHistory h;
    EXPECT_EQ(files.load(h, 0), 5u);
    EXPECT_EQ(h.newest().timeMs, day + 2000);
    // What is added after the cut record lines up again.
    files.add(At(day + 3000, 3));
    EXPECT_TRUE(files.flush());
    PlotHistory after;
    EXPECT_EQ(files.load(after, 0), 6u);
    EXPECT_EQ(after.newest().timeMs, day + 3000);
    EXPECT_EQ(after.newest().pps, 3.0f);
    // A missing folder is an empty history.
    PlotHistoryFiles none((dir / "none").string());
    PlotHistory e;
    EXPECT_EQ(none.load(e, 0), 0u);
    std::filesystem::remove_all(dir);
}

TEST(PlotHistory, GrownStorageKeepsTheRingRules)
{
    PlotHistory h(4, 2, PlotHistory::Storage::Grown);
    EXPECT_EQ(h.capacity(), 4u);
    h.push(At(0, 0));
    // The samples stay where they were written while the ring fills: it is
    // never moved to a larger block (whose old blocks would stay behind as
    // heap holes and grow the memory twice as fast as the samples).
    const PlotSample* first = &h.at(0);
    for (int i = 1; i < 4; ++i)
        h.push(At(1000 * i, float(i)));
    EXPECT_EQ(&h.at(0), first);
    for (int i = 4; i < 7; ++i)
        h.push(At(1000 * i, float(i)));
    ASSERT_EQ(h.size(), 4u);
    EXPECT_EQ(h.at(0).timeMs, 3000);
    EXPECT_EQ(h.newest().timeMs, 6000);
    h.shiftNewest(2, 0, 10);
    EXPECT_EQ(h.at(1).timeMs, 4000);
    EXPECT_EQ(h.at(2).timeMs, 5010);
    EXPECT_EQ(h.at(3).timeMs, 6010);
    h.clear();
    h.push(At(5, 1));
    EXPECT_EQ(h.size(), 1u);
    EXPECT_EQ(h.newest().timeMs, 5);
}
