// The IndoorClock tool on fake devices for the model and window tests: the
// main port, the indoor clock and the reference each a FakeTransport, the
// tool's clocks a ManualClock and a fake PC clock, its settings in memory,
// its reference files in a scratch directory, and its two memos as lines.
#pragma once
#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "indoorclock/IndoorClockTool.h"
#include "platform/Clock.h"
#include "platform/SettingsStore.h"
#include "platform/SystemClock.h"
#include "support/FakeTransport.h"
#include "support/Hold.h"
#include "zelk/PortChannel.h"
#include "zelk/ZelkLink.h"

// 2026-03-10 12:00:00 UTC.
constexpr int64_t kAidingStartUnixMs = 1773144000000;

// The memo of one side as its lines: a new line, or text appended to the last.
struct MemoLines {
    std::vector<std::string> lines;
    void add(const std::string& text, bool newLine)
    {
        if (newLine || lines.empty())
            lines.push_back(text);
        else
            lines.back() += text;
    }
    std::string last() const { return lines.empty() ? std::string() : lines.back(); }
    bool has(const std::string& line) const
    {
        for (const std::string& l : lines)
            if (l == line)
                return true;
        return false;
    }
};

// Unframed packets (id first) in a stream of framed bytes.
inline std::vector<std::vector<uint8_t>> Unframe(const std::vector<uint8_t>& bytes)
{
    auto ch = std::make_unique<PortChannel>();
    ResetPortChannel(*ch, 0);
    std::vector<std::vector<uint8_t>> out;
    FeedBytes(*ch, bytes.data(), uint32_t(bytes.size()), [&](PortChannel& c) {
        std::vector<uint8_t> p{uint8_t(c.packetId)};
        p.insert(p.end(), c.packetBuffer, c.packetBuffer + c.packetLength);
        out.push_back(p);
    });
    return out;
}

// A scratch directory that goes with the object.
struct ScratchDir {
    std::filesystem::path path;
    ScratchDir()
    {
        static int n = 0;
        path = std::filesystem::temp_directory_path() /
               ("quorlan-aiding-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) +
                "-" + std::to_string(++n));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string str() const { return path.string(); }
};

struct AidingRig {
    ManualClock clock;
    FakeSystemClock pc{kAidingStartUnixMs, &clock};
    MemorySettings settings;
    FakeTransport mainPort, indoorClock, reference;
    std::unique_ptr<ZelkLink> link = std::make_unique<ZelkLink>(&mainPort);
    std::unique_ptr<IndoorClockTool> tool;
    std::array<MemoLines, 2> memos;
    ScratchDir dir;

    explicit AidingRig(SerialTransport* indoorClockDevice = nullptr, SerialTransport* referenceDevice = nullptr)
    {
        settings.setValue("indclk_file_loc", dir.str());
        tool = std::make_unique<IndoorClockTool>(*link, indoorClockDevice ? *indoorClockDevice : indoorClock,
                                                 referenceDevice ? *referenceDevice : reference, clock, pc,
                                                 settings);
        Hold(tool->status.connect([this](AidingSide side, const std::string& text, bool newLine) {
            memos[size_t(side)].add(text, newLine);
        }));
        tool->FormShow();
    }
    MemoLines& memo(AidingSide side) { return memos[size_t(side)]; }
    FakeTransport& device(AidingSide side) { return side == AidingSide::IndoorClock ? indoorClock : reference; }

    // One step of the window's timer after `ms` of tool time.
    void step(int64_t ms = AidingTimes::kPoll)
    {
        clock.advance(ms);
        tool->poll();
    }
    // Steps of 100 ms for `ms` of tool time.
    void run(int64_t ms)
    {
        for (int64_t t = 0; t < ms; t += AidingTimes::kPoll)
            step();
    }
    void connect(AidingSide side, const std::string& device)
    {
        tool->SetCom(side, device, PortSettings{9600, 8, 1, 0, 2, 2});
    }
    // A packet from a device, read by the next step.
    void from(AidingSide side, const std::vector<uint8_t>& packet) { device(side).feed(Frame(packet)); }
    // What the tool wrote to a device since the last call (unframed).
    std::vector<std::vector<uint8_t>> sent(AidingSide side)
    {
        FakeTransport& t = device(side);
        auto out = Unframe(t.written);
        t.written.clear();
        return out;
    }
};
