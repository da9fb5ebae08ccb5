#include "zelk/DecodeOutput.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "display/SignalPackets.h"
#include "display/TimingPackets.h"
#include "display/WeekRollover.h"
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
    if (m_format == DecodeFormat::Csv)
        m_row.reserve(kMaxRecord);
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
    if (m_format == DecodeFormat::Csv && !m_headerDone)
        csvHeader();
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
// JSON form and print as null.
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
        const int32_t added = m_rolloverBuildWeek ? ApplyWeekRollover(t, m_rolloverBuildWeek) : 0;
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
        if (added) {
            lit(",\"week_correction\":"); sint(added);
        }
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
    } else {
        jsonInfo(id, p);
    }
    lit("}\n");
}

// --------------------------------------------------------------------- CSV

// The status reports update the state exactly as the dispatcher's built-in
// decoders do; every valid 8F-AC is a row, the data log's default pacing.
void DecodeWriter::csv(int id, const uint8_t* payload, int length)
{
    const PayloadView p{payload, length};
    ReceiverState& st = m_state;
    if (IsReport(id, p, 0xAB)) {
        if (DecodePrimaryTiming(p, st.primary) == DecodeStatus::Ok) {
            ++st.primaryCount;
            if (m_rolloverBuildWeek)
                ApplyWeekRollover(st.primary, m_rolloverBuildWeek);
        }
        return;
    }
    if (id == 0x47) {
        DecodeSignalLevels(p, st.selection, st.levels);
        return;
    }
    if (id == 0x6D) {
        DecodeSatelliteSelection(p, st.selection);
        return;
    }
    if (id == 0x56) {
        DecodeVelocityFix(p, st.velocityFix);
        return;
    }
    if (!IsReport(id, p, 0xAC) || DecodeSupplementalTiming(p, st.supplemental) != DecodeStatus::Ok)
        return;
    ++st.supplementalCount;
    if (!m_headerDone) {
        SettleDataLogCaptions(m_columns, st);
        csvHeader();
    }
    m_row.clear();
    AppendDataLogRow(m_row, m_columns, st);
    reserve(m_row.size());
    raw(m_row.data(), m_row.size());
}

void DecodeWriter::csvHeader()
{
    const std::string header = DataLogHeader(m_columns);
    reserve(header.size());
    raw(header.data(), header.size());
    m_headerDone = true;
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
