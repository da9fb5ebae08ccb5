#include "zelk/reports/TrackingStatus.h"

#include <cmath>

DecodeStatus DecodeTrackingStatus(const PayloadView& p, TrackingStatusReport& out)
{
    if (p.length != kTrackingStatusLength)
        return DecodeStatus::Length;
    out.prn = p.u8(0);
    out.channel = p.u8(1);
    out.acquisition = p.u8(2);
    out.ephemeris = p.u8(3);
    out.level = p.single(4);
    out.lastMeasurement = p.single(8);
    out.elevation = p.single(12);
    out.azimuth = p.single(16);
    out.oldMeasurement = p.u8(20);
    out.integerMs = p.u8(21);
    out.badData = p.u8(22);
    out.dataCollection = p.u8(23);
    return DecodeStatus::Ok;
}

const char* AcquisitionText(uint8_t flag)
{
    switch (flag) {
    case 0: return "Never";
    case 1: return "Acquired";
    case 2: return "Re-opened";
    default: return "Other";
    }
}

double ElevationDegrees(const TrackingStatusReport& r) { return double(r.elevation) * kRadToDeg; }

double AzimuthDegrees(const TrackingStatusReport& r)
{
    const double deg = std::fmod(double(r.azimuth) * kRadToDeg, 360.0);
    return deg < 0 ? deg + 360.0 : deg;
}

bool ReadTrackingFlags(const PayloadView& p, uint8_t& prn, uint8_t& ephemeris)
{
    if (!p.has(0, 4))
        return false;
    prn = p.u8(0);
    ephemeris = p.u8(3);
    return true;
}
