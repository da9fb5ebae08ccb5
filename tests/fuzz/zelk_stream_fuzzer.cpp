// Arbitrary bytes from the receiver: a device that hands them out in chunks,
// drained by the main tick, framed, dispatched to every decoder of the core,
// shown as the raw packet window and the data log would show it, and written
// as JSON, summary and CSV. The writer's output is checked to be
// well formed (every JSON line one valid object, every CSV row 21 fields,
// the summary adding up), and the live data log's rows, paced by the 8F-AC
// alone, to be the CSV writer's rows.
//
// Input: byte 0 = diagnostics options, byte 1 = window options and the
// chunk size of the device, the rest = the received stream.
//
// The link, its decoders and the writers are built once; each input starts
// from a closed port and a cleared receiver state.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "CoreDecoders.h"
#include "FuzzSupport.h"
#include "logging/DataLogFormat.h"
#include "logging/RawPacketText.h"
#include "logging/DecodeOutput.h"
#include "zelk/ZelkLink.h"


namespace {
// What one input counts; the rig's handlers add to the current one.
struct Counts {
    uint64_t jsonLines = 0, csvRows = 0, summaryTotal = 0, summarySum = 0;
    bool csvHeader = true;
    uint64_t accepted = 0, acReports = 0;
    int rawColumn = 0;
    int clears = 0, clearEvents = 0;
    uint8_t windows = 0;
    std::string liveRows, decodedRows;   // with the default columns
    DataLogColumns columns;
};

struct Rig {
    ChunkedDevice device{nullptr, 0, 1};
    std::unique_ptr<ZelkLink> link;
    std::vector<Subscription> subs;
    std::unique_ptr<DecodeWriter> json, csv, summary;
    Counts c;
    std::string text;
    const std::string counter = "12.5E-9";

