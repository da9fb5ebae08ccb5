#include "logging/DataLogFormat.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>

#include "zelk/reports/TimingPackets.h"
#include "logging/ReceiverTime.h"
#include "zelk/reports/DiagPackets.h"
#include "platform/Text.h"

namespace {
constexpr int kMaxPrn = 32;

// The cells are formatted with std::to_chars, which writes exactly what
// printf writes in the C locale ("%u", "%0.3f") without parsing a format
// per cell and whatever LC_NUMERIC the desktop set: a row of the table
// always has '.' for its decimal point.

void Unsigned(std::string& out, uint64_t v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, size_t(r.ptr - buf));
}

void Signed(std::string& out, int64_t v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, size_t(r.ptr - buf));
}

// "%0<width>u".
void Padded(std::string& out, uint64_t v, int width)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    const int n = int(r.ptr - buf);
    if (n < width)
        out.append(size_t(width - n), '0');
    out.append(buf, size_t(r.ptr - buf));
}

// "0x%04X" of a 16-bit word.
void Hex16(std::string& out, uint16_t v)
{
    static const char kHex[] = "0123456789ABCDEF";
    const char cell[] = {'0', 'x', kHex[(v >> 12) & 15], kHex[(v >> 8) & 15], kHex[(v >> 4) & 15], kHex[v & 15]};
    out.append(cell, sizeof cell);
}

constexpr uint64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// "%0.<precision>f" of a double below 2^52 in magnitude, by exact integer
// arithmetic: v = m * 2^-s, so v * 10^p = m * 10^p / 2^s with the remainder
// deciding the rounding, half to even as printf rounds. m < 2^53 and
// 10^p < 2^30 keep the product within 128 bits. False when the rounded
// value does not fit 64 bits (the caller then formats the general way).
#if defined(__SIZEOF_INT128__)
bool FixedSmall(std::string& out, int precision, double v)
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
        const U128 prod = U128(m) * kPow10[precision];
        const U128 whole = prod >> s;
        if (whole >> 64)
            return false;
        q = uint64_t(whole);
        const U128 rest = prod & ((U128(1) << s) - 1);
        const U128 half = U128(1) << (s - 1);
        if (rest > half || (rest == half && (q & 1)))
            ++q;
    }
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, q);
    int n = int(r.ptr - digits);
    if (bits >> 63)
        out.push_back('-');
    // At least one digit before the point: 0.001 is "1" padded to "0001".
    if (n <= precision) {
        out.append(size_t(precision + 1 - n), '0');
        out.append(digits, size_t(n));
    } else {
        out.append(digits, size_t(n));
    }
    if (precision > 0)
        out.insert(out.end() - precision, '.');
    return true;
}
#endif

// ",<value>" as "%0.<precision>f" gives it; NaN and infinity leave the cell
// empty so that a column stays numeric for a spreadsheet. The buffer holds
// the widest double (309 integer digits) in full.
void Number(std::string& out, int precision, double v)
{
    out.push_back(',');
    if (!std::isfinite(v))
        return;
#if defined(__SIZEOF_INT128__)
    if (precision >= 0 && precision <= 9 && FixedSmall(out, precision, v))
        return;
#endif
    char buf[352];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, precision);
    if (r.ec == std::errc())
        out.append(buf, size_t(r.ptr - buf));
}

void Blank(std::string& out, int n = 1)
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

void AppendDataLogRow(std::string& out, const DataLogColumns& c, const ReceiverState& state,
                      const std::string* counter, const DataLogExtras* extras)
{
    const PrimaryTiming& t = state.primary;
    const SupplementalTiming& s = state.supplemental;
    if (state.primaryCount > 0) {
        // "%u,%u,%04u-%02u-%02u %02u:%02u:%02u"; the UTC cell stays empty
        // while the report carries no UTC time (the same rule as the plots').
        Unsigned(out, t.week);
        out.push_back(',');
        Unsigned(out, t.timeOfWeek);
        out.push_back(',');
        int64_t utc = 0;
        if (ReceiverUtcSeconds(t, utc)) {
            using namespace std::chrono;
            const sys_seconds tp{seconds{utc}};
            const auto day = floor<days>(tp);
            const year_month_day ymd{day};
            const hh_mm_ss<seconds> tod{tp - day};
            Padded(out, uint64_t(int(ymd.year())), 4);
            out.push_back('-');
            Padded(out, unsigned(ymd.month()), 2);
            out.push_back('-');
            Padded(out, unsigned(ymd.day()), 2);
            out.push_back(' ');
            Padded(out, uint64_t(tod.hours().count()), 2);
            out.push_back(':');
            Padded(out, uint64_t(tod.minutes().count()), 2);
            out.push_back(':');
            Padded(out, uint64_t(tod.seconds().count()), 2);
        }
    } else {
        out += ",,";
    }
    if (c.has(DataColumn::Modes)) {
        for (const uint64_t v : {uint64_t(s.receiverMode), uint64_t(s.discMode), uint64_t(s.discActivity),
                                 uint64_t(s.gpsStatus), uint64_t(s.surveyProgress), uint64_t(s.holdover)}) {
            out.push_back(',');
            Unsigned(out, v);
        }
    }
    if (c.has(DataColumn::Alarms)) {
        out.push_back(',');
        Hex16(out, s.criticalAlarms);
        out.push_back(',');
        Hex16(out, s.minorAlarms);
    }
    if (c.has(DataColumn::Bias))
        Number(out, 3, double(s.ppsOffset));
    if (c.has(DataColumn::BiasRate))
        Number(out, 6, double(s.clockOffset));
    if (c.has(DataColumn::DacVoltage))
        Number(out, 6, double(s.dacVoltage));
    if (c.has(DataColumn::Temperature))
        Number(out, 3, double(s.temperature));
    if (c.has(DataColumn::Position)) {
        Number(out, 9, s.latitude);
        Number(out, 9, s.longitude);
        Number(out, 3, s.altitude);
    }
    if (c.has(DataColumn::QuantError))
        Number(out, 2, double(s.ppsQuantError));
    if (c.has(DataColumn::Velocity)) {
        const VelocityFix& v = state.velocityFix;
        Number(out, 3, double(v.east));
        Number(out, 3, double(v.north));
        Number(out, 3, double(v.up));
    }
    if (c.has(DataColumn::SignalLevels)) {
        out.push_back(',');
        Signed(out, state.levels.usedCount);
        // A satellite that is not tracked has an empty cell, not a level of 0.
        for (int prn = 1; prn <= kMaxPrn; ++prn) {
            const float level = state.levels.levelByPrn[prn];
            if (level != 0.0f)
                Number(out, 1, double(level));
            else
                Blank(out);
        }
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
            Number(out, 2, d->first);
            Number(out, 2, d->second);
        } else {
            Blank(out, 6);
        }
    }
    if (c.has(DataColumn::Voltmeter)) {
        if (extras && extras->voltmeter)
            Number(out, 6, *extras->voltmeter);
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
    out += "\r\n";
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
