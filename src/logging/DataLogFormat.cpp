#include "logging/DataLogFormat.h"

#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>

#include "zelk/reports/TimingPackets.h"
#include "logging/ReceiverTime.h"
#include "zelk/reports/DiagPackets.h"
#include "logging/NumberText.h"
#include "platform/Text.h"

namespace {
constexpr int kMaxPrn = 32;

// The cells are formatted as printf writes them in the C locale ("%u",
// "%0.3f") without parsing a format per cell and whatever LC_NUMERIC the
// desktop set: a row of the table always has '.' for its decimal point.

// A row made in a fixed buffer and appended to the caller's string in
// large pieces: a row has some sixty cells, each a few bytes. Or a row
// written straight into a caller's buffer, which it must fit: once it
// would not, the rest goes nowhere and overflowed() says so.
class RowText {
public:
    explicit RowText(std::string& out) : m_out(&out), m_buffer(m_own), m_room(kRoom) {}
    RowText(char* at, size_t room) : m_buffer(at), m_room(room) {}
    RowText(const RowText&) = delete;
    RowText& operator=(const RowText&) = delete;
    ~RowText() { flush(); }

    // Where `n` more bytes (at most kRoom) go; advance() past what was written.
    char* room(size_t n)
    {
        if (m_used + n > m_room) [[unlikely]]
            spill();
        return m_buffer + m_used;
    }
    void advance(const char* end) { m_used = size_t(end - m_buffer); }
    void push_back(char c)
    {
        *room(1) = c;
        ++m_used;
    }
    void append(const char* s, size_t n)
    {
        if (n > kRoom) {
            if (m_out) {
                flush();
                m_out->append(s, n);
            } else if (m_used + n <= m_room) {
                std::memcpy(m_buffer + m_used, s, n);
                m_used += n;
            } else {
                spill();
            }
            return;
        }
        std::memcpy(room(n), s, n);
        m_used += n;
    }
    void append(size_t n, char c)
    {
        for (; n > 0; --n)
            push_back(c);
    }
    RowText& operator+=(const char* s)
    {
        append(s, std::strlen(s));
        return *this;
    }
    RowText& operator+=(const std::string& s)
    {
        append(s.data(), s.size());
        return *this;
    }
    // `n` bytes of `s`, copied in pieces of 32 bytes: `s` is readable up to
    // n rounded up to 32, and the room has as much.
    void appendPieces(const char* s, size_t n)
    {
        char* to = room(n + 32);
        for (size_t done = 0; done < n; done += 32)
            std::memcpy(to + done, s + done, 32);
        m_used += n;
    }
    void flush()
    {
        if (m_out)
            m_out->append(m_buffer, m_used);
        m_used = 0;
    }
    // The end of a row written into the caller's buffer.
    char* end() const { return m_buffer + m_used; }
    bool overflowed() const { return m_overflowed; }

    static constexpr size_t kRoom = 2048;

private:
    void spill()
    {
        if (!m_out && !m_overflowed) {
            // The caller's buffer is full: the rest of the row is made in
            // the own buffer and dropped.
            m_overflowed = true;
            m_buffer = m_own;
            m_room = kRoom;
        }
        flush();
    }

