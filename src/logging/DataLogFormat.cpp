#include "logging/DataLogFormat.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "display/TimingPackets.h"
#include "platform/Text.h"

namespace {
constexpr int kMaxPrn = 32;

// printf-style append through a stack buffer: a reused row string grows
// once and then formats without allocating.
#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void Put(std::string& out, const char* format, ...)
{
    char buf[160];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (n > 0)
        out.append(buf, size_t(n) < sizeof buf ? size_t(n) : sizeof buf - 1);
}

// ",<value>" with a printf format; NaN and infinity leave the cell empty so
// that a column stays numeric for a spreadsheet.
void Number(std::string& out, const char* format, double v)
{
    out.push_back(',');
    if (std::isfinite(v))
        Put(out, format, v);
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
                      const std::string* counter)
{
    const PrimaryTiming& t = state.primary;
    const SupplementalTiming& s = state.supplemental;
    if (state.primaryCount > 0) {
        // UTC from GPS time less the leap seconds; a time of week below the
        // offset belongs to the previous week.
        const int64_t gps = int64_t(t.week) * 604800 + int64_t(t.timeOfWeek);
        int64_t utc = gps - int64_t(t.utcOffset);
        if (utc < 0)
            utc = 0;
        CalendarTime cal;
        GpsToCalendar(double(utc % 604800), uint32_t(utc / 604800), cal);
        Put(out, "%u,%u,%04u-%02u-%02u %02u:%02u:%02u", unsigned(t.week), unsigned(t.timeOfWeek),
            unsigned(cal.year), unsigned(cal.month), unsigned(cal.day), unsigned(cal.hour), unsigned(cal.minute),
            unsigned(cal.second));
    } else {
        out += ",,";
    }
    if (c.has(DataColumn::Modes))
        Put(out, ",%u,%u,%u,%u,%u,%u", unsigned(s.receiverMode), unsigned(s.discMode), unsigned(s.discActivity),
            unsigned(s.gpsStatus), unsigned(s.surveyProgress), unsigned(s.holdover));
    if (c.has(DataColumn::Alarms))
        Put(out, ",0x%04X,0x%04X", unsigned(s.criticalAlarms), unsigned(s.minorAlarms));
    if (c.has(DataColumn::Bias))
        Number(out, "%0.3f", double(s.ppsOffset));
    if (c.has(DataColumn::BiasRate))
        Number(out, "%0.6f", double(s.clockOffset));
    if (c.has(DataColumn::DacVoltage))
        Number(out, "%0.6f", double(s.dacVoltage));
    if (c.has(DataColumn::Temperature))
        Number(out, "%0.3f", double(s.temperature));
    if (c.has(DataColumn::Position)) {
        Number(out, "%0.9f", s.latitude);
        Number(out, "%0.9f", s.longitude);
        Number(out, "%0.3f", s.altitude);
    }
    if (c.has(DataColumn::QuantError))
        Number(out, "%0.2f", double(s.ppsQuantError));
    if (c.has(DataColumn::Velocity)) {
        const VelocityFix& v = state.velocityFix;
        Number(out, "%0.3f", double(v.east));
        Number(out, "%0.3f", double(v.north));
        Number(out, "%0.3f", double(v.up));
    }
    if (c.has(DataColumn::SignalLevels)) {
        Put(out, ",%d", int(state.levels.usedCount));
        // A satellite that is not tracked has an empty cell, not a level of 0.
        for (int prn = 1; prn <= kMaxPrn; ++prn) {
            const float level = state.levels.levelByPrn[prn];
            if (level != 0.0f)
                Number(out, "%0.1f", double(level));
            else
                Blank(out);
        }
    }
    if (c.has(DataColumn::Counter)) {
        out.push_back(',');
        if (counter && !counter->empty())
            out += CsvCell(*counter);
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
