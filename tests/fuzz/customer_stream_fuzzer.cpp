// Arbitrary bytes as a customer-protocol stream and as aiding files: fed to
// the window's parser and dispatcher, one byte at a time and in blocks
// (which must agree), every routed message decoded and stored as the
// window would, the offline decoder's output checked to be one object per
// line, and the same bytes parsed as reference almanac and ephemeris
// images, aiding files and "Send Raw Data" text.
//
// Input: byte 0 = options (bit 0: block size from byte 1; bit 1: the frame
// parser fed byte by byte and in blocks, compared), the rest = the stream.
// Otherwise the stream is framed once, by the dispatcher.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "customer/CustomerDecode.h"
#include "customer/CustomerPort.h"
#include "customer/VandrelProtocol.h"
#include "customer/VandrelUploads.h"

namespace {

class NullPort : public CustomerPort {
public:
    void setBlockTap(std::function<void(const uint8_t*, size_t)>) override {}
    bool isOpen() const override { return true; }
    bool writeRaw(const uint8_t*, size_t, std::string&) override { return true; }
    void sendZelkPacket(int, const uint8_t*) override {}
    PortSettings lineSettings() const override { return {}; }
};

struct NullMemo : UploadMemo {
    void line(const std::string&) override {}
    void append(const std::string&) override {}
};

// Decodes every routed message as the windows do.
struct Window : VandrelEvents {
    VandrelUploads* uploads = nullptr;
    std::vector<uint32_t> trace;
    void vandrelTod(const TodReport& t, uint32_t count) override
    {
        CHECK(t.crcGood);
        trace.push_back(t.gpsSeconds ^ count);
    }
    void vandrelAck(const VandrelHeader& h) override
    {
        CHECK(h.length >= 16 && h.length <= 516);
        CHECK(h.message.length == h.length - 8);
        trace.push_back(h.id);
    }
    void vandrelMessage(VandrelRoute route, const VandrelHeader& h) override
    {
        switch (route) {
        case VandrelRoute::HardwareInfo:
        case VandrelRoute::FirmwareInfo:
        case VandrelRoute::VendorInfo: {
            VandrelInfoReply r;
            if (DecodeInfoReply(h.message, r) == DecodeStatus::Ok) {
                CHECK(r.text.size() <= size_t(h.message.length));
                trace.push_back(uint32_t(HardwareVersionText(r).size() + FirmwareDescriptionText(r).size()));
            }
            break;
        }
        case VandrelRoute::StatusReply: {
            VandrelStatusReply r;
            if (DecodeStatusReply(h.message, r) == DecodeStatus::Ok)
                trace.push_back(uint32_t(r.satellites.size()));
            break;
        }
        case VandrelRoute::PositionReply: {
            VandrelPositionReply r;
            if (DecodePositionReply(h.message, r) == DecodeStatus::Ok)
                trace.push_back(uint32_t(r.latitude));
            break;
        }
        case VandrelRoute::IonUtcAiding:
            trace.push_back(uploads->StoreIonUtc(h.message));
            break;
        case VandrelRoute::AlmanacAiding:
            trace.push_back(uint32_t(uploads->StoreAlmanacRecords(h.message).size()));
            break;
        case VandrelRoute::EphemerisAiding:
            trace.push_back(uint32_t(uploads->StoreEphemerisRecords(h.message).size()));
            break;
        default:
            break;
        }
    }
};

void Dispatch(const uint8_t* data, size_t size)
{
    NullPort port;
    NullMemo memo;
    VandrelProtocol protocol(port);
    VandrelUploads uploads(protocol, memo);
    Window w;
    w.uploads = &uploads;
    protocol.setEvents(&w);
    for (size_t i = 0; i < size; ++i)
        protocol.FeedVandrelByte(data[i]);
}

FUZZ_LINE_CHECKER bool Printable(const char* b, const char* e)
{
    for (; b < e; ++b)
        if (uint8_t(*b) < 0x20 || uint8_t(*b) >= 0x7F)
            return false;
    return true;
}

// What a parser found, one record after another in one buffer (kept from
// input to input): its kind, its length, its bytes.
struct Frames : VandrelFrameSink {
    std::vector<uint8_t> out;
    void record(uint8_t kind, const uint8_t* bytes, int n)
    {
        const uint8_t head[] = {kind, uint8_t(n), uint8_t(n >> 8)};
        out.insert(out.end(), head, head + 3);
        out.insert(out.end(), bytes, bytes + n);
    }
    void vandrelFrame(const uint8_t* f, int n) override
    {
        CHECK(n >= 20 && n <= 520);
        record(0, f, n);
    }
    void vandrelTod(const uint8_t* t) override { record(1, t, kTodLength); }
    void vandrelDropped(VandrelDrop, const uint8_t*, int n) override
    {
        CHECK(n >= 0 && n <= kVandrelReceiveBuffer);
        const uint8_t drop[] = {2, uint8_t(n), uint8_t(n >> 8)};
        out.insert(out.end(), drop, drop + 3);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t block = (data[0] & 1) ? size_t(data[1]) + 1 : 4096;
    const uint8_t* stream = data + 2;
    const size_t n = size - 2;

    if (data[0] & 2) {
        // One parser fed byte by byte and one fed in blocks see the same frames.
        static Frames a, b;
        a.out.clear();
        b.out.clear();
        VandrelFrameParser pa(&a), pb(&b);
        for (size_t i = 0; i < n; ++i)
            pa.feed(stream[i]);
        for (size_t at = 0; at < n; at += block)
            pb.feed(stream + at, n - at < block ? n - at : block);
        CHECK(a.out == b.out);
        CHECK(pa.state() == pb.state() && pa.fill() == pb.fill());
    } else {
        Dispatch(stream, n);
    }

    // Each line one object of printable text, checked as the writer hands it
    // over. One writer serves every input, reset in between.
    static size_t lines;
    static CustomerDecodeWriter writer([](const char* t, size_t len) {
        return ForEachLine(t, len, [](const char* b, const char* e) {
            CHECK(e - b >= 2 && *b == '{' && e[-1] == '}');
            CHECK(Printable(b, e));
            ++lines;
        });
    });
    lines = 0;
    writer.reset();
    writer.feed(stream, n);
    CHECK(!writer.failed() && lines == writer.frames());

    // The same bytes as the files the uploads read.
    AidingTables t;
    ParseAlmanacImage(stream, n < kAlmanacImageSize ? n : kAlmanacImageSize, t);
    ParseEphemerisImage(stream, n < kEphemerisImageSize ? n : kEphemerisImageSize, t);
    const std::vector<uint8_t> bytes(stream, stream + n);
    LoadIonUtcFile(bytes, t);
    LoadAlmanacFile(bytes, t);
    LoadEphemerisFile(bytes, t);
    std::vector<uint8_t> raw;
    ParseRawData(std::string(reinterpret_cast<const char*>(stream), n), raw);
    CHECK(raw.size() <= kRawDataLimit);
    return 0;
}