    std::string* m_out = nullptr;
    char* m_buffer;
    size_t m_room;
    size_t m_used = 0;
    bool m_overflowed = false;
    char m_own[kRoom];
};

void Unsigned(RowText& out, uint64_t v) { out.advance(UnsignedText(out.room(24), v)); }

void Signed(RowText& out, int64_t v) { out.advance(SignedText(out.room(24), v)); }

// "%0<width>u" of a value of at most `width` digits, and more.
void Padded(RowText& out, uint64_t v, int width)
{
    if (width == 2 && v < 100) {
        out.append(kDigitPairs + 2 * v, 2);
        return;
    }
    char* p = out.room(32);
    char digits[24];
    const int n = int(UnsignedText(digits, v) - digits);
    for (int i = n; i < width; ++i)
        *p++ = '0';
    std::memcpy(p, digits, sizeof digits);   // a fixed size: within the room
    out.advance(p + n);
}

// "0x%04X" of a 16-bit word.
void Hex16(RowText& out, uint16_t v)
{
    static const char kHex[] = "0123456789ABCDEF";
    const char cell[] = {'0', 'x', kHex[(v >> 12) & 15], kHex[(v >> 8) & 15], kHex[(v >> 4) & 15], kHex[v & 15]};
    out.append(cell, sizeof cell);
}

// "%0.<precision>f" of a double below 2^52 in magnitude, by exact integer
// arithmetic: v = m * 2^-s, so v * 10^p = m * 10^p / 2^s with the remainder
// deciding the rounding, half to even as printf rounds. m < 2^53 and
// 10^p < 2^30 keep the product within 128 bits. False when the rounded
// value does not fit 64 bits (the caller then formats the general way).
#if defined(__SIZEOF_INT128__)
bool FixedSmall(RowText& out, int precision, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int biased = int((bits >> 52) & 0x7FF);
    const uint64_t frac = bits & ((uint64_t(1) << 52) - 1);
    const uint64_t m = biased ? frac | (uint64_t(1) << 52) : frac;
    const int s = 1075 - (biased ? biased : 1);   // v = m * 2^-s
    if (s <= 0)
        return false;
    uint64_t q = 0;
    if (s < 84) {
        // Below 2^-84 the product m * 10^p (< 2^83) is under half a unit.
        using U128 = unsigned __int128;
        const U128 prod = U128(m) * kPowersOfTen[precision];
        const U128 whole = prod >> s;
        if (whole >> 64)
            return false;
        q = uint64_t(whole);
        const U128 rest = prod & ((U128(1) << s) - 1);
        const U128 half = U128(1) << (s - 1);
        if (rest > half || (rest == half && (q & 1)))
            ++q;
    }
    // At least one digit before the point: 0.001 is "1" padded to "0001".
    // Written from the right, two digits at a time, the point in its place.
    const int n = DigitCount(q);
    const int whole = n > precision ? n - precision : 1;   // digits before the point
    char* c = out.room(64);
    if (bits >> 63)
        *c++ = '-';
    char* const end = c + whole + (precision > 0 ? 1 + precision : 0);
    char* w = end;
    int fraction = precision;
    for (; fraction >= 2; fraction -= 2) {
        w -= 2;
        std::memcpy(w, kDigitPairs + 2 * (q % 100), 2);
        q /= 100;
    }
    if (fraction) {
        *--w = char('0' + q % 10);
        q /= 10;
    }
    if (precision > 0)
        *--w = '.';
    while (q >= 100) {
        w -= 2;
        std::memcpy(w, kDigitPairs + 2 * (q % 100), 2);
        q /= 100;
    }
    if (q >= 10) {
        w -= 2;
        std::memcpy(w, kDigitPairs + 2 * q, 2);
    } else if (w > c) {
        *--w = char('0' + q);
    }
    c = end;
    out.advance(c);
    return true;
}
#endif

// ",<value>" as "%0.<precision>f" gives it; NaN and infinity leave the cell
// empty so that a column stays numeric for a spreadsheet. The buffer holds
// the widest double (309 integer digits) in full.
void Formatted(RowText& out, int precision, double v)
{
#if defined(__SIZEOF_INT128__)
    if (precision >= 0 && precision <= 9 && FixedSmall(out, precision, v))
        return;
#endif
    char buf[352];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, precision);
    if (r.ec == std::errc()) {
        char* to = out.room(sizeof buf);
        std::memcpy(to, buf, size_t(r.ptr - buf));
        out.advance(to + (r.ptr - buf));
    }
}

// The text each numeric cell of a row had last, per thread: most values
// repeat from row to row (a surveyed position, a steady temperature), and
// a cell's text follows from its value's bits and precision alone.
enum CellSlot : int {
    kCellBias,
    kCellBiasRate,
    kCellDac,
    kCellTemperature,
    kCellLatitude,
    kCellLongitude,
    kCellAltitude,
    kCellQuantError,
    kCellEast,
    kCellNorth,
    kCellUp,
    kCellDiagFirst,
    kCellDiagSecond,
    kCellVoltmeter,
    kCellLevel,   // then one per satellite
    kCellCount = kCellLevel + kMaxPrn + 1
};
struct CellMemo {
    uint64_t bits = 0;
    int precision = -1;
    bool kept = false;   // the text is the value's
    uint32_t size = 0;
    char text[40];
};
thread_local CellMemo t_cells[kCellCount];

