// Texts of the raw packet window and the cells of the data log.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "logging/DataLogFormat.h"
#include "zelk/reports/DiagPackets.h"
#include "logging/PlotHistory.h"
#include "logging/RawPacketText.h"

namespace {
// Builds the expected dump of the bytes that Counting makes: two upper-case digits and a space for
// each byte, the last one included. Both wrap at 256, so Hex(254, 3) gives "FE FF 00 " and a long
// dump can be put together from parts, as Hex(0, 30) and Hex(30, 1).
std::string Hex(int from, int count)
{
    std::string s;
    static const char* h = "0123456789ABCDEF";
    for (int i = 0; i < count; ++i) {
        const int b = (from + i) & 0xFF;
        s += h[b >> 4];
        s += h[b & 15];
        s += ' ';
    }
    return s;
}

std::vector<uint8_t> Counting(int n)
{
    std::vector<uint8_t> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), uint8_t(0));
    return v;
}
} // namespace

TEST(RawPacketText, HeadersAndDumps)
{
    // An empty dump in a case does not mean that no text is expected; it sends the loop below to
    // check the shape of the dump instead. The request with an empty payload still expects "\r\n".
    struct Case {
        const char* what;
        int direction, port, id;
        std::vector<uint8_t> payload;
        std::string header, dump;
    };
    std::vector<uint8_t> ac = Counting(68);
    // The first payload byte of an 0x8F packet appears in the header as its sub-code. It also
    // stays in the length and in the dump, so the first line is AC and then Hex(1, 29), 30 bytes
    // together.
    ac[0] = 0xAC;
    const Case cases[] = {
        {"received 8F-AC: two lines of 30 and one of 8", 1, 1, 0x8F, ac,
         "\r\nReceive COM 1 Packet ID: 8F-AC  Data Length: 68",
         "\r\nAC " + Hex(1, 29) + "\r\n" + Hex(30, 30) + "\r\n" + Hex(60, 8) + "\r\n"},
        {"sent short request", 0, 12, 0x24, {}, "\r\nTransmit COM 12 Packet ID: 24  Data Length: 0", "\r\n"},
        {"sent 8E with sub-code", 0, 3, 0x8E, {0xA5, 0x00, 0x10},
         "\r\nTransmit COM 3 Packet ID: 8E-A5  Data Length: 3", "\r\nA5 00 10 \r\n"},
        {"exactly 30 bytes: one full line, no empty one", 1, 1, 0x47, Counting(30),
         "\r\nReceive COM 1 Packet ID: 47  Data Length: 30", "\r\n" + Hex(0, 30) + "\r\n"},
        {"31 bytes: a line of 30 and a line of 1", 1, 1, 0x47, Counting(31),
         "\r\nReceive COM 1 Packet ID: 47  Data Length: 31", "\r\n" + Hex(0, 30) + "\r\n" + Hex(30, 1) + "\r\n"},
        {"empty 0x8F has no sub-code to show", 1, 1, 0x8F, {},
         "\r\nReceive COM 1 Packet ID: 8F  Data Length: 0", "\r\n"},
        {"full-size payload", 1, 1, 0x5F, Counting(1023), "\r\nReceive COM 1 Packet ID: 5F  Data Length: 1023", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string header;
        // An empty vector's data() must not be read, so the length has to be tested before the
        // sub-code is looked up. The empty 0x8F case expects plain 8F.
        AppendRawPacketHeader(header, c.direction, c.port, "", c.id, int(c.payload.size()), c.payload.data());
        EXPECT_EQ(header, c.header);
        std::string dump;
        AppendRawPacketDump(dump, int(c.payload.size()), c.payload.data());
        if (!c.dump.empty()) {
            EXPECT_EQ(dump, c.dump);
        } else {
            // 34 full lines and one of 3, every byte shown.
            size_t breaks = 0;
            // 1023 bytes are 34 lines of 30 and one of 3, which gives 35 line ends, plus the break
            // that opens the dump: 36. Going on from p + 2 steps over the pair just found, so it
            // is counted once. The size is then 3069 characters of bytes and 72 of breaks.
            for (size_t p = dump.find("\r\n"); p != std::string::npos; p = dump.find("\r\n", p + 2))
                ++breaks;
            EXPECT_EQ(breaks, 35u + 1u);
            EXPECT_EQ(dump.size(), 1023u * 3 + breaks * 2);
        }
    }
}

// A port with a COM number is named by it; one without by its device.
TEST(RawPacketText, HeaderNamesThePort)
{
    // Port 1 keeps COM 1 although a device is given, and port 0 without a device falls back to COM
    // 0. The payload is null with length 0, which the header has to accept.
    struct Case {
        int port;
        std::string device, header;
    };
    const Case cases[] = {
        {1, "/dev/ttyS0", "\r\nReceive COM 1 Packet ID: 47  Data Length: 0"},
        {0, "/dev/ttyUSB0", "\r\nReceive /dev/ttyUSB0 Packet ID: 47  Data Length: 0"},
        {0, "tcp://lab:4001", "\r\nReceive tcp://lab:4001 Packet ID: 47  Data Length: 0"},
        {0, "", "\r\nReceive COM 0 Packet ID: 47  Data Length: 0"},
    };
    for (const Case& c : cases) {
        std::string header;
        AppendRawPacketHeader(header, 1, c.port, c.device, 0x47, 0, nullptr);
        EXPECT_EQ(header, c.header) << c.device;
    }
}

TEST(RawPacketText, RawReadsRunOnAndLongReadsWrap)
{
    // The columns count bytes on the current line, not characters, and a line holds 682 of them.
    // The break comes late, before the first byte that no longer fits: a read that ends at 682
    // leaves the column there, and the next byte writes "\r\n00 " and sets it to 1. Of the 1000
    // bytes, 682 fill the first line and 318 remain, which is the end column.
    struct Case {
        const char* what;
        int startColumn;
        int count;
        std::string text;
        int endColumn;
    };
    const Case cases[] = {
        {"a read continues the line of the previous one", 5, 3, "00 01 02 ", 8},
        {"a read that fills the line exactly", 0, 682, Hex(0, 682), 682},
        {"the next read after a full line starts a new one", 682, 1, "\r\n00 ", 1},
        {"a read of 1000 bytes is shown whole on two lines", 0, 1000, Hex(0, 682) + "\r\n" + Hex(682, 318), 318},
        {"an empty read adds nothing", 7, 0, "", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bytes = Counting(c.count);
        std::string out;
        int column = c.startColumn;
        AppendRawBlockText(out, bytes.data(), uint32_t(bytes.size()), column);
        EXPECT_EQ(out, c.text);
        EXPECT_EQ(column, c.endColumn);
    }
}

TEST(DataLogFormat, CsvCellsAndHeaders)
{
    // A comma, a quote or an inner line break puts the cell in quotes, with its own quotes
    // doubled. A line end at the end of the text is dropped without causing quotes.
    const std::pair<std::string, std::string> cells[] = {
        {"1.0E-9", "1.0E-9"},
        {"+1.234E-08\r\n", "+1.234E-08"},          // instrument line end dropped
        {"12,5", "\"12,5\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"", ""},
    };
    for (const auto& [in, out] : cells)
        EXPECT_EQ(CsvCell(in), out) << in;

    // Switches the columns off one by one, so the expected headers do not depend on what a new
    // DataLogColumns has on. The three time headings remain, as no column controls them.
    DataLogColumns only;
    for (int i = 0; i < kDataColumnCount; ++i)
        only.set(DataColumn(i), false);
    EXPECT_EQ(DataLogHeader(only), "GPS Week,TOW (s),UTC\r\n");
    only.set(DataColumn::Bias, true);
    only.set(DataColumn::BiasRate, true);
    EXPECT_EQ(DataLogHeader(only), "GPS Week,TOW (s),UTC,Bias (ns),Bias Rate (ppb)\r\n");
    // The flag adds no column; it changes the headings of the two that are on.
    only.frequencyReference = true;
    EXPECT_EQ(DataLogHeader(only), "GPS Week,TOW (s),UTC,PPS Offset (ns),Freq Offset (ppb)\r\n");

    // Every row has as many cells as its header, whatever the selection.
    ReceiverState state;
    state.primaryCount = 1;
    state.primary.week = 2000;
    // Steps of 37 take a sample of the selections instead of all of them. As 37 is binary 100101,
    // the masks 0, 37, 74 and so on mix low and high columns, and the first is the empty
    // selection.
    for (int mask = 0; mask < (1 << kDataColumnCount); mask += 37) {
        DataLogColumns c;
        for (int i = 0; i < kDataColumnCount; ++i)
            c.set(DataColumn(i), (mask >> i) & 1);
        std::string row;
        const std::string counter = "5.5E-9";
        AppendDataLogRow(row, c, state, &counter);
        ASSERT_GE(row.size(), 2u);
        EXPECT_EQ(row.substr(row.size() - 2), "\r\n");
        // Commas stand for cells as long as no cell contains one, which holds for the counter text
        // used here.
        const auto commas = [](const std::string& s) { return std::count(s.begin(), s.end(), ','); };
        EXPECT_EQ(commas(row), commas(DataLogHeader(c))) << mask;
    }
}

namespace {
// The cells of one row after the three time cells, "\r\n" dropped.
std::vector<std::string> Cells(const std::string& row)
{
    // The result still starts with the time cells, so the callers look from index 3. Quotes are
    // not understood: a quoted cell with a comma in it would be split, so this suits rows of
    // numbers and times.
    std::vector<std::string> cells;
    std::string cell;
    for (char ch : row.substr(0, row.size() - 2)) {
        if (ch == ',') {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell.push_back(ch);
        }
    }
    // The last cell has no comma after it and is added here, even when it is empty: ",," gives
    // three empty cells.
    cells.push_back(cell);
    return cells;
}

DataLogColumns Only(std::initializer_list<DataColumn> on)
{
    DataLogColumns c;
    for (int i = 0; i < kDataColumnCount; ++i)
        c.set(DataColumn(i), false);
    for (DataColumn d : on)
        c.set(d, true);
    return c;
}

std::string Printf(int precision, double v)
{
    // Room for the widest double: at 9 decimals that is a sign, 309 digits, the point and 9 more,
    // 320 characters. snprintf follows LC_NUMERIC, so the result is a valid reference while the C
    // locale is in force.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", precision, v);
    return buf;
}
} // namespace

TEST(DataLogFormat, CellsAreWhatPrintfWritesInTheCLocale)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The ties are exact binary fractions. 0.0009765625 is 2^-10 and lies midway between two texts
    // of nine decimals, so it goes to the even ...562; three times that value goes up to ...688,
    // because 7 is odd. Adding a half and cutting would give ...563 for the first.
    struct Case {
        const char* what;
        double latitude, longitude, altitude;
        std::vector<std::string> cells;
    };
    const Case cases[] = {
        {"plain values", -37.785246622, 145.125354516, 157.549, {"-37.785246622", "145.125354516", "157.549"}},
        {"an exact tie rounds to even as printf does", 0.0009765625, 0.0029296875, 0.0625,
         {"0.000976562", "0.002929688", "0.062"}},
        {"negative values that round to zero keep their sign", -0.0, -4e-10, -0.0004,
         {"-0.000000000", "-0.000000000", "-0.000"}},
        {"NaN and infinity leave the cell empty", nan, inf, -inf, {"", "", ""}},
        {"the widest double is written whole", 0, 0, -1e308, {"0.000000000", "0.000000000", Printf(3, -1e308)}},
    };
    ReceiverState state;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state.supplemental.latitude = c.latitude;
        state.supplemental.longitude = c.longitude;
        state.supplemental.altitude = c.altitude;
        std::string row;
        AppendDataLogRow(row, Only({DataColumn::Position}), state);
        const auto cells = Cells(row);
        ASSERT_EQ(cells.size(), 6u);
        EXPECT_EQ(std::vector<std::string>(cells.begin() + 3, cells.end()), c.cells);
    }
    EXPECT_EQ(Printf(3, -1e308).size(), 314u);

    // Integers, alarm words and the time cells; a time of week below the
    // UTC offset belongs to the previous day of the previous week.
    state = ReceiverState();
    // Week 2000 begins at 2018-05-06 00:00:00 in GPS time, and taking off the 18 s of UTC offset
    // gives 23:59:42 on 5 May. Among the other values, 4294967295 must not come out as -1, and the
    // alarm word 1 must be padded to 0x0001.
    state.primaryCount = 1;
    state.primary.week = 2000;
    state.primary.timeOfWeek = 0;
    state.primary.utcOffset = 18;
    state.supplemental.receiverMode = 255;
    state.supplemental.holdover = 4294967295u;
    state.supplemental.criticalAlarms = 0xABCD;
    state.supplemental.minorAlarms = 0x0001;
    state.levels.usedCount = -1;
    std::string row;
    AppendDataLogRow(row, Only({DataColumn::Modes, DataColumn::Alarms}), state);
    EXPECT_EQ(row, "2000,0,2018-05-05 23:59:42,255,0,0,0,0,4294967295,0xABCD,0x0001\r\n");

    // No UTC time in the report: week and time of week stay, the UTC cell is
    // empty (the plots take no time from such a report either).
    struct Flagged {
        const char* what;
        uint16_t week;
        uint8_t flags;
        const char* row;
    };
    const Flagged flagged[] = {
        {"time not set", 2000, 0x04, "2000,0,\r\n"},
        {"no UTC information", 2000, 0x08, "2000,0,\r\n"},
        {"both", 2000, 0x0C, "2000,0,\r\n"},
        {"no week yet", 0, 0x00, "0,0,\r\n"},
        {"UTC, user set", 2000, 0x11, "2000,0,2018-05-05 23:59:42\r\n"},
    };
    for (const Flagged& f : flagged) {
        state.primary.week = f.week;
        state.primary.timingFlags = f.flags;
        row.clear();
        AppendDataLogRow(row, Only({}), state);
        EXPECT_EQ(row, f.row) << f.what;
        int64_t ms = 0;
        // The length of the expected row tells whether it has a UTC time: "2000,0,\r\n" is 9
        // characters, the row with a time 28. PrimaryTimingUtcMs and the cell must agree on that.
        EXPECT_EQ(PrimaryTimingUtcMs(state.primary, ms), std::string(f.row).size() > 10) << f.what;
    }
    state.primary.timingFlags = 0;

    // Every numeric column against printf over values of every size.
    std::mt19937_64 rng(7);
    const DataLogColumns all = Only({DataColumn::Bias, DataColumn::BiasRate, DataColumn::DacVoltage,
                                     DataColumn::Temperature, DataColumn::Position, DataColumn::QuantError,
                                     DataColumn::Velocity});
    for (int i = 0; i < 30000; ++i) {
        auto pick = [&] {
            const uint64_t bits = rng();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            // Any bit pattern; short binary fractions of about 0.1 to 4096,
            // where ties are common; magnitudes from 2^-80 to 2^53, across
            // the point where a value times 10^9 no longer fits 64 bits.
            switch (rng() % 3) {
            case 0: return d;
            // bits >> 11 leaves 53 bits, and taking off 2^52 centres them on zero. Such an integer
            // fits a double exactly and ldexp changes only its exponent, so a tie stays a tie.
            // Exponents from -40 to -55 put the largest magnitudes between 4096 and 0.125.
            case 1: return std::ldexp(double(int64_t(bits >> 11) - (int64_t(1) << 52)), -int(40 + (bits & 15)));
            default: return std::ldexp(double(int64_t(bits >> 11) - (int64_t(1) << 52)), -int(bits % 81));
            }
        };
        SupplementalTiming& s = state.supplemental;
        s.ppsOffset = float(pick());
        s.clockOffset = float(pick());
        s.dacVoltage = float(pick());
        s.temperature = float(pick());
        s.latitude = pick();
        s.longitude = pick();
        s.altitude = pick();
        s.ppsQuantError = float(pick());
        state.velocityFix.east = float(pick());
        state.velocityFix.north = float(pick());
        state.velocityFix.up = float(pick());
        // Pairs the decimals of each column with the value as stored. Most fields were rounded to
        // float when they were set, so Printf must get the stored field and not the number that
        // pick returned; widening it to double is exact.
        const std::pair<int, double> expected[] = {
            {3, s.ppsOffset}, {6, s.clockOffset}, {6, s.dacVoltage}, {3, s.temperature},
            {9, s.latitude}, {9, s.longitude}, {3, s.altitude}, {2, s.ppsQuantError},
            {3, state.velocityFix.east}, {3, state.velocityFix.north}, {3, state.velocityFix.up}};
        row.clear();
        AppendDataLogRow(row, all, state);
        const auto cells = Cells(row);
        ASSERT_EQ(cells.size(), 3u + std::size(expected));
        for (size_t k = 0; k < std::size(expected); ++k) {
            const auto [precision, v] = expected[k];
            ASSERT_EQ(cells[3 + k], std::isfinite(v) ? Printf(precision, v) : "") << "column " << k;
        }
    }
}

// A row written into a caller's buffer is the appended row, or null when
// the room is short; nothing is written past the room.
TEST(DataLogFormat, RowsWrittenInPlaceAreTheAppendedRows)
{
    ReceiverState state;
    state.primaryCount = 1;
    state.primary.week = 2000;
    state.primary.timeOfWeek = 345600;
    state.supplemental.ppsOffset = 7.9026213f;
    state.supplemental.latitude = -37.785246622;
    state.levels.usedCount = 3;
    state.levels.levelByPrn[5] = 45.5f;
    state.levels.levelByPrn[32] = 3.4e38f;   // a 39-digit cell
    DataLogColumns all;
    for (int i = 0; i < kDataColumnCount; ++i)
        all.set(DataColumn(i), true);
    all.holdoverCycle = true;
    const PpsDiagRecord diag{};
    const double volts = -1e308;   // a 314-character cell
    const CycleCells cycle{7, "Holdover"};
    const DataLogExtras extras{&diag, &volts, &cycle};
    const std::string counter(3000, 'x');   // longer than a row's own buffer
    struct Case {
        const char* what;
        DataLogColumns columns;
        const std::string* counter;
        const DataLogExtras* extras;
    };
    const Case cases[] = {
        {"the default columns", DataLogColumns{}, nullptr, nullptr},
        {"every column, wide cells and a long counter text", all, &counter, &extras},
        {"the time cells alone", Only({}), nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string row;
        AppendDataLogRow(row, c.columns, state, c.counter, c.extras);
        bool fitted = false;
        // Tries each room up to 64 and then every seventh, to about 1024 beyond the row. Null is
        // accepted even where the row itself would fit, so the writer may ask for spare room. What
        // fails is a text that differs from the appended row, or a null after a smaller room was
        // enough.
        for (size_t room = 0; room <= row.size() + 1024; room += room < 64 ? 1 : 7) {
            std::vector<char> buffer(room);   // exactly the room: a write past it is a fault
            const char* end = WriteDataLogRow(buffer.data(), room, c.columns, state, c.counter, c.extras);
            if (end) {
                EXPECT_EQ(std::string(static_cast<const char*>(buffer.data()), end), row) << room;
                fitted = true;
            } else {
                EXPECT_FALSE(fitted) << "a room of " << room << " is short after a smaller one was not";
            }
        }
        // Without this check, a writer that returned null for every room would pass.
        EXPECT_TRUE(fitted);
    }
}

// The desktop's locale reaches the C library (the GUI applies it at start);
// with a decimal comma the tables must still have their '.' and their commas
// between cells only.
TEST(DataLogFormat, TablesIgnoreTheDesktopsDecimalComma)
{
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    const char* comma = nullptr;
    // Systems spell locale names differently. For a name that is not installed setlocale returns
    // null and changes nothing, so the skip below has no setting to put back.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8", "de_DE"}) {
        if (std::setlocale(LC_NUMERIC, name)) {
            comma = name;
            break;
        }
    }
    if (!comma)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5") << comma;

    ReceiverState state;
    state.supplemental.ppsOffset = 1.5f;
    state.supplemental.temperature = -40.25f;
    std::string row;
    AppendDataLogRow(row, Only({DataColumn::Bias, DataColumn::Temperature}), state);

    PlotHistory h(2);
    // The time is 4 hours after 2026-12-30 00:00:00 UTC, and the export range ends 100 s later, so
    // the sample lies inside it.
    h.push({1798603200000, 1.5f, 0.25f, 2.5f, -40.25f});
    std::ostringstream csv;
    h.exportCsv(csv, 0, 1798603300000);
    // LC_NUMERIC belongs to the whole process and would reach the tests that follow. Both tables
    // are finished by now, so the checks can run after it is put back.
    std::setlocale(LC_NUMERIC, before.c_str());

    EXPECT_EQ(row, ",,,1.500,-40.250\r\n");
    EXPECT_NE(csv.str().find("2026-12-30 04:00:00.000,1.5,0.25,2.5,-40.25\r\n"), std::string::npos) << csv.str();
}
