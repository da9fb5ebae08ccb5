// The IndoorClock tool's parsers of outside bytes: a reference file's
// records, and both devices' streams through its handler while a collection
// and an upload run (the acknowledgements, the 0x58 replies, the fixes and
// requests of either device), its time-outs on a test clock. The first byte
// chooses which jobs run; the rest is split between the two devices.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "indoorclock/DataRecords.h"
#include "indoorclock/IndoorClockTool.h"
#include "platform/SettingsStore.h"
#include "sim/SimAidingData.h"
#include "zelk/ZelkLink.h"

namespace {
void WriteFile(const std::filesystem::path& p, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct Rig {
    ZelkLink link;
    // Chunks of an odd size, so that packets are cut across reads.
    ChunkedDevice unit{nullptr, 0, 97}, ref{nullptr, 0, 97};
    ManualClock clock;
    FakeSystemClock pc{1773144000000, &clock};
    MemorySettings settings;
    std::unique_ptr<IndoorClockTool> tool;
    Rig()
    {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quorlan-aiding-fuzz";
        std::filesystem::create_directories(dir);
        const SimSystemData d = MakeSimSystemData(1, 2400, 300000, 18);
        WriteFile(dir / "pos1.dat", ReferencePositionFile(0.7f, -1.2f, 250.0f));
        WriteFile(dir / "alm1.dat", ReferenceAlmanacFile(d));
        WriteFile(dir / "eph1.dat", ReferenceEphemerisFile(d));
        settings.setValue("indclk_file_loc", dir.string());
        pc.refuse = true;   // the time job ends by its time-out
        tool = std::make_unique<IndoorClockTool>(link, unit, ref, clock, pc, settings);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A reference file of these bytes: every record lies inside them.
    size_t at = 0;
    DataRecord r;
    while (ReadDataRecord(data, size, at, r) == RecordRead::Ok) {
        CHECK(r.size >= 4 && at + r.size <= size);
        CHECK(r.data.data >= data && r.data.data + r.data.length <= data + size);
        at += r.size;
    }
    const long whole = WholeRecordBytes(data, size, true);
    CHECK(whole == -1 || (whole > 0 && size_t(whole) <= size));

    static Rig rig;
    IndoorClockTool& tool = *rig.tool;
    if (size < 1)
        return 0;
    tool.FormShow();
    const PortSettings line;
    tool.SetCom(AidingSide::IndoorClock, "fuzz-unit", line);
    tool.SetCom(AidingSide::Reference, "fuzz-reference", line);
    const size_t half = (size - 1) / 2;
    rig.ref.load(data + 1, half);
    rig.unit.load(data + 1 + half, size - 1 - half);
    bool started = false;
    for (int step = 0; step < 2000 && (rig.ref.left() > 0 || rig.unit.left() > 0 || step < 50); ++step) {
        rig.clock.advance(100);
        tool.poll();
        // Once both have been heard the jobs the first byte asks for start.
        if (!started && tool.view(AidingSide::IndoorClock).connected && tool.view(AidingSide::Reference).connected) {
            started = true;
            if (data[0] & 1)
                tool.CollectData();
            if (data[0] & 2)
                tool.InitializeIndoorClock();
        }
    }
    tool.Disconnect(AidingSide::IndoorClock);
    tool.Disconnect(AidingSide::Reference);
    return 0;
}