void Number(RowText& out, int precision, double v, int slot)
{
    out.push_back(',');
    if (!std::isfinite(v))
        return;
    CellMemo& memo = t_cells[slot];
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    const bool same = memo.precision == precision && memo.bits == bits;
    if (same && memo.kept) {
        std::memcpy(out.room(sizeof memo.text), memo.text, sizeof memo.text);   // a fixed size, within the room
        out.advance(out.room(0) + memo.size);
        return;
    }
    // Room for the widest cell first, so that the cell stays in one piece.
    const char* start = out.room(360);
    Formatted(out, precision, v);
    // A text is kept when its value comes a second time in a row: one that
    // changes with every row is not copied back for nothing (reading the
    // cell just written back waits for its stores).
    const size_t size = size_t(out.room(0) - start);
    if (!same) {
        memo.bits = bits;
        memo.precision = precision;
        memo.kept = false;
    } else if (size <= sizeof memo.text) {
        std::memcpy(memo.text, start, sizeof memo.text);   // a fixed size, within the room
        memo.size = uint32_t(size);
        memo.kept = true;
    }
}

// "%04u-%02u-%02u %02u:%02u:%02u" of a UTC time; the date's text is made
// again only when the day changes (per thread).
void UtcCell(RowText& out, int64_t utc)
{
    using namespace std::chrono;
    const sys_seconds tp{seconds{utc}};
    const auto day = floor<days>(tp);
    struct Date {
        int64_t day = 0;
        uint32_t size = 0;   // none yet
        char text[32];       // "YYYY-MM-DD ", a year of at most 20 digits
    };
    thread_local Date t_date;
    if (t_date.size == 0 || t_date.day != day.time_since_epoch().count()) {
        const year_month_day ymd{day};
        std::string text;
        RowText date(text);
        Padded(date, uint64_t(int(ymd.year())), 4);
        date.push_back('-');
        Padded(date, unsigned(ymd.month()), 2);
        date.push_back('-');
        Padded(date, unsigned(ymd.day()), 2);
        date.push_back(' ');
        date.flush();
        std::memcpy(t_date.text, text.data(), text.size());
        t_date.size = uint32_t(text.size());
        t_date.day = day.time_since_epoch().count();
    }
    out.appendPieces(t_date.text, t_date.size);
    // "HH:MM:SS" of the time of day, in one piece.
    const int64_t s = utc - int64_t(day.time_since_epoch().count()) * 86400;
    const int64_t hours = s / 3600, minutes = s / 60 % 60, seconds = s % 60;
    char* c = out.room(8);
    std::memcpy(c, kDigitPairs + 2 * hours, 2);
    c[2] = ':';
    std::memcpy(c + 3, kDigitPairs + 2 * minutes, 2);
    c[5] = ':';
    std::memcpy(c + 6, kDigitPairs + 2 * seconds, 2);
    out.advance(c + 8);
}

void Blank(RowText& out, int n = 1)
{
    out.append(size_t(n), ',');
}
} // namespace

std::string DataColumnCaption(DataColumn column, bool frequencyReference)
{
    switch (column) {
    case DataColumn::Modes: return "Modes";
    case DataColumn::Alarms: return "Alarms";
    case DataColumn::Bias: return frequencyReference ? "PPS Offset (ns)" : "Bias (ns)";
    case DataColumn::BiasRate: return frequencyReference ? "Freq Offset (ppb)" : "Bias Rate (ppb)";
    case DataColumn::DacVoltage: return "DAC Voltage (V)";
    case DataColumn::Temperature: return "Temperature (deg C)";
    case DataColumn::Position: return "Position";
    case DataColumn::QuantError: return "PPS Quant Error (ns)";
    case DataColumn::Velocity: return "Velocity (m/s)";
    case DataColumn::SignalLevels: return "Signal Levels";
    case DataColumn::Counter: return "Counter Reading";
    case DataColumn::PpsDiag: return "PPS Diag";
    case DataColumn::Voltmeter: return "Voltmeter (V)";
    case DataColumn::Count: break;
    }
    return {};
}

