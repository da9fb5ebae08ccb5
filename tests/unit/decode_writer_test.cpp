#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "zelk/Codec.h"
#include "logging/DataLogFormat.h"
#include "logging/DecodeOutput.h"

namespace {
using Bytes = std::vector<uint8_t>;

struct Pkt {
    int id;
    Bytes payload;
};

std::string Decode(DecodeFormat format, const std::vector<Pkt>& packets)
{
    std::string out;
    auto w = std::make_unique<DecodeWriter>(format, [&](const char* t, size_t n) {
        out.append(t, n);
        return true;
    });
    for (const Pkt& p : packets)
        w->packet(p.id, p.payload.data(), int(p.payload.size()));
    w->finish();
    return out;
}

void PutF(Bytes& b, size_t off, float v) { PutSingle(v, b.data() + off); }
void PutD(Bytes& b, size_t off, double v) { PutDouble(v, b.data() + off); }

// 8F-AB of the real capture's first second.
Bytes Primary(size_t length = 17)
{
    Bytes b = {0xAB, 0x00, 0x07, 0xF0, 0x9F, 0x07, 0x39, 0x00, 0x10, 0x03, 0x0F, 0x20, 0x00, 0x14, 0x06, 0x07, 0xDF};
    b.resize(length, 0);
    return b;
}

Bytes Supplemental(float pps = 7.5f, float temp = 25.0f, double latRad = 0.5, size_t length = 68)
{
    Bytes b(68, 0);
    b[0] = 0xAC;
    b[1] = 7;
    b[2] = 2;
    b[3] = 100;
    PutU32(3600, &b[4]);
    PutU16(0x0010, &b[8]);
    PutU16(0x00C0, &b[10]);
    b[12] = 16;
    b[13] = 9;
    PutF(b, 16, pps);
    PutF(b, 20, -0.25f);
    PutU32(617547, &b[24]);
    PutF(b, 28, 0.1f);
    PutF(b, 32, temp);
    PutD(b, 36, latRad);
    PutD(b, 44, -1.0);
    PutD(b, 52, 157.5);
    PutF(b, 60, 1.5f);
    b[64] = 1;
    b.resize(length, 0);
    return b;
}

Bytes Levels(int count, int entries)
{
    Bytes b{uint8_t(count)};
    for (int k = 0; k < entries; ++k) {
        b.push_back(uint8_t(k + 1));
        b.resize(b.size() + 4);
        PutF(b, b.size() - 4, 30.0f + k);
    }
    return b;
}

Bytes Selection(const std::vector<int8_t>& svs, size_t cut = 0)
{
    Bytes b(17, 0);
    b[0] = 0x44;
    PutF(b, 1, 1.5f);
    PutF(b, 5, 0.9f);
    PutF(b, 9, 1.2f);
    PutF(b, 13, 0.75f);
    for (int8_t s : svs)
        b.push_back(uint8_t(s));
    if (cut)
        b.resize(cut);
    return b;
}

const char kAcFields[] =
    "\"receiver_mode\":7,\"disc_mode\":2,\"survey_progress\":100,\"holdover\":3600,\"critical_alarms\":16,"
    "\"minor_alarms\":192,\"gps_status\":16,\"disc_activity\":9,";
const char kAcTail[] =
    "\"clock_offset_ppb\":-0.25,\"dac_value\":617547,\"dac_voltage\":0.1,";
} // namespace

