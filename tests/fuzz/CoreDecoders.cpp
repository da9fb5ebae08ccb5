#include "CoreDecoders.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "display/StatusTexts.h"
#include "setup/DiscPackets.h"
#include "setup/PacketMaskPackets.h"
#include "setup/ReceiverConfigPackets.h"
#include "setup/SurveyPositionPackets.h"
#include "setup/TimingOutputPackets.h"
#include "zelk/reports/LeapSecond.h"
#include "zelk/reports/ParameterBytes.h"
#include "zelk/reports/RawMeasurement.h"
#include "zelk/reports/SoftwareVersion.h"
#include "zelk/reports/SvEnable.h"
#include "zelk/reports/SystemData.h"
#include "zelk/reports/TrackingStatus.h"

namespace {
// Folds a decoded record into a volatile so that no field read is optimised away.
template <typename T>
void Keep(const T& record)
{
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &record, sizeof bytes);
    volatile unsigned sum = 0;
    for (unsigned char b : bytes)
        sum = sum + b;
    (void)sum;
}

void KeepText(const std::string& s)
{
    volatile size_t n = s.size();
    (void)n;
}

// Reads every payload byte through the view. A view whose length reaches
// beyond the packet buffer shows up under the address sanitizer here.
void ReadWholePayload(const ZelkPacket& p)
{
    volatile uint8_t sum = 0;
    for (int i = 0; i < p.payload.length; ++i)
        sum = sum + p.payload.u8(i);
    (void)sum;
}

// Runs `decode` into a fresh record the way a window's slot does, after the
// whole payload has been read once.
template <typename Record, typename Decode>
void Route2(ZelkLink& link, Route route, Decode decode)
{
    link.SetRoute(route, [decode](const ZelkPacket& p) {
        ReadWholePayload(p);
        Record r{};
        if (decode(p.payload, r))
            Keep(r);
    });
}

// A decoder of the report files, as a predicate: true when it decoded.
template <typename Record, DecodeStatus (*Decode)(const PayloadView&, Record&)>
bool Decoded(const PayloadView& p, Record& r)
{
    return Decode(p, r) == DecodeStatus::Ok;
}

// The 0x58 UTC record as the UTC window reads it, with its leap second.
bool DecodeUtcRecord(const PayloadView& p, LeapSecondEvent& out)
{
    SystemDataHeader h;
    UtcParameters u;
    if (DecodeSystemDataHeader(p, h) != DecodeStatus::Ok || h.type != uint8_t(SystemDataType::Utc) ||
        DecodeUtcParameters(h.data, u) != DecodeStatus::Ok)
        return false;
    out = LeapSecondFor(u, u.wnT);
    KeepText(LeapSecondText(out));
    return true;
}

// The texts the status panel makes of the receiver state after each report.
void FormatState(const ReceiverState& s)
{
    const SupplementalTiming& ac = s.supplemental;
    KeepText(ReceiverModeText(ac.receiverMode));
    KeepText(GpsStatusText(ac.gpsStatus));
    KeepText(DiscModeText(ac.discMode));
    KeepText(DiscActivityText(ac.discActivity));
    KeepText(TemperatureText(ac.temperature, false));
    KeepText(TemperatureText(ac.temperature, true));
    const DegreesMinutesText lat = LatitudeText(ac.latitude), lon = LongitudeText(ac.longitude);
    KeepText(lat.minutes + lon.minutes);
    const PrimaryTiming& ab = s.primary;
    KeepText(TimingModeText(ab.timingFlags));
    KeepText(UtcInfoText(ab.timingFlags));
    KeepText(MonthShortName(ab.month));
    KeepText(DateText(ab.day, ab.month, ab.year));
}
} // namespace

void RegisterCoreDecoders(ZelkLink& link)
{
    // 8F-AB, 8F-AC, 0x47, 0x6D, 0x42 and 0x56 are decoded by the dispatcher
    // itself; their slots run after it. Routes without a decoder of the core
    // still get the whole payload read.
    for (int r = 0; r < int(Route::Count); ++r)
        link.SetRoute(Route(r), ReadWholePayload);

    // The decoders of the setup windows, filled in as those windows fill them.
    Route2<ReceiverConfig>(link, Route::ReceiverConfig, DecodeReceiverConfig);   // 0xBB
    Route2<IoOptionBytes>(link, Route::IoOptions, DecodeIoOptions);              // 0x55
    Route2<uint16_t>(link, Route::Datum, DecodeDatum);                           // 8F-15
    Route2<PpsOutputConfig>(link, Route::PpsOutput, DecodePpsOutput);            // 8F-4A
    Route2<uint8_t>(link, Route::PpsQualifier, DecodePpsQualifier);              // 8F-4E
    Route2<uint8_t>(link, Route::UtcGpsTiming, DecodeUtcGpsTiming);              // 8F-A2
    Route2<PacketMasks>(link, Route::PacketMasks, DecodePacketMasks);            // 8F-A5
    Route2<DiscParams>(link, Route::DiscParams, DecodeDiscParams);               // 8F-A8, five formats
    Route2<SurveyParams>(link, Route::SurveyParams, DecodeSurveyParams);         // 8F-A9

    // The information windows' decoders.
    Route2<SoftwareVersionReport>(link, Route::SoftwareVersion, Decoded<SoftwareVersionReport, DecodeSoftwareVersion>);
    Route2<ParameterBytesReport>(link, Route::ManufParams, Decoded<ParameterBytesReport, DecodeParameterBytes>);
    Route2<ParameterBytesReport>(link, Route::ProdParams, Decoded<ParameterBytesReport, DecodeParameterBytes>);
    Route2<LeapSecondEvent>(link, Route::SystemData, DecodeUtcRecord);
    Route2<SvEnableReport>(link, Route::SvEnable, Decoded<SvEnableReport, DecodeSvEnable>);
    Route2<RawMeasurementReport>(link, Route::RawMeasurements, Decoded<RawMeasurementReport, DecodeRawMeasurement>);
    Route2<TrackingStatusReport>(link, Route::TrackingStatus, Decoded<TrackingStatusReport, DecodeTrackingStatus>);

    // The status panel formats the state after every timing and signal report.
    ZelkLink* l = &link;
    link.AddStateListener([l](StateEvent) { FormatState(l->state); });
}
