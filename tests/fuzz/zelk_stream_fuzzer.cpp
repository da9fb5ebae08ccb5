// Arbitrary bytes from the receiver: a device that hands them out in chunks,
// drained by the main tick, framed, dispatched to every decoder of the core,
// shown as the raw packet window and the data log would show it, and written
// as JSON, summary and CSV. The writer's output is checked to be
// well formed (every JSON line one valid object, every CSV row 21 fields,
// the summary adding up).
//
// Input: byte 0 = diagnostics options, byte 1 = window options and the
// chunk size of the device, the rest = the received stream.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "CoreDecoders.h"
#include "logging/DataLogFormat.h"
#include "logging/RawPacketText.h"
#include "zelk/DecodeOutput.h"
#include "zelk/ZelkLink.h"

namespace {
#define CHECK(cond)                                                                                                   \
    do {                                                                                                              \
        if (!(cond))                                                                                                  \
            __builtin_trap();                                                                                         \
    } while (0)

// A device that returns at most `chunk` bytes per read.
class ChunkedDevice : public SerialTransport {
public:
    ChunkedDevice(const uint8_t* data, size_t size, size_t chunk) : m_data(data), m_left(size), m_chunk(chunk) {}
    bool open(const std::string&, const PortSettings&, std::string&) override { return m_open = true; }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    int64_t bytesAvailable() override { return m_open ? int64_t(m_left < m_chunk ? m_left : m_chunk) : 0; }
    int64_t read(uint8_t* buffer, int64_t max) override
    {
        size_t n = size_t(bytesAvailable());
        if (n > size_t(max))
            n = size_t(max);
        std::memcpy(buffer, m_data, n);
        m_data += n;
        m_left -= n;
        return int64_t(n);
    }
    int64_t write(const uint8_t*, int64_t count) override { return m_open ? count : -1; }
    size_t left() const { return m_left; }

private:
    const uint8_t* m_data;
    size_t m_left;
    size_t m_chunk;
    bool m_open = false;
};

// Minimal JSON grammar: objects, arrays, strings without escapes, numbers, null.
struct JsonLine {
    const char* p;
    const char* end;
    bool eat(char c)
    {
        if (p < end && *p == c) {
            ++p;
            return true;
        }
        return false;
    }
    bool digits()
    {
        const char* s = p;
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
        return p > s;
    }
    bool number()
    {
        eat('-');
        if (eat('0')) {
        } else if (!digits()) {
            return false;
        }
        if (eat('.') && !digits())
            return false;
        if (eat('e') || eat('E')) {
            if (!eat('+'))
                eat('-');
            if (!digits())
                return false;
        }
        return true;
    }
    bool string()
    {
        if (!eat('"'))
            return false;
        while (p < end && *p != '"') {
            if (uint8_t(*p) < 0x20)
                return false;
            if (*p == '\\') {
                // \" \\ \/ \b \f \n \r \t, or \u and four hex digits.
                ++p;
                if (p < end && std::strchr("\"\\/bfnrt", *p) && *p) {
                    ++p;
                    continue;
                }
                if (!eat('u') || end - p < 4)
                    return false;
                for (int i = 0; i < 4; ++i, ++p)
                    if (!std::isxdigit(static_cast<unsigned char>(*p)))
                        return false;
                continue;
            }
            ++p;
        }
        return eat('"');
    }
    bool value(int depth)
    {
        if (depth > 8 || p >= end)
            return false;
        if (*p == '{')
            return object(depth);
        if (*p == '[') {
            ++p;
            if (eat(']'))
                return true;
            do {
                if (!value(depth + 1))
                    return false;
            } while (eat(','));
            return eat(']');
        }
        if (*p == '"')
            return string();
        if (end - p >= 4 && std::memcmp(p, "null", 4) == 0) {
            p += 4;
            return true;
        }
        return number();
    }
    bool object(int depth)
    {
        if (!eat('{'))
            return false;
        if (eat('}'))
            return true;
        do {
            if (!string() || !eat(':') || !value(depth + 1))
                return false;
        } while (eat(','));
        return eat('}');
    }
};

// Each block the writer hands over ends at a line end.
template <typename Line>
bool ForEachLine(const char* text, size_t n, Line&& line)
{
    CHECK(n > 0 && text[n - 1] == '\n');
    const char* end = text + n;
    while (text < end) {
        const char* eol = static_cast<const char*>(std::memchr(text, '\n', size_t(end - text)));
        line(text, eol);
        text = eol + 1;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t diag = data[0], windows = data[1];
    ChunkedDevice device(data + 2, size - 2, 1 + size_t(windows >> 3) * 97);

    auto link = std::make_unique<ZelkLink>(&device);
    RegisterCoreDecoders(*link);
    DispatchOptions& o = link->options;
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

    uint64_t jsonLines = 0, csvRows = 0, summaryTotal = 0, summarySum = 0;
    bool csvHeader = true;
    auto json = std::make_unique<DecodeWriter>(DecodeFormat::Json, [&](const char* t, size_t n) {
        return ForEachLine(t, n, [&](const char* b, const char* e) {
            JsonLine j{b, e};
            CHECK(j.object(0) && j.p == e);
            ++jsonLines;
        });
    });
    auto csv = std::make_unique<DecodeWriter>(DecodeFormat::Csv, [&](const char* t, size_t n) {
        return ForEachLine(t, n, [&](const char* b, const char* e) {
            size_t commas = 0;
            for (const char* c = b; c < e; ++c)
                commas += *c == ',';
            // Every line has the cells of the data log's default header.
            static const size_t kCsvCommas = DataLogHeaderCells(DataLogColumns{}).size() - 1;
            CHECK(commas == kCsvCommas);
            if (!csvHeader)
                ++csvRows;
            csvHeader = false;
        });
    });
    auto summary = std::make_unique<DecodeWriter>(DecodeFormat::Summary, [&](const char* t, size_t n) {
        return ForEachLine(t, n, [&](const char* b, const char* e) {
            const char* space = static_cast<const char*>(std::memchr(b, ' ', size_t(e - b)));
            CHECK(space);
            const uint64_t count = std::strtoull(space + 1, nullptr, 10);
            if (space - b == 5 && std::memcmp(b, "total", 5) == 0)
                summaryTotal = count;
            else
                summarySum += count;
        });
    });

    uint64_t accepted = 0, acReports = 0;
    std::string text;
    link->hooks.recordRawPacket = [&](PortChannel& ch, int id, int length, const uint8_t* payload, int direction) {
        if (direction != 1)
            return;
        CHECK(length >= 0 && length < kPacketBufferSize);
        ++accepted;
        json->packet(id, payload, length);
        csv->packet(id, payload, length);
        summary->packet(id, payload, length);
        acReports += id == 0x8F && length == 68 && payload[0] == 0xAC;
        text.clear();
        AppendRawPacketHeader(text, direction, ch.portNumber, id, length, payload);
        AppendRawPacketDump(text, length, payload);
    };
    int rawColumn = 0;
    link->observers.rawView = [&](PortChannel&, const uint8_t* bytes, uint32_t n) {
        text.clear();
        AppendRawBlockText(text, bytes, n, rawColumn);
        CHECK(rawColumn >= 0 && rawColumn <= kRawBytesPerLine);
    };
    DataLogColumns columns;
    for (int c = 0; c < kDataColumnCount; ++c)
        columns.set(DataColumn(c), (diag >> (c % 8)) & 1 || c < 3);
    columns.frequencyReference = windows & 0x08;
    const std::string counter = "12.5E-9";
    link->hooks.dataLogRecord = [&] {
        text.clear();
        AppendDataLogRow(text, columns, link->state, (windows & 0x10) ? &counter : nullptr);
        CHECK(text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0);
    };
    auto readPacket = [](const ZelkPacket& p) {
        volatile uint8_t s = 0;
        for (int i = 0; i < p.payload.length; ++i)
            s = s + p.payload.u8(i);
    };
    link->hooks.testPrimaryTiming = readPacket;
    link->hooks.testSupplementalTiming = readPacket;
    link->hooks.isIndoorClockChannel = [&](const PortChannel&) { return (windows & 0x06) == 0x06; };
    link->hooks.indoorClockPacket = [](PortChannel& ch) { CHECK(ch.packetLength >= 0 && ch.packetLength < kPacketBufferSize); };
    int clears = 0;
    link->hooks.clearStatus = [&](int group) { clears += group; };
    link->AddStateListener([&](StateEvent) { CHECK(link->state.levels.usedCount <= kLevelRows); });

    std::string why;
    CHECK(link->OpenMain(1, "fuzz", PortSettings{}, &why) == 0);
    // Tick until the device is empty, and a cycle beyond so the watchdogs run.
    int idle = 0;
    while (idle < 25) {
        idle = device.left() ? 0 : idle + 1;
        link->Tick();
    }
    link->CloseMain();

    json->finish();
    csv->finish();
    summary->finish();
    CHECK(!json->failed() && !csv->failed() && !summary->failed());
    CHECK(jsonLines == accepted);
    CHECK(summaryTotal == accepted && summarySum == accepted);
    CHECK(csvRows == acReports);
    return 0;
}