    Rig()
    {
        link = std::make_unique<ZelkLink>(&device);
        RegisterCoreDecoders(*link, subs);
        json = std::make_unique<DecodeWriter>(DecodeFormat::Json, [this](const char* t, size_t n) {
            return ForEachLine(t, n, [&](const char* b, const char* e) {
                JsonLine j{b, e};
                CHECK(j.object(0) && j.p == e);
                ++c.jsonLines;
            });
        });
        csv = std::make_unique<DecodeWriter>(DecodeFormat::Csv, [this](const char* t, size_t n) {
            return ForEachLine(t, n, [&](const char* b, const char* e) {
                // Every line has the cells of the data log's default header.
                static const size_t kCsvCommas = DataLogHeaderCells(DataLogColumns{}).size() - 1;
                CHECK(CountCommas(b, e) == kCsvCommas);
                if (!c.csvHeader) {
                    ++c.csvRows;
                    c.decodedRows.append(b, e);
                    c.decodedRows.push_back('\n');
                }
                c.csvHeader = false;
            });
        });
        summary = std::make_unique<DecodeWriter>(DecodeFormat::Summary, [this](const char* t, size_t n) {
            return ForEachLine(t, n, [&](const char* b, const char* e) { SummaryLine(b, e, c.summaryTotal, c.summarySum); });
        });
        subs.push_back(link->events.rawPacket.connect([this](PortChannel& ch, int id, int length, const uint8_t* payload, int direction) {
            if (direction != 1)
                return;
            CHECK(length >= 0 && length < kPacketBufferSize);
            ++c.accepted;
            json->packet(id, payload, length);
            csv->packet(id, payload, length);
            summary->packet(id, payload, length);
            c.acReports += id == 0x8F && length == 68 && payload[0] == 0xAC;
            text.clear();
            AppendRawPacketHeader(text, direction, ch.portNumber, ch.deviceName, id, length, payload);
            AppendRawPacketDump(text, length, payload);
        }));
        subs.push_back(link->observers.rawView.connect([this](PortChannel&, const uint8_t* bytes, uint32_t n) {
            text.clear();
            AppendRawBlockText(text, bytes, n, c.rawColumn);
            CHECK(c.rawColumn >= 0 && c.rawColumn <= kRawBytesPerLine);
        }));
        subs.push_back(link->events.dataLogRecord.connect([this] {
            text.clear();
            AppendDataLogRow(text, c.columns, link->state(), (c.windows & 0x10) ? &counter : nullptr);
            CHECK(text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0);
            AppendDataLogRow(c.liveRows, DataLogColumns{}, link->state());
        }));
        subs.push_back(link->events.timingReport.connect(
            [](RouteStep, const ZelkPacket& p) { ReadBytes(p.payload.data, p.payload.length); }));
        subs.push_back(link->tapPackets([](PortChannel& ch) { CHECK(ch.packetLength >= 0 && ch.packetLength < kPacketBufferSize); }));
        subs.push_back(link->events.clearStatus.connect([this](int group) {
            c.clears += group;
            ++c.clearEvents;
        }));
        subs.push_back(link->events.stateChanged.connect([this](StateEvent) { CHECK(link->state().levels.usedCount <= kLevelRows); }));
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static Rig rig;
    const uint8_t diag = data[0], windows = data[1];
    // Reads of 17 bytes and more: packets are still cut across reads, and an
    // input takes no more than a few hundred ticks.
    rig.device.load(data + 2, size - 2, 17 + size_t(windows >> 3) * 97);
    rig.c = Counts{};
    rig.c.windows = windows;
    rig.json->reset();
    rig.csv->reset();
    rig.summary->reset();
    ZelkLink* link = rig.link.get();
    link->ResetReceiverState();

    DispatchOptions o;
    o.pvt = diag & 0x01;
    o.fastSigLev = diag & 0x02;
    o.phaseDet = diag & 0x04;
    o.logPpsDiag = diag & 0x08;
    o.logKF = diag & 0x10;
    o.logUTCPPSInfo = diag & 0x20;
    o.autoEph = diag & 0x40;
    o.logOnCntr = diag & 0x80;
    o.measurementsVisible = windows & 0x01;
    o.trackingVisible = windows & 0x02;
    o.autoPoll = !(windows & 0x04);
    link->setOptions(o);
    for (int col = 0; col < kDataColumnCount; ++col)
        rig.c.columns.set(DataColumn(col), (diag >> (col % 8)) & 1 || col < 3);
    rig.c.columns.frequencyReference = windows & 0x08;

    // The stream arrives on the main port, or on the IndoorClock tool's
    // reference channel, which the dispatcher hands to that tool first.
    const bool indoorClock = (windows & 0x06) == 0x06;
    std::string why;
    PortSession& session = link->session();
    ChunkedDevice& device = rig.device;
    if (indoorClock) {
        session.setTransport(ChannelRole::Reference, &device);
        CHECK(session.open(ChannelRole::Reference, 2, "fuzz", PortSettings{}, &why) == 0);
    } else {
        CHECK(link->OpenMain(1, "fuzz", PortSettings{}, &why) == 0);
    }
    // Tick until the device is empty, and a cycle beyond so the watchdogs run.
    int idle = 0;
    while (idle < 25) {
        idle = device.left() ? 0 : idle + 1;
        if (indoorClock)
            PollPort(session.channel(ChannelRole::Reference), [&](PortChannel& ch) { link->DispatchMainPacket(ch); });
        link->Tick();
    }
    link->CloseMain();
    session.close(ChannelRole::Reference);

    rig.json->finish();
    rig.csv->finish();
    rig.summary->finish();
    const Counts& c = rig.c;
    CHECK(!rig.json->failed() && !rig.csv->failed() && !rig.summary->failed());
    CHECK(c.jsonLines == c.accepted);
    CHECK(c.summaryTotal == c.accepted && c.summarySum == c.accepted);
    CHECK(c.csvRows == c.acReports);
    // The same rows live and offline, whatever the stream lost (a clear of
    // the status display changes the live state alone).
    if (!indoorClock && !o.dataLogPacedElsewhere() && c.clearEvents == 0)
        CHECK(c.liveRows == c.decodedRows);
    return 0;
}