const char* DataColumnObjectName(DataColumn column)
{
    switch (column) {
    case DataColumn::Modes: return "CheckBox_Modes";
    case DataColumn::Alarms: return "CheckBox_Alarms";
    case DataColumn::Bias: return "CheckBox_Bias";
    case DataColumn::BiasRate: return "CheckBox_BiasRate";
    case DataColumn::DacVoltage: return "CheckBox_DacVoltage";
    case DataColumn::Temperature: return "CheckBox_Temperature";
    case DataColumn::Position: return "CheckBox_Position";
    case DataColumn::QuantError: return "CheckBox_QuantErr";
    case DataColumn::Velocity: return "CheckBox_Velocity";
    case DataColumn::SignalLevels: return "CheckBox_SigLevels";
    case DataColumn::Counter: return "CheckBox_Counter";
    case DataColumn::PpsDiag: return "CheckBox_PpsDiag";
    case DataColumn::Voltmeter: return "CheckBox_Voltmeter";
    case DataColumn::Count: break;
    }
    return "";
}

std::vector<std::string> DataLogHeaderCells(const DataLogColumns& c)
{
    std::vector<std::string> h = {"GPS Week", "TOW (s)", "UTC"};
    if (c.has(DataColumn::Modes))
        h.insert(h.end(), {"Receiver Mode", "Disc Mode", "Disc Activity", "GPS Status", "Survey (%)", "Holdover (s)"});
    if (c.has(DataColumn::Alarms))
        h.insert(h.end(), {"Critical Alarms", "Minor Alarms"});
    if (c.has(DataColumn::Bias))
        h.push_back(DataColumnCaption(DataColumn::Bias, c.frequencyReference));
    if (c.has(DataColumn::BiasRate))
        h.push_back(DataColumnCaption(DataColumn::BiasRate, c.frequencyReference));
    if (c.has(DataColumn::DacVoltage))
        h.push_back("DAC Voltage (V)");
    if (c.has(DataColumn::Temperature))
        h.push_back("Temperature (deg C)");
    if (c.has(DataColumn::Position))
        h.insert(h.end(), {"Latitude (deg)", "Longitude (deg)", "Altitude (m)"});
    if (c.has(DataColumn::QuantError))
        h.push_back("PPS Quant Error (ns)");
    if (c.has(DataColumn::Velocity))
        h.insert(h.end(), {"Vel East (m/s)", "Vel North (m/s)", "Vel Up (m/s)"});
    if (c.has(DataColumn::SignalLevels)) {
        h.push_back("SVs Used");
        for (int prn = 1; prn <= kMaxPrn; ++prn)
            h.push_back(Fmt("SV%d", prn));
    }
    if (c.has(DataColumn::Counter))
        h.push_back("Counter");
    if (c.has(DataColumn::PpsDiag))
        h.insert(h.end(), {"PPS Diag A", "PPS Diag B", "PPS Diag C", "PPS Diag Count", "PPS Diag 1 (ns)",
                           "PPS Diag 2 (ns)"});
    if (c.has(DataColumn::Voltmeter))
        h.push_back("Voltmeter (V)");
    if (c.holdoverCycle)
        h.insert(h.end(), {"Cycle", "Cycle Phase"});
    return h;
}

std::string DataLogHeader(const DataLogColumns& columns)
{
    std::string out;
    for (const std::string& cell : DataLogHeaderCells(columns)) {
        if (!out.empty())
            out.push_back(',');
        out += CsvCell(cell);
    }
    out += "\r\n";
    return out;
}

