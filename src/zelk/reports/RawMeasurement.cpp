#include "zelk/reports/RawMeasurement.h"

DecodeStatus DecodeRawMeasurement(const PayloadView& p, RawMeasurementReport& out)
{
    if (p.length != kRawMeasurementLength)
        return DecodeStatus::Length;
    out.prn = p.u8(0);
    out.sampleLength = p.single(1);
    out.level = p.single(5);
    out.codePhase = p.single(9);
    out.doppler = p.single(13);
    out.measurementTime = p.dbl(17);
    return DecodeStatus::Ok;
}
