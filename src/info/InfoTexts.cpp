#include "info/InfoTexts.h"

#include "platform/Text.h"

const char* const kTrackingHeaders[kTrackingColumns] = {
    "PRN", "Chan", "Acq", "Eph", "Level", "Meas Time (s)", "Elev (deg)", "Azim (deg)", "Old", "Int ms", "Bad", "Coll"};

const char* const kRawMeasurementHeaders[kRawMeasurementColumns] = {
    "PRN", "Sample (ms)", "Level", "Code Phase (1/16 chip)", "Doppler (Hz)", "Meas Time (s)"};

std::array<std::string, kTrackingColumns> TrackingRowTexts(const TrackingStatusReport& r)
{
    return {Fmt("%u", unsigned(r.prn)),
            Fmt("%u/%u", unsigned(r.channel >> 3), unsigned(r.channel & 7)),
            AcquisitionText(r.acquisition),
            Fmt("%u", unsigned(r.ephemeris)),
            Fmt("%0.1f", double(r.level)),
            Fmt("%0.1f", double(r.lastMeasurement)),
            Fmt("%0.1f", ElevationDegrees(r)),
            Fmt("%0.1f", AzimuthDegrees(r)),
            Fmt("%u", unsigned(r.oldMeasurement)),
            Fmt("%u", unsigned(r.integerMs)),
            Fmt("%u", unsigned(r.badData)),
            Fmt("%u", unsigned(r.dataCollection))};
}

std::array<std::string, kRawMeasurementColumns> RawMeasurementRowTexts(const RawMeasurementReport& r)
{
    return {Fmt("%u", unsigned(r.prn)),
            Fmt("%0.1f", double(r.sampleLength)),
            Fmt("%0.1f", double(r.level)),
            Fmt("%0.2f", double(r.codePhase)),
            Fmt("%0.2f", double(r.doppler)),
            Fmt("%0.3f", r.measurementTime)};
}

std::string UndecodedReportText(int id, const uint8_t* payload, int length, int maxBytes)
{
    std::string out = Fmt("0x%02X of %d bytes, not decoded:", unsigned(id & 0xFF), length);
    const int shown = length < maxBytes ? length : maxBytes;
    for (int i = 0; i < shown; ++i)
        out += Fmt(" %02X", unsigned(payload[i]));
    if (shown < length)
        out += " ...";
    return out;
}
