#include "zelk/reports/InfoReports.h"

void DescribeSoftwareVersion(const SoftwareVersionReport& v, FieldSink& f)
{
    const VersionStamp& a = v.application;
    const VersionStamp& c = v.core;
    f.field("app_major", a.major);
    f.field("app_minor", a.minor);
    f.field("app_day", a.day);
    f.field("app_month", a.month);
    f.field("app_year", a.year);
    f.field("core_major", c.major);
    f.field("core_minor", c.minor);
    f.field("core_day", c.day);
    f.field("core_month", c.month);
    f.field("core_year", c.year);
}

void DescribeSvEnable(const SvEnableReport& r, FieldSink& f)
{
    f.field("operation", r.operation);
    f.beginArray("flags");
    for (int i = 0; i < kSvCount; ++i)
        f.field({}, r.flags[i]);
    f.endArray();
}

void DescribeRawMeasurement(const RawMeasurementReport& r, FieldSink& f)
{
    f.field("prn", r.prn);
    f.field("sample_ms", r.sampleLength);
    f.field("level", r.level);
    f.field("code_phase", r.codePhase);
    f.field("doppler_hz", r.doppler);
    f.field("meas_time_s", r.measurementTime);
}

void DescribeTrackingStatus(const TrackingStatusReport& r, FieldSink& f)
{
    f.field("prn", r.prn);
    f.field("channel", r.channel);
    f.field("acquisition", r.acquisition);
    f.field("ephemeris", r.ephemeris);
    f.field("level", r.level);
    f.field("last_meas_s", r.lastMeasurement);
    f.field("elevation_deg", float(ElevationDegrees(r)));
    f.field("azimuth_deg", float(AzimuthDegrees(r)));
    f.field("old_meas", r.oldMeasurement);
    f.field("integer_ms", r.integerMs);
    f.field("bad_data", r.badData);
    f.field("collecting", r.dataCollection);
}

DecodeStatus DecodeSystemDataReport(const PayloadView& p, SystemDataReport& out)
{
    out.headerComplete = DecodeSystemDataHeader(p, out.header) == DecodeStatus::Ok;
    out.utc = false;
    out.health = false;
    out.present = p.has(0, 4);
    if (!out.present)
        return DecodeStatus::Short;
    if (out.header.type == uint8_t(SystemDataType::Health)) {
        out.health = out.headerComplete && DecodeHealthRecord(out.header.data, out.healthRecord) == DecodeStatus::Ok;
        return out.health ? DecodeStatus::Ok : DecodeStatus::Short;
    }
    if (out.header.type != uint8_t(SystemDataType::Utc))
        return out.headerComplete ? DecodeStatus::Ok : DecodeStatus::Short;
    out.utc = out.headerComplete && DecodeUtcParameters(out.header.data, out.parameters) == DecodeStatus::Ok;
    return out.utc ? DecodeStatus::Ok : DecodeStatus::Short;
}

void DescribeSystemDataReport(const SystemDataReport& r, FieldSink& f)
{
    if (!r.present)
        return;
    f.field("operation", r.header.operation);
    f.field("type", r.header.type);
    f.field("prn", r.header.prn);
    f.field("n", r.header.length);
    if (r.health) {
        const HealthRecord& h = r.healthRecord;
        f.field("week_of_health", h.weekOfHealth);
        f.beginArray("sv_health");
        for (uint8_t b : h.health)
            f.field("", b);
        f.endArray();
        f.field("t_oa_health", h.toaOfHealth);
        f.field("current_t_oa", h.currentToa);
        f.field("current_week", h.currentWeek);
    }
    if (!r.utc)
        return;
    const UtcParameters& u = r.parameters;
    f.field("a0", u.a0);
    f.field("a1", u.a1);
    f.field("delta_t_ls", u.deltaTls);
    f.field("t_ot", u.tot);
    f.field("wn_t", u.wnT);
    f.field("wn_lsf", u.wnLsf);
    f.field("dn", u.dn);
    f.field("delta_t_lsf", u.deltaTlsf);
}