TEST(DecodeWriter, JsonLinesPerPacket)
{
    const std::string ac = std::string(kAcFields);
    const struct {
        const char* what;
        Pkt packet;
        std::string line;
    } cases[] = {
        {"primary timing of the capture", {0x8F, Primary()},
         R"({"id":"8F","sub":"AB","len":17,"tow":520351,"week":1849,"utc_offset":16,"timing_flags":3,)"
         R"("second":15,"minute":32,"hour":0,"day":20,"month":6,"year":2015})"},
        {"primary timing one byte short", {0x8F, Primary(16)}, R"({"id":"8F","sub":"AB","len":16,"error":"length"})"},
        {"primary timing one byte long", {0x8F, Primary(18)}, R"({"id":"8F","sub":"AB","len":18,"error":"length"})"},
        {"supplemental timing", {0x8F, Supplemental()},
         R"({"id":"8F","sub":"AC","len":68,)" + ac + R"("pps_offset_ns":7.5,)" + kAcTail +
             R"("temperature_c":25,"lat_deg":28.647889756541097,"lon_deg":-57.295779513082195,"alt_m":157.5,)"
             R"("pps_quant_err_ns":1.5,"unit_kind":1})"},
        {"supplemental timing with NaN and infinity",
         {0x8F, Supplemental(std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<double>::infinity())},
         R"({"id":"8F","sub":"AC","len":68,)" + ac + R"("pps_offset_ns":null,)" + kAcTail +
             R"("temperature_c":null,"lat_deg":null,"lon_deg":-57.295779513082195,"alt_m":157.5,)"
             R"("pps_quant_err_ns":1.5,"unit_kind":1})"},
        {"supplemental timing one byte short", {0x8F, Supplemental(7.5f, 25.0f, 0.5, 67)},
         R"({"id":"8F","sub":"AC","len":67,"error":"length"})"},
        {"0xAB sub-code under another id is no timing report", {0x8E, Primary()},
         R"({"id":"8E","sub":"AB","len":17})"},
        {"signal levels", {0x47, Levels(2, 2)},
         R"({"id":"47","sub":null,"len":11,"sats":[{"prn":1,"level":30},{"prn":2,"level":31}]})"},
        {"signal levels count above 12", {0x47, Levels(15, 15)},
         R"({"id":"47","sub":null,"len":76,"sats":[{"prn":1,"level":30},{"prn":2,"level":31},{"prn":3,"level":32},)"
         R"({"prn":4,"level":33},{"prn":5,"level":34},{"prn":6,"level":35},{"prn":7,"level":36},{"prn":8,"level":37},)"
         R"({"prn":9,"level":38},{"prn":10,"level":39},{"prn":11,"level":40},{"prn":12,"level":41}]})"},
        {"signal levels claiming more than they hold", {0x47, Levels(3, 1)},
         R"({"id":"47","sub":null,"len":6,"sats":[{"prn":1,"level":30}],"error":"short"})"},
        {"signal levels without payload", {0x47, {}}, R"({"id":"47","sub":null,"len":0,"sats":[],"error":"short"})"},
        {"signal levels with no satellites", {0x47, {0}}, R"({"id":"47","sub":null,"len":1,"sats":[]})"},
        {"health of one byte", {0x46, {0x08}}, R"({"id":"46","sub":null,"len":1,"status":8,"flags":0})"},
        {"health of two bytes", {0x46, {0x08, 0x02}}, R"({"id":"46","sub":null,"len":2,"status":8,"flags":2})"},
        {"satellite selection", {0x6D, Selection({5, -12, 20})},
         R"({"id":"6D","sub":null,"len":20,"pdop":1.5,"hdop":0.9,"vdop":1.2,"tdop":0.75,"sats":[5,-12,20]})"},
        {"satellite selection without satellites", {0x6D, Selection({})},
         R"({"id":"6D","sub":null,"len":17,"pdop":1.5,"hdop":0.9,"vdop":1.2,"tdop":0.75,"sats":[]})"},
        {"satellite selection keeps 12", {0x6D, Selection({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})},
         R"({"id":"6D","sub":null,"len":31,"pdop":1.5,"hdop":0.9,"vdop":1.2,"tdop":0.75,)"
         R"("sats":[1,2,3,4,5,6,7,8,9,10,11,12]})"},
        {"satellite selection cut inside the DOPs", {0x6D, Selection({}, 9)},
         R"({"id":"6D","sub":null,"len":9,"pdop":1.5,"hdop":0.9,"vdop":0,"tdop":0,"sats":[],"error":"short"})"},
        {"0x8F without payload", {0x8F, {}}, R"({"id":"8F","sub":null,"len":0})"},
        {"0x8F with an unrouted sub-code", {0x8F, {0xAA, 1, 2}}, R"({"id":"8F","sub":"AA","len":3})"},
        {"plain id", {0x42, Bytes(16, 0)}, R"({"id":"42","sub":null,"len":16})"},
        {"id zero of a stream begun mid-packet", {0x00, {0xFF, 0x41}}, R"({"id":"00","sub":null,"len":2})"},
        {"RF register report", {0x5F, {0x01, 0x19, 0x00, 0x02, 0x0B, 0x4F, 0xF8, 0x7E}},
         R"({"id":"5F","sub":null,"len":8,"address":2,"value":189790334})"},
        {"RF register report one byte short", {0x5F, {0x01, 0x19, 0x00, 0x02, 0x0B, 0x4F, 0xF8}},
         R"({"id":"5F","sub":null,"len":7,"error":"short"})"},
        {"RF register code under class 2 is no RF report", {0x5F, {0x02, 0x19, 0x00, 0x02, 0, 0, 0, 0}},
         R"({"id":"5F","sub":null,"len":8})"},
        {"spectrum block", {0x5F, [] {
             Bytes b(131, 0xA5);
             b[0] = 0x01, b[1] = 0x1D, b[2] = 1;
             return b;
         }()},
         R"({"id":"5F","sub":null,"len":131,"block":1})"},
        {"spectrum block one sample byte short", {0x5F, [] {
             Bytes b(130, 0x00);
             b[0] = 0x01, b[1] = 0x1D;
             return b;
         }()},
         R"({"id":"5F","sub":null,"len":130,"error":"short"})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decode(DecodeFormat::Json, {c.packet}), c.line + "\n") << c.what;

    // One writer over all of them, forwards, backwards and forwards again
    // (each route's member texts made, kept and made anew as the values,
    // lengths and errors change) writes the same lines.
    std::vector<Pkt> stream;
    std::string lines;
    const size_t n = std::size(cases);
    for (size_t i = 0; i < 3 * n; ++i) {
        const auto& c = cases[i / n == 1 ? n - 1 - i % n : i % n];
        stream.push_back(c.packet);
        lines += c.line + "\n";
    }
    EXPECT_EQ(Decode(DecodeFormat::Json, stream), lines);
}

// Every single-precision field reads back bit for bit from its text.
TEST(DecodeWriter, FloatsRoundTrip)
{
    const float values[] = {0.1f, 1.0f / 3.0f, 16777217.0f, 3.4028235e38f, 1.17549435e-38f, 1e-45f,
                            -0.0f, 7.9026213f, 0.018693700f, 123456.789f};
    for (float v : values) {
        const std::string line = Decode(DecodeFormat::Json, {{0x8F, Supplemental(v)}});
        const auto at = line.find("\"pps_offset_ns\":");
        ASSERT_NE(at, std::string::npos);
        const char* text = line.c_str() + at + std::strlen("\"pps_offset_ns\":");
        const float back = std::strtof(text, nullptr);
        uint32_t a, b;
        std::memcpy(&a, &v, 4);
        std::memcpy(&b, &back, 4);
        EXPECT_EQ(a, b) << v << " printed as " << std::string(text, std::strcspn(text, ","));
    }
}

TEST(DecodeWriter, SummaryCountsSortedByIdAndSubCode)
{
    const std::vector<Pkt> packets = {
        {0x8F, Supplemental()}, {0x8F, Primary()}, {0x47, {0}}, {0x8F, Primary(16)}, {0x8F, {}},
        {0x8E, {0xA5}}, {0x00, {1}}, {0x6D, {}}, {0x47, {0}}, {0x8F, {0x15}},
    };
    EXPECT_EQ(Decode(DecodeFormat::Summary, packets),
              "00 1\n47 2\n6D 1\n8E-A5 1\n8F 1\n8F-15 1\n8F-AB 2\n8F-AC 1\ntotal 10\n");
    EXPECT_EQ(Decode(DecodeFormat::Summary, {}), "total 0\n");
}

// --csv writes the data log's table with its default columns: the time of
// the latest valid 8F-AB, the fields of the 8F-AC, the satellites used of
// the latest 6D and the levels of the latest 47.
TEST(DecodeWriter, CsvIsTheDataLogTable)
{
    std::string svs;
    for (int prn = 1; prn <= 32; ++prn)
        svs += ",SV" + std::to_string(prn);
    const std::string head = "GPS Week,TOW (s),UTC,Receiver Mode,Disc Mode,Disc Activity,GPS Status,Survey (%),"
                             "Holdover (s),Critical Alarms,Minor Alarms,";
    const std::string tail = ",DAC Voltage (V),Temperature (deg C),Latitude (deg),Longitude (deg),Altitude (m),"
                             "SVs Used" + svs + "\r\n";
    const std::string timingHeader = head + "Bias (ns),Bias Rate (ppb)" + tail;
    const std::string freqHeader = head + "PPS Offset (ns),Freq Offset (ppb)" + tail;
    ASSERT_EQ(DataLogHeader(DataLogColumns{}), timingHeader);

    // Modes in the logging window's order: receiver mode, disciplining mode,
    // activity, GPS status, survey, holdover.
    const std::string modes = "7,2,9,16,100,3600,0x0010,0x00C0,";
    const std::string rest = ",-0.250000,0.100000,25.000,28.647889757,-57.295779513,157.500,";
    const std::string none(32, ',');
    Bytes laterTime = Primary();
    PutU32(520352, &laterTime[1]);
    laterTime[10] = 16;

    struct Case {
        const char* what;
        std::vector<Pkt> packets;
        std::string expected;
    };
    const Case cases[] = {
        {"no input: the header alone", {}, timingHeader},
        {"timing receiver: bias captions", {{0x8F, [] { Bytes b = Supplemental(); b[64] = 0; return b; }()}},
         timingHeader + ",,," + modes + "7.500" + rest + "0" + none + "\r\n"},
        {"reports build up the state; bad reports change nothing",
         {{0x8F, Supplemental()},                       // no time yet: empty time cells
          {0x8F, Primary()},
          {0x6D, Selection({2, -3})},
          {0x47, Levels(3, 3)},                         // SV2 used, SV3 rejected
          {0x8F, Supplemental()},
          {0x8F, Supplemental(7.5f, 25.0f, 0.5, 67)},   // wrong length: no row
          {0x8F, laterTime},
          {0x8F, Primary(16)},                          // wrong length: the time stays
          {0x8F, Supplemental(std::nanf(""))}},         // NaN: an empty cell
         freqHeader + ",,," + modes + "7.500" + rest + "0" + none + "\r\n" +
             "1849,520351,2015-06-20 00:32:15," + modes + "7.500" + rest + "1,30.0,31.0,32.0" + none.substr(3) +
             "\r\n" + "1849,520352,2015-06-20 00:32:16," + modes + rest + "1,30.0,31.0,32.0" + none.substr(3) +
             "\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(DecodeFormat::Csv, c.packets), c.expected) << c.what;

    // One writer reset between inputs writes each as a new writer would,
    // its own header included (the cases change the bias captions and back).
    std::string out;
    auto w = std::make_unique<DecodeWriter>(DecodeFormat::Csv, [&](const char* t, size_t n) {
        out.append(t, n);
        return true;
    });
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases) {
            out.clear();
            w->reset();
            for (const Pkt& p : c.packets)
                w->packet(p.id, p.payload.data(), int(p.payload.size()));
            w->finish();
            EXPECT_EQ(out, c.expected) << "after reset: " << c.what;
        }
}

// Output beyond one buffer reaches the sink whole and in order; a sink that
// refuses stops the writer.
TEST(DecodeWriter, LargeOutputAndRefusingSink)
{
    const Bytes ac = Supplemental();
    std::vector<Pkt> many(5000, Pkt{0x8F, ac});
    const std::string one = Decode(DecodeFormat::Json, {many[0]});
    const std::string all = Decode(DecodeFormat::Json, many);
    ASSERT_EQ(all.size(), one.size() * many.size());
    for (size_t at = 0; at < all.size(); at += one.size())
        ASSERT_EQ(all.compare(at, one.size(), one), 0) << "line at " << at;

    int calls = 0;
    auto w = std::make_unique<DecodeWriter>(DecodeFormat::Json, [&](const char*, size_t) {
        ++calls;
        return false;
    });
    for (const Pkt& p : many)
        w->packet(p.id, p.payload.data(), int(p.payload.size()));
    w->finish();
    EXPECT_TRUE(w->failed());
    EXPECT_EQ(calls, 1);
}
