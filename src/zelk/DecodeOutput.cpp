#include "zelk/DecodeOutput.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "display/SignalPackets.h"
#include "display/TimingPackets.h"
#include "zelk/Catalogue.h"

namespace {
// Rows of a signal-level report that the decoder filled: the count byte
// (at most 12), cut to the whole 5-byte entries that the packet holds.
int SignalLevelRows(const PayloadView& p)
{
    if (!p.has(0, 1))
        return 0;
    const int claimed = p.u8(0) < kLevelRows ? p.u8(0) : kLevelRows;
    const int fit = (p.length - 1) / 5;
    return claimed < fit ? claimed : fit;
}

bool IsReport(int id, const PayloadView& p, int sub) { return id == 0x8F && p.length > 0 && p.u8(0) == sub; }
} // namespace

DecodeWriter::DecodeWriter(DecodeFormat format, Sink sink) : m_format(format), m_sink(std::move(sink))
{
    if (m_format == DecodeFormat::Csv) {
        raw(CsvHeader(), std::strlen(CsvHeader()));
        lit("\n");
        m_headerDone = true;
    }
}

const char* DecodeWriter::CsvHeader()
{
    return "week,tow,utc,receiver_mode,disc_mode,survey_progress,holdover,critical_alarms,minor_alarms,"
           "gps_status,disc_activity,pps_offset_ns,clock_offset_ppb,dac_value,dac_voltage,temperature_c,"
           "lat_deg,lon_deg,alt_m,pps_quant_err_ns,unit_kind";
}

void DecodeWriter::packet(int id, const uint8_t* payload, int length)
{
    id &= 0xFF;
    if (length < 0 || !payload)
        length = 0;
    ++m_packets;
    switch (m_format) {
    case DecodeFormat::Summary:
        if (HasSubCode(id) && length > 0)
            ++m_bySub[id & 1][payload[0]];
        else
            ++m_byId[id];
        return;
    case DecodeFormat::Json:
        reserve(kMaxRecord);
        json(id, payload, length);
        return;
    case DecodeFormat::Csv:
        reserve(kMaxRecord);
        csv(id, payload, length);
        return;
    }
}

void DecodeWriter::finish()
{
    if (m_format == DecodeFormat::Summary)
        summary();
    flush();
}

// ------------------------------------------------------------------ buffer

void DecodeWriter::reserve(size_t n)
{
    if (kBufferSize - m_used < n)
        flush();
}

void DecodeWriter::flush()
{
    if (m_used > 0 && !m_failed && m_sink)
        m_failed = !m_sink(m_buffer, m_used);
    m_used = 0;
}

// Shortest text that reads back to the same value; NaN and infinity have no
// JSON form and print as null (CSV: an empty field).
void DecodeWriter::real(float v)
{
    if (!std::isfinite(v)) {
        if (m_format == DecodeFormat::Json)
            lit("null");
        return;
    }
    m_used = size_t(std::to_chars(m_buffer + m_used, m_buffer + kBufferSize, v).ptr - m_buffer);
}

void DecodeWriter::real(double v)
{
    if (!std::isfinite(v)) {
        if (m_format == DecodeFormat::Json)
            lit("null");
        return;
    }
    m_used = size_t(std::to_chars(m_buffer + m_used, m_buffer + kBufferSize, v).ptr - m_buffer);
}

// -------------------------------------------------------------------- JSON

