#include "zelk/reports/TimingPackets.h"

#include "zelk/reports/WeekRollover.h"
#include "platform/GpsTime.h"

#include <cmath>

DecodeStatus DecodePrimaryTiming(const PayloadView& p, PrimaryTiming& out)
{
    if (p.length != kPrimaryTimingLength)
        return DecodeStatus::Length;
    out.timeOfWeek = p.u32(1);
    out.week = p.u16(5);
    out.utcOffset = p.u16(7);
    out.timingFlags = p.u8(9);
    out.seconds = p.u8(10);
    out.minutes = p.u8(11);
    out.hours = p.u8(12);
    out.day = p.u8(13);
    out.month = p.u8(14);
    out.year = p.u16(15);
    out.weekCorrection = 0;
    return DecodeStatus::Ok;
}

DecodeStatus DecodeSupplementalTiming(const PayloadView& p, SupplementalTiming& out)
{
    if (p.length != kSupplementalTimingLength)
        return DecodeStatus::Length;
    out.receiverMode = p.u8(1);
    out.discMode = p.u8(2);
    out.surveyProgress = p.u8(3);
    out.holdover = p.u32(4);
    out.criticalAlarms = p.u16(8);
    out.minorAlarms = p.u16(10);
    out.gpsStatus = p.u8(12);
    out.discActivity = p.u8(13);
    out.spareStatus1 = p.u8(14);
    out.spareStatus2 = p.u8(15);
    out.ppsOffset = p.single(16);
    out.clockOffset = p.single(20);
    out.dacValue = p.u32(24);
    out.dacVoltage = p.single(28);
    out.temperature = p.single(32);
    out.latitude = p.dbl(36) * kRadToDeg;
    out.longitude = p.dbl(44) * kRadToDeg;
    out.altitude = p.dbl(52);
    out.ppsQuantError = p.single(60);
    out.unitKind = p.u8(64);
    out.posPropActive = p.u8(65);
    out.dimensionMode = p.u8(66);
    return DecodeStatus::Ok;
}

// The fix reports carry no length of their own; fields that do not fit in a
// short packet keep their previous value.
DecodeStatus DecodePositionFix(const PayloadView& p, PositionFix& out)
{
    float* fields[] = {&out.x, &out.y, &out.z, &out.timeOfFix};
    for (int i = 0; i < 4; ++i) {
        if (!p.has(4 * i, 4))
            return DecodeStatus::Short;
        *fields[i] = p.single(4 * i);
    }
    return DecodeStatus::Ok;
}

DecodeStatus DecodeVelocityFix(const PayloadView& p, VelocityFix& out)
{
    // East, north and up are what is used; the bias rate and the time of
    // fix follow when the packet carries them.
    float* fields[] = {&out.east, &out.north, &out.up, &out.biasRate, &out.timeOfFix};
    int i = 0;
    for (; i < 5 && p.has(4 * i, 4); ++i)
        *fields[i] = p.single(4 * i);
    out.speed = SpeedMph(out.east, out.north, out.up);
    return i >= 3 ? DecodeStatus::Ok : DecodeStatus::Short;
}

double SpeedMph(float east, float north, float up)
{
    const double e = east, n = north, u = up;
    return std::sqrt(e * e + n * n + u * u) * 2.236936;
}

void EcefToLla(double x, double y, double z, double& latitude, double& longitude, double& height)
{
    constexpr double a = 6378137.0;
    constexpr double b = 6356752.314245179;
    constexpr double e2 = 0.006694379990141316;
    constexpr double ep2 = 0.006739496742276434;
    const double p = std::sqrt(x * x + y * y);
    const double theta = std::atan(z * a / (p * b));
    const double st = std::sin(theta);
    const double ct = std::sqrt(1.0 - st * st);
    latitude = std::atan((z + ep2 * b * st * st * st) / (p - e2 * a * ct * ct * ct));
    longitude = std::atan2(y, x);
    if (p > 1.0) {
        const double sl = std::sin(latitude);
        height = p / std::cos(latitude) - a / std::sqrt(1.0 - e2 * sl * sl);
    } else {
        height = std::fabs(z) - b;
    }
}

DecodeStatus DecodePrimaryTimingReport(const PayloadView& p, ReceiverState& state, PrimaryTiming& out)
{
    const DecodeStatus st = DecodePrimaryTiming(p, out);
    if (st == DecodeStatus::Ok) {
        if (state.rolloverWeek)
            ApplyWeekRollover(out, state.rolloverWeek);
        ++state.primaryCount;
    }
    return st;
}

DecodeStatus DecodeSupplementalTimingReport(const PayloadView& p, ReceiverState& state, SupplementalTiming& out)
{
    const DecodeStatus st = DecodeSupplementalTiming(p, out);
    // Every 8F-AC, whole or damaged, ends the second of the 8F-AB before it;
    // a whole one with no 8F-AB since the previous 8F-AC lost its time.
    const bool timed = state.primaryCount != state.primaryAtSupplemental;
    state.primaryAtSupplemental = state.primaryCount;
    if (st == DecodeStatus::Ok) {
        ++state.supplementalCount;
        state.supplementalTimed = timed;
    }
    return st;
}

void DescribePrimaryTiming(const PrimaryTiming& t, FieldSink& f)
{
    f.field("tow", t.timeOfWeek);
    f.field("week", t.week);
    f.field("utc_offset", t.utcOffset);
    f.field("timing_flags", t.timingFlags);
    f.field("second", t.seconds);
    f.field("minute", t.minutes);
    f.field("hour", t.hours);
    f.field("day", t.day);
    f.field("month", t.month);
    f.field("year", t.year);
    if (t.weekCorrection)
        f.field("week_correction", t.weekCorrection);
}

void DescribeSupplementalTiming(const SupplementalTiming& s, FieldSink& f)
{
    f.field("receiver_mode", s.receiverMode);
    f.field("disc_mode", s.discMode);
    f.field("survey_progress", s.surveyProgress);
    f.field("holdover", s.holdover);
    f.field("critical_alarms", s.criticalAlarms);
    f.field("minor_alarms", s.minorAlarms);
    f.field("gps_status", s.gpsStatus);
    f.field("disc_activity", s.discActivity);
    f.field("pps_offset_ns", s.ppsOffset);
    f.field("clock_offset_ppb", s.clockOffset);
    f.field("dac_value", s.dacValue);
    f.field("dac_voltage", s.dacVoltage);
    f.field("temperature_c", s.temperature);
    f.field("lat_deg", s.latitude);
    f.field("lon_deg", s.longitude);
    f.field("alt_m", s.altitude);
    f.field("pps_quant_err_ns", s.ppsQuantError);
    f.field("unit_kind", s.unitKind);
}