namespace {
// The cells of a row, in the order of the header.
void RowCells(RowText& out, const DataLogColumns& c, const ReceiverState& state, const std::string* counter,
              const DataLogExtras* extras)
{
    const PrimaryTiming& t = state.primary;
    const SupplementalTiming& s = state.supplemental;
    // The time of an 8F-AC whose second's 8F-AB was lost (a damaged line) is
    // unknown: the latest 8F-AB is an earlier second's.
    if (state.primaryCount > 0 && (state.supplementalCount == 0 || state.supplementalTimed)) {
        // "%u,%u,%04u-%02u-%02u %02u:%02u:%02u"; the UTC cell stays empty
        // while the report carries no UTC time (the same rule as the plots').
        Unsigned(out, t.week);
        out.push_back(',');
        Unsigned(out, t.timeOfWeek);
        out.push_back(',');
        int64_t utc = 0;
        if (ReceiverUtcSeconds(t, utc))
            UtcCell(out, utc);
    } else {
        out += ",,";
    }
    // The modes and alarm cells change seldom: their text is kept with the
    // values it was made for (per thread).
    {
        const uint64_t key[2] = {uint64_t(s.receiverMode) | uint64_t(s.discMode) << 8 |
                                     uint64_t(s.discActivity) << 16 | uint64_t(s.gpsStatus) << 24 |
                                     uint64_t(s.surveyProgress) << 32 | uint64_t(c.has(DataColumn::Modes)) << 40 |
                                     uint64_t(c.has(DataColumn::Alarms)) << 41,
                                 uint64_t(s.holdover) | uint64_t(s.criticalAlarms) << 32 |
                                     uint64_t(s.minorAlarms) << 48};
        thread_local uint64_t t_key[2] = {~0ull, ~0ull};
        thread_local struct {
            uint32_t size = 0;
            char text[160];   // six integers and two alarm words
        } t_cells;
        if (key[0] != t_key[0] || key[1] != t_key[1]) {
            std::string text;
            RowText cells(text);
            if (c.has(DataColumn::Modes)) {
                for (const uint64_t v : {uint64_t(s.receiverMode), uint64_t(s.discMode), uint64_t(s.discActivity),
                                         uint64_t(s.gpsStatus), uint64_t(s.surveyProgress), uint64_t(s.holdover)}) {
                    cells.push_back(',');
                    Unsigned(cells, v);
                }
            }
            if (c.has(DataColumn::Alarms)) {
                cells.push_back(',');
                Hex16(cells, s.criticalAlarms);
                cells.push_back(',');
                Hex16(cells, s.minorAlarms);
            }
            cells.flush();
            std::memcpy(t_cells.text, text.data(), text.size());
            t_cells.size = uint32_t(text.size());
            t_key[0] = key[0];
            t_key[1] = key[1];
        }
        out.appendPieces(t_cells.text, t_cells.size);
    }
    if (c.has(DataColumn::Bias))
        Number(out, 3, double(s.ppsOffset), kCellBias);
    if (c.has(DataColumn::BiasRate))
        Number(out, 6, double(s.clockOffset), kCellBiasRate);
    if (c.has(DataColumn::DacVoltage))
        Number(out, 6, double(s.dacVoltage), kCellDac);
    if (c.has(DataColumn::Temperature))
        Number(out, 3, double(s.temperature), kCellTemperature);
    if (c.has(DataColumn::Position)) {
        Number(out, 9, s.latitude, kCellLatitude);
        Number(out, 9, s.longitude, kCellLongitude);
        Number(out, 3, s.altitude, kCellAltitude);
    }
    if (c.has(DataColumn::QuantError))
        Number(out, 2, double(s.ppsQuantError), kCellQuantError);
    if (c.has(DataColumn::Velocity)) {
        const VelocityFix& v = state.velocityFix;
        Number(out, 3, double(v.east), kCellEast);
        Number(out, 3, double(v.north), kCellNorth);
        Number(out, 3, double(v.up), kCellUp);
    }
    if (c.has(DataColumn::SignalLevels)) {
        // Kept with the levels it was made for (per thread), as the modes.
        struct Levels {
            int32_t used;
            float level[kMaxPrn];
        };
        Levels now;
        now.used = state.levels.usedCount;
        std::memcpy(now.level, state.levels.levelByPrn + 1, sizeof now.level);
        // The text is kept when it fits, as most rows' do (a level is a few
        // characters); else it is made for every row.
        thread_local Levels t_levels;
        thread_local struct {
            bool kept = false;
            uint32_t size = 0;
            char text[512];
        } t_cells;
        uint32_t differs = 0;
        {
            uint32_t a[sizeof now / 4], b[sizeof now / 4];
            std::memcpy(a, &now, sizeof now);
            std::memcpy(b, &t_levels, sizeof now);
            for (size_t i = 0; i < std::size(a); ++i)
                differs |= a[i] ^ b[i];
        }
        if (!t_cells.kept || differs) {
            std::string text;
            RowText cells(text);
            cells.push_back(',');
            Signed(cells, state.levels.usedCount);
            // A satellite that is not tracked has an empty cell, not a level of 0.
            for (int prn = 1; prn <= kMaxPrn; ++prn) {
                const float level = state.levels.levelByPrn[prn];
                if (level != 0.0f)
                    Number(cells, 1, double(level), kCellLevel + prn);
                else
                    Blank(cells);
            }
            cells.flush();
            t_cells.kept = text.size() <= sizeof t_cells.text - 32;
            if (!t_cells.kept) {
                out += text;
            } else {
                std::memcpy(t_cells.text, text.data(), text.size());
                t_cells.size = uint32_t(text.size());
                t_levels = now;
            }
        }
        if (t_cells.kept)
            out.appendPieces(t_cells.text, t_cells.size);
    }
    if (c.has(DataColumn::Counter)) {
        out.push_back(',');
        if (counter && !counter->empty())
            out += CsvCell(*counter);
    }
    if (c.has(DataColumn::PpsDiag)) {
        const PpsDiagRecord* d = extras ? extras->ppsDiag : nullptr;
        if (d) {
            for (const uint64_t v : {uint64_t(d->valueA), uint64_t(d->valueB), uint64_t(d->valueC), uint64_t(d->count)}) {
                out.push_back(',');
                Unsigned(out, v);
            }
            Number(out, 2, d->first, kCellDiagFirst);
            Number(out, 2, d->second, kCellDiagSecond);
        } else {
            Blank(out, 6);
        }
    }
    if (c.has(DataColumn::Voltmeter)) {
        if (extras && extras->voltmeter)
            Number(out, 6, *extras->voltmeter, kCellVoltmeter);
        else
            Blank(out);
    }
    if (c.holdoverCycle) {
        out.push_back(',');
        if (const CycleCells* cycle = extras ? extras->cycle : nullptr) {
            Unsigned(out, cycle->cycle);
            out.push_back(',');
            out += cycle->phase;
        } else {
            out.push_back(',');
        }
    }
    out.append("\r\n", 2);
}
} // namespace

void AppendDataLogRow(std::string& text, const DataLogColumns& c, const ReceiverState& state,
                      const std::string* counter, const DataLogExtras* extras)
{
    RowText out(text);
    RowCells(out, c, state, counter, extras);
}

char* WriteDataLogRow(char* at, size_t room, const DataLogColumns& c, const ReceiverState& state,
                      const std::string* counter, const DataLogExtras* extras)
{
    RowText out(at, room);
    RowCells(out, c, state, counter, extras);
    return out.overflowed() ? nullptr : out.end();
}

void SettleDataLogCaptions(DataLogColumns& columns, const ReceiverState& state)
{
    if (state.supplementalCount > 0)
        columns.frequencyReference = state.supplemental.unitKind != 0;
}

std::string CsvCell(const std::string& text)
{
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n' || text[end - 1] == ' ' ||
                       text[end - 1] == '\t'))
        --end;
    const std::string t = text.substr(0, end);
    if (t.find_first_of(",\"\r\n") == std::string::npos)
        return t;
    std::string q = "\"";
    for (char ch : t) {
        if (ch == '"')
            q.push_back('"');
        q.push_back(ch);
    }
    q.push_back('"');
    return q;
}
