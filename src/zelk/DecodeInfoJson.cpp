// JSON fields of the information reports, from the decoders the windows use.
#include "zelk/DecodeOutput.h"

#include "zelk/reports/RawMeasurement.h"
#include "zelk/reports/SoftwareVersion.h"
#include "zelk/reports/SvEnable.h"
#include "zelk/reports/SystemData.h"
#include "zelk/reports/TrackingStatus.h"

bool DecodeWriter::jsonInfo(int id, const PayloadView& p)
{
    switch (id) {
    case 0x45: {
        SoftwareVersionReport v;
        if (DecodeSoftwareVersion(p, v) != DecodeStatus::Ok) {
            lit(",\"error\":\"length\"");
            return true;
        }
        const VersionStamp& a = v.application;
        const VersionStamp& c = v.core;
        lit(",\"app_major\":"); uint(a.major);
        lit(",\"app_minor\":"); uint(a.minor);
        lit(",\"app_day\":"); uint(a.day);
        lit(",\"app_month\":"); uint(a.month);
        lit(",\"app_year\":"); uint(a.year);
        lit(",\"core_major\":"); uint(c.major);
        lit(",\"core_minor\":"); uint(c.minor);
        lit(",\"core_day\":"); uint(c.day);
        lit(",\"core_month\":"); uint(c.month);
        lit(",\"core_year\":"); uint(c.year);
        return true;
    }
    case 0x58: {
        SystemDataHeader h;
        const DecodeStatus hs = DecodeSystemDataHeader(p, h);
        if (!p.has(0, 4)) {
            lit(",\"error\":\"short\"");
            return true;
        }
        lit(",\"operation\":"); uint(h.operation);
        lit(",\"type\":"); uint(h.type);
        lit(",\"prn\":"); uint(h.prn);
        lit(",\"n\":"); uint(h.length);
        if (h.type != uint8_t(SystemDataType::Utc)) {
            if (hs != DecodeStatus::Ok)
                lit(",\"error\":\"short\"");
            return true;
        }
        UtcParameters u;
        if (hs != DecodeStatus::Ok || DecodeUtcParameters(h.data, u) != DecodeStatus::Ok) {
            lit(",\"error\":\"short\"");
            return true;
        }
        lit(",\"a0\":"); real(u.a0);
        lit(",\"a1\":"); real(u.a1);
        lit(",\"delta_t_ls\":"); sint(u.deltaTls);
        lit(",\"t_ot\":"); real(u.tot);
        lit(",\"wn_t\":"); uint(u.wnT);
        lit(",\"wn_lsf\":"); uint(u.wnLsf);
        lit(",\"dn\":"); uint(u.dn);
        lit(",\"delta_t_lsf\":"); sint(u.deltaTlsf);
        return true;
    }
    case 0x59: {
        SvEnableReport r;
        if (DecodeSvEnable(p, r) != DecodeStatus::Ok) {
            lit(",\"error\":\"length\"");
            return true;
        }
        lit(",\"operation\":"); uint(r.operation);
        lit(",\"flags\":[");
        for (int i = 0; i < kSvCount; ++i) {
            if (i)
                put(',');
            uint(r.flags[i]);
        }
        put(']');
        return true;
    }
    case 0x5A: {
        RawMeasurementReport r;
        if (DecodeRawMeasurement(p, r) != DecodeStatus::Ok) {
            lit(",\"error\":\"length\"");
            return true;
        }
        lit(",\"prn\":"); uint(r.prn);
        lit(",\"sample_ms\":"); real(r.sampleLength);
        lit(",\"level\":"); real(r.level);
        lit(",\"code_phase\":"); real(r.codePhase);
        lit(",\"doppler_hz\":"); real(r.doppler);
        lit(",\"meas_time_s\":"); real(r.measurementTime);
        return true;
    }
    case 0x5C: {
        TrackingStatusReport r;
        if (DecodeTrackingStatus(p, r) != DecodeStatus::Ok) {
            lit(",\"error\":\"length\"");
            return true;
        }
        lit(",\"prn\":"); uint(r.prn);
        lit(",\"channel\":"); uint(r.channel);
        lit(",\"acquisition\":"); uint(r.acquisition);
        lit(",\"ephemeris\":"); uint(r.ephemeris);
        lit(",\"level\":"); real(r.level);
        lit(",\"last_meas_s\":"); real(r.lastMeasurement);
        lit(",\"elevation_deg\":"); real(float(ElevationDegrees(r)));
        lit(",\"azimuth_deg\":"); real(float(AzimuthDegrees(r)));
        lit(",\"old_meas\":"); uint(r.oldMeasurement);
        lit(",\"integer_ms\":"); uint(r.integerMs);
        lit(",\"bad_data\":"); uint(r.badData);
        lit(",\"collecting\":"); uint(r.dataCollection);
        return true;
    }
    default:
        return false;
    }
}
