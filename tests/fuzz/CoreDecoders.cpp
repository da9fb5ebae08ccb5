#include "CoreDecoders.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "zelk/reports/DiagPackets.h"
#include "diag/ErrorLog.h"
#include "display/StatusTexts.h"
#include "rf/Spectrum.h"

namespace {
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

// Reads every field of a decoded record, so that a value built from bytes
// beyond the packet shows up under the sanitizers.
class ReadAllFields : public FieldSink {
public:
    void field(std::string_view, uint64_t v) override { m_sum = m_sum + unsigned(v); }
    void field(std::string_view, int64_t v) override { m_sum = m_sum + unsigned(v); }
    void field(std::string_view, float v) override { m_sum = m_sum + unsigned(v == v); }
    void field(std::string_view, double v) override { m_sum = m_sum + unsigned(v == v); }
    void field(std::string_view, std::string_view t) override { m_sum = m_sum + unsigned(t.size()); }
    void beginArray(std::string_view) override {}
    void endArray() override {}
    void beginObject(std::string_view) override {}
    void endObject() override {}

private:
    volatile unsigned m_sum = 0;
};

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

void RegisterCoreDecoders(ZelkLink& link, std::vector<Subscription>& subs)
{
    // Every route reads its whole payload and has its record decoded; a
    // route that describes its fields has each of them read.
    const RouteTable& table = link.routes().table();
    for (int r = 0; r < table.size(); ++r) {
        subs.push_back(link.routes().subscribePackets(table[r].key, ReadWholePayload));
        subs.push_back(link.routes().subscribeRecord(r, [&table, r](const void* record, const ZelkPacket&) {
            static ReadAllFields sink;
            if (table[r].fields)
                table[r].fields(record, sink);
        }));
    }

    // A completed spectrum snapshot runs the FFT on the bytes received, as
    // the analyzer window does.
    subs.push_back(link.routes().subscribe<SpectrumBlock>(ZelkRoute::RfSpectrum, [](const SpectrumBlock& block) {
        static SpectrumSnapshot snapshot;
        if (snapshot.addBlock(block)) {
            volatile float peak = snapshot.stats().mean;
            (void)peak;
        }
    }));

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
    subs.push_back(link.events.stateChanged.connect([l](StateEvent) { FormatState(l->state()); }));
}
