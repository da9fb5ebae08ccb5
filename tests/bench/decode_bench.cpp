// Throughput of the receive path over a generated log (one 8F-AB, 8F-AC,
// 0x47 and 0x6D per second of receiver time, 100 MB): framing, decoding,
// the summary, JSON and CSV writers, the writers' shortest number text;
// and the cost of one main tick at 115200 baud of traffic.
//
//   decode_bench [benchmark options]
//   decode_bench --write-log FILE   writes the 100 MB log (for timing zelk-decode)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "zelk/reports/SignalPackets.h"
#include "zelk/reports/TimingPackets.h"
#include "zelk/Codec.h"
#include "logging/DecodeOutput.h"
#include "logging/NumberText.h"
#include "zelk/PortChannel.h"
#include "zelk/ZelkLink.h"
#include "support/Hold.h"

namespace {
using Bytes = std::vector<uint8_t>;

void Frame(Bytes& out, const uint8_t* p, size_t n)
{
    out.push_back(kDLE);
    for (size_t i = 0; i < n; ++i) {
        if (p[i] == kDLE)
            out.push_back(kDLE);
        out.push_back(p[i]);
    }
    out.push_back(kDLE);
    out.push_back(kETX);
}

// One second of a disciplined unit's reports, with values that move.
void AppendSecond(Bytes& out, uint32_t n)
{
    uint32_t noise = n * 2654435761u;
    auto jitter = [&] {
        noise = noise * 1664525u + 1013904223u;
        return float(noise >> 8) / float(1u << 24) - 0.5f;
    };
    const uint32_t gps = 1117000000u + n;  // seconds since the GPS epoch, mid-2015
    const uint32_t week = gps / 604800, tow = gps % 604800;
    const uint32_t utc = gps - 16;
    uint8_t pab[18] = {0x8F, 0xAB};
    uint8_t* ab = pab + 1;  // payload, sub-code first
    PutU32(tow, ab + 1);
    PutU16(uint16_t(week), ab + 5);
    PutU16(16, ab + 7);  // the UTC offset is stuffed on the wire
    ab[9] = 0x03;
    ab[10] = uint8_t(utc % 60);
    ab[11] = uint8_t(utc / 60 % 60);
    ab[12] = uint8_t(utc / 3600 % 24);
    ab[13] = uint8_t(1 + utc / 86400 % 28);
    ab[14] = uint8_t(1 + utc / 2419200 % 12);
    PutU16(2015, ab + 15);
    Frame(out, pab, sizeof pab);

    uint8_t pac[69] = {0x8F, 0xAC, 7, 0, 100};
    uint8_t* ac = pac + 1;
    PutU16(0x00C0, ac + 10);
    PutSingle(8.0f + 4 * jitter(), ac + 16);
    PutSingle(0.02f * jitter(), ac + 20);
    PutU32(617547 + (noise & 15), ac + 24);
    PutSingle(0.8894f + 0.0001f * jitter(), ac + 28);
    PutSingle(42.75f + 0.1f * jitter(), ac + 32);
    PutDouble(-0.6594 + 1e-9 * jitter(), ac + 36);
    PutDouble(2.5329 + 1e-9 * jitter(), ac + 44);
    PutDouble(157.5 + jitter(), ac + 52);
    PutSingle(jitter(), ac + 60);
    ac[64] = 1;
    Frame(out, pac, sizeof pac);

    uint8_t lv[2 + 12 * 5] = {0x47, 12};
    for (int k = 0; k < 12; ++k) {
        lv[2 + 5 * k] = uint8_t(1 + (n / 600 + 3 * k) % 32);
        PutSingle(35.0f + 10 * jitter(), lv + 3 + 5 * k);
    }
    Frame(out, lv, sizeof lv);

    uint8_t sel[18 + 12] = {0x6D, 0x4C};
    PutSingle(1.6f, sel + 2);
    PutSingle(0.9f, sel + 6);
    PutSingle(1.3f, sel + 10);
    PutSingle(0.8f, sel + 14);
    for (int k = 0; k < 12; ++k)
        sel[18 + k] = uint8_t(k == 5 ? -int(lv[2 + 5 * k]) : lv[2 + 5 * k]);
    Frame(out, sel, sizeof sel);
}

Bytes MakeLog(size_t bytes)
{
    Bytes log;
    log.reserve(bytes + 512);
    for (uint32_t n = 0; log.size() < bytes; ++n)
        AppendSecond(log, n);
    return log;
}

const Bytes& Log100MB()
{
    static const Bytes log = MakeLog(100u << 20);
    return log;
}

PortChannel& Channel()
{
    static auto ch = std::make_unique<PortChannel>();
    ResetPortChannel(*ch, 0);
    return *ch;
}

// Framing only: the cost of cutting the stream into packets.
void BM_Frame(benchmark::State& state)
{
    const Bytes& log = Log100MB();
    PortChannel& ch = Channel();
    for (auto _ : state) {
        uint64_t packets = 0;
        FeedBytes(ch, log.data(), uint32_t(log.size()), [&](PortChannel&) { ++packets; });
        benchmark::DoNotOptimize(packets);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(log.size()));
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

// Framing that keeps each packet's first byte alone (the summary's).
void BM_FrameFirstByte(benchmark::State& state)
{
    const Bytes& log = Log100MB();
    PortChannel& ch = Channel();
    for (auto _ : state) {
        uint64_t heads = 0;
        FeedBytes<FrameKeep::FirstByte>(ch, log.data(), uint32_t(log.size()),
                                        [&](PortChannel& c) { heads += c.packetBuffer[0]; });
        benchmark::DoNotOptimize(heads);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(log.size()));
}
BENCHMARK(BM_FrameFirstByte)->Unit(benchmark::kMillisecond);

// Framing and the display decoders into their records.
void BM_FrameAndDecode(benchmark::State& state)
{
    const Bytes& log = Log100MB();
    PortChannel& ch = Channel();
    ReceiverState rs;
    for (auto _ : state) {
        FeedBytes(ch, log.data(), uint32_t(log.size()), [&](PortChannel& c) {
            const PayloadView p{c.packetBuffer, c.packetLength};
            switch (c.packetId) {
            case 0x8F:
                if (p.length > 0 && p.u8(0) == 0xAB)
                    DecodePrimaryTiming(p, rs.primary);
                else if (p.length > 0 && p.u8(0) == 0xAC)
                    DecodeSupplementalTiming(p, rs.supplemental);
                break;
            case 0x47:
                DecodeSignalLevels(p, rs.selection, rs.levels);
                break;
            case 0x6D:
                DecodeSatelliteSelection(p, rs.selection);
                break;
            default:
                break;
            }
        });
        benchmark::DoNotOptimize(rs);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(log.size()));
}
BENCHMARK(BM_FrameAndDecode)->Unit(benchmark::kMillisecond);

// The writer of zelk-decode behind the framer, as the tool frames for it;
// its text goes nowhere.
void BM_Writer(benchmark::State& state)
{
    const Bytes& log = Log100MB();
    PortChannel& ch = Channel();
    const auto format = DecodeFormat(state.range(0));
    uint64_t text = 0;
    for (auto _ : state) {
        auto w = std::make_unique<DecodeWriter>(format, [&](const char*, size_t n) {
            text += n;
            return true;
        });
        DecodeBytes(*w, ch, log.data(), uint32_t(log.size()));
        w->finish();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(log.size()));
    state.counters["text_MB_per_run"] = double(text) / double(state.iterations()) / 1048576.0;
}
BENCHMARK(BM_Writer)->Arg(int(DecodeFormat::Summary))->Arg(int(DecodeFormat::Json))->Arg(int(DecodeFormat::Csv))
    ->ArgName("format(0=json,1=summary,2=csv)")->Unit(benchmark::kMillisecond);

// Shortest text of the values the writers format most: the single floats
// of a supplemental timing report and the doubles of its position, by the
// writers' formatter (arg 1) and by std::to_chars (arg 0), which gives the
// same bytes.
void BM_ShortestText(benchmark::State& state)
{
    const bool ours = state.range(0) != 0;
    std::vector<float> singles;
    std::vector<double> doubles;
    uint32_t noise = 12345;
    for (int i = 0; i < 4096; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const float j = float(noise >> 8) / float(1u << 24) - 0.5f;
        singles.insert(singles.end(), {8.0f + 4 * j, 0.02f * j, 0.8894f + 0.0001f * j, 42.75f + 0.1f * j});
        doubles.insert(doubles.end(), {-37.785 + 1e-7 * j, 145.125 + 1e-7 * j, 157.5 + j});
    }
    char buf[64];
    uint64_t bytes = 0;
    for (auto _ : state) {
        for (float v : singles)
            bytes += size_t((ours ? ShortestText(buf, v) : std::to_chars(buf, buf + sizeof buf, v).ptr) - buf);
        for (double v : doubles)
            bytes += size_t((ours ? ShortestText(buf, v) : std::to_chars(buf, buf + sizeof buf, v).ptr) - buf);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(singles.size() + doubles.size()));
}
BENCHMARK(BM_ShortestText)->Arg(0)->Arg(1)->ArgName("ours");

// A device that delivers a fixed slice of the stream per tick, without
// allocating, and swallows what the request set sends.
class PacedDevice : public SerialTransport {
public:
    explicit PacedDevice(const Bytes& stream) : m_stream(stream) {}
    bool open(const std::string&, const PortSettings&, std::string&) override { return m_open = true; }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    int64_t bytesAvailable() override { return m_open ? int64_t(m_ready) : 0; }
    int64_t read(uint8_t* buffer, int64_t max) override
    {
        int64_t n = 0;
        while (n < max && m_ready > 0) {
            const size_t run = std::min({m_ready, m_stream.size() - m_at, size_t(max - n)});
            std::memcpy(buffer + n, m_stream.data() + m_at, run);
            n += int64_t(run);
            m_ready -= run;
            m_at = (m_at + run) % m_stream.size();
        }
        return n;
    }
    int64_t write(const uint8_t*, int64_t count) override
    {
        written += uint64_t(count);
        return count;
    }
    void arrive(size_t n) { m_ready += n; }
    uint64_t written = 0;

private:
    const Bytes& m_stream;
    size_t m_at = 0;
    size_t m_ready = 0;
    bool m_open = false;
};

// One 100 ms tick with the bytes that 115200 baud carries in 100 ms (1152),
// the dispatcher, the status decoders and the request set running.
void BM_Tick115200(benchmark::State& state)
{
    static const Bytes stream = MakeLog(1u << 20);
    PacedDevice device(stream);
    auto link = std::make_unique<ZelkLink>(&device);
    uint64_t records = 0, listened = 0;
    Hold(link->events.dataLogRecord.connect([&] { ++records; }));
    Hold(link->events.stateChanged.connect([&](StateEvent) { ++listened; }));
    std::string why;
    if (link->OpenMain(1, "bench", PortSettings{115200}, &why) != 0) {
        state.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : state) {
        device.arrive(1152);
        link->Tick();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 1152);
    state.counters["reports_per_tick"] = double(listened) / double(state.iterations());
    state.counters["sent_bytes_per_tick"] = double(device.written) / double(state.iterations());
}
BENCHMARK(BM_Tick115200)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-log") == 0) {
        const Bytes& log = Log100MB();
        std::FILE* f = std::fopen(argv[2], "wb");
        if (!f || std::fwrite(log.data(), 1, log.size(), f) != log.size() || std::fclose(f) != 0) {
            std::perror(argv[2]);
            return 2;
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
