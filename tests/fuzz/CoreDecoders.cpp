#include "CoreDecoders.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "diag/DiagJson.h"
#include "diag/DiagPackets.h"
#include "diag/ErrorLog.h"
#include "display/StatusTexts.h"
#include "setup/DiscPackets.h"
#include "setup/PacketMaskPackets.h"
#include "setup/ReceiverConfigPackets.h"
#include "setup/SurveyPositionPackets.h"
#include "setup/TimingOutputPackets.h"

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

// The diagnostics window's second level: route, decode, and the texts of
// the "Reports" list and of zelk-decode.
void DiagnosticReport(const ZelkPacket& p)
{
    ReadWholePayload(p);
    const DiagRoute* r = DiagRouteFor(p.id, p.payload);
    char json[4096];
    volatile size_t n = AppendDiagReportJson(p.id, p.payload, json, sizeof json);
    (void)n;
    if (!r)
        return;
    KeepText(HexBytes(p.payload, 64));
    MemoryAccessResult m;
    PpsDiagRecord d;
    ErrorLogEntry e;
    FpgaAck a;
    switch (r->kind) {
    case DiagReportKind::MemoryResult:
        if (DecodeMemoryResult(p.payload, m) == DecodeStatus::Ok)
            Keep(m);
        break;
    case DiagReportKind::PpsDiagnostics:
        if (DecodePpsDiagnostics(p.payload, d) == DecodeStatus::Ok)
            Keep(d);
        break;
    case DiagReportKind::ErrorLogEntry:
        if (DecodeErrorLogEntry(p.payload, e) == DecodeStatus::Ok)
            KeepText(ErrorLogLine(e));
        break;
    case DiagReportKind::FpgaAck:
        if (DecodeFpgaAck(p.payload, a) == DecodeStatus::Ok)
            Keep(a);
        break;
    default:
        break;
    }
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
    // The diagnostic family, by class and code.
    link.SetRoute(Route::Diagnostic, DiagnosticReport);                          // 0x5F
    link.SetRoute(Route::DiagReport, DiagnosticReport);                          // 8F-AF

    // The status panel formats the state after every timing and signal report.
    ZelkLink* l = &link;
    link.AddStateListener([l](StateEvent) { FormatState(l->state); });
}