void DecodeWriter::json(int id, const uint8_t* payload, int length)
{
    const PayloadView p{payload, length};
    lit("{\"id\":\"");
    hex2(id);
    lit("\",\"sub\":");
    if (HasSubCode(id) && length > 0) {
        put('"');
        hex2(payload[0]);
        put('"');
    } else {
        lit("null");
    }
    lit(",\"len\":");
    sint(length);

    if (IsReport(id, p, 0xAB)) {
        PrimaryTiming t;
        if (DecodePrimaryTiming(p, t) != DecodeStatus::Ok) {
            lit(",\"error\":\"length\"}\n");
            return;
        }
        lit(",\"tow\":"); uint(t.timeOfWeek);
        lit(",\"week\":"); uint(t.week);
        lit(",\"utc_offset\":"); uint(t.utcOffset);
        lit(",\"timing_flags\":"); uint(t.timingFlags);
        lit(",\"second\":"); uint(t.seconds);
        lit(",\"minute\":"); uint(t.minutes);
        lit(",\"hour\":"); uint(t.hours);
        lit(",\"day\":"); uint(t.day);
        lit(",\"month\":"); uint(t.month);
        lit(",\"year\":"); uint(t.year);
    } else if (IsReport(id, p, 0xAC)) {
        SupplementalTiming s;
        if (DecodeSupplementalTiming(p, s) != DecodeStatus::Ok) {
            lit(",\"error\":\"length\"}\n");
            return;
        }
        lit(",\"receiver_mode\":"); uint(s.receiverMode);
        lit(",\"disc_mode\":"); uint(s.discMode);
        lit(",\"survey_progress\":"); uint(s.surveyProgress);
        lit(",\"holdover\":"); uint(s.holdover);
        lit(",\"critical_alarms\":"); uint(s.criticalAlarms);
        lit(",\"minor_alarms\":"); uint(s.minorAlarms);
        lit(",\"gps_status\":"); uint(s.gpsStatus);
        lit(",\"disc_activity\":"); uint(s.discActivity);
        lit(",\"pps_offset_ns\":"); real(s.ppsOffset);
        lit(",\"clock_offset_ppb\":"); real(s.clockOffset);
        lit(",\"dac_value\":"); uint(s.dacValue);
        lit(",\"dac_voltage\":"); real(s.dacVoltage);
        lit(",\"temperature_c\":"); real(s.temperature);
        lit(",\"lat_deg\":"); real(s.latitude);
        lit(",\"lon_deg\":"); real(s.longitude);
        lit(",\"alt_m\":"); real(s.altitude);
        lit(",\"pps_quant_err_ns\":"); real(s.ppsQuantError);
        lit(",\"unit_kind\":"); uint(s.unitKind);
    } else if (id == 0x47) {
        static const SatelliteSelection kNoSelection;
        SignalLevels levels;
        const DecodeStatus st = DecodeSignalLevels(p, kNoSelection, levels);
        const int rows = SignalLevelRows(p);
        lit(",\"sats\":[");
        for (int k = 0; k < rows; ++k) {
            if (k)
                put(',');
            lit("{\"prn\":");
            sint(levels.sv[k]);
            lit(",\"level\":");
            real(levels.level[k]);
            put('}');
        }
        put(']');
        if (st != DecodeStatus::Ok)
            lit(",\"error\":\"short\"");
    } else if (id == 0x6D) {
        SatelliteSelection sel;
        const DecodeStatus st = DecodeSatelliteSelection(p, sel);
        lit(",\"pdop\":"); real(sel.pdop);
        lit(",\"hdop\":"); real(sel.hdop);
        lit(",\"vdop\":"); real(sel.vdop);
        lit(",\"tdop\":"); real(sel.tdop);
        lit(",\"sats\":[");
        for (int k = 0; k < sel.count; ++k) {
            if (k)
                put(',');
            sint(sel.sv[k]);
        }
        put(']');
        if (st != DecodeStatus::Ok)
            lit(",\"error\":\"short\"");
    }
    lit("}\n");
}

// --------------------------------------------------------------------- CSV

void DecodeWriter::csv(int id, const uint8_t* payload, int length)
{
    const PayloadView p{payload, length};
    if (IsReport(id, p, 0xAB)) {
        PrimaryTiming t;
        if (DecodePrimaryTiming(p, t) == DecodeStatus::Ok) {
            m_time = t;
            m_haveTime = true;
        }
        return;
    }
    if (!IsReport(id, p, 0xAC))
        return;
    SupplementalTiming s;
    if (DecodeSupplementalTiming(p, s) != DecodeStatus::Ok)
        return;
    // The time columns stay empty until the first primary timing report.
    if (m_haveTime) {
        uint(m_time.week);
        put(',');
        uint(m_time.timeOfWeek);
        put(',');
        char date[64];
        const auto n = std::snprintf(date, sizeof date, "%04u-%02u-%02uT%02u:%02u:%02u", unsigned(m_time.year),
                                     unsigned(m_time.month), unsigned(m_time.day), unsigned(m_time.hours),
                                     unsigned(m_time.minutes), unsigned(m_time.seconds));
        raw(date, size_t(n));
    } else {
        lit(",,");
    }
    auto next = [this] { put(','); };
    next(); uint(s.receiverMode);
    next(); uint(s.discMode);
    next(); uint(s.surveyProgress);
    next(); uint(s.holdover);
    next(); uint(s.criticalAlarms);
    next(); uint(s.minorAlarms);
    next(); uint(s.gpsStatus);
    next(); uint(s.discActivity);
    next(); real(s.ppsOffset);
    next(); real(s.clockOffset);
    next(); uint(s.dacValue);
    next(); real(s.dacVoltage);
    next(); real(s.temperature);
    next(); real(s.latitude);
    next(); real(s.longitude);
    next(); real(s.altitude);
    next(); real(s.ppsQuantError);
    next(); uint(s.unitKind);
    put('\n');
}

// ----------------------------------------------------------------- summary

// One line per id, or per id and sub-code for 0x8E/0x8F, in ascending
// order: "47 12", "8F-AB 107"; then "total N".
void DecodeWriter::summary()
{
    auto line = [this](int id, int sub, uint64_t count) {
        reserve(64);
        hex2(id);
        if (sub >= 0) {
            put('-');
            hex2(sub);
        }
        put(' ');
        uint(count);
        put('\n');
    };
    for (int id = 0; id < 256; ++id) {
        if (m_byId[id])
            line(id, -1, m_byId[id]);
        if (HasSubCode(id))
            for (int sub = 0; sub < 256; ++sub)
                if (m_bySub[id & 1][sub])
                    line(id, sub, m_bySub[id & 1][sub]);
    }
    reserve(64);
    lit("total ");
    uint(m_packets);
    put('\n');
}
