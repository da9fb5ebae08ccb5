#include "CoreDecoders.h"
#include "FuzzSupport.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "zelk/reports/DiagPackets.h"
#include "diag/ErrorLog.h"
#include "display/StatusTexts.h"
#include "rf/Spectrum.h"
#include "zelk/reports/InfoReports.h"
#include "zelk/reports/LeapSecond.h"

namespace {
void KeepText(const std::string& s)
{
    volatile size_t n = s.size();
    (void)n;
}

// Reads every payload byte through the view. A view whose length reaches
// beyond the packet buffer shows up under the address sanitizer here.
void ReadWholePayload(const ZelkPacket& p) { ReadBytes(p.payload.data, p.payload.length); }

// Reads every field of a decoded record, so that a value built from bytes
// beyond the packet shows up under the sanitizers.
class ReadAllFields : public FieldSink {
public:
    FUZZ_CHECKER void field(std::string_view, uint64_t v) override { m_sum = m_sum + unsigned(v); }
    FUZZ_CHECKER void field(std::string_view, int64_t v) override { m_sum = m_sum + unsigned(v); }
    FUZZ_CHECKER void field(std::string_view, float v) override { m_sum = m_sum + unsigned(v == v); }
    FUZZ_CHECKER void field(std::string_view, double v) override { m_sum = m_sum + unsigned(v == v); }
    FUZZ_CHECKER void field(std::string_view, std::string_view t) override { m_sum = m_sum + unsigned(t.size()); }
    void beginArray(std::string_view) override {}
    void endArray() override {}
    void beginObject(std::string_view) override {}
    void endObject() override {}

private:
    volatile unsigned m_sum = 0;
};

// The texts the diagnostics window and the UTC window make of their reports.
void FormatReports(ZelkLink& link, std::vector<Subscription>& subs)
{
    const RouteTable& table = link.routes().table();
    for (int r = 0; r < table.size(); ++r)
        if (table[r].record == RecordTagOf<DiagReport>())
            subs.push_back(link.routes().subscribe<DiagReport>(table[r].key, [](const DiagReport& d) {
                KeepText(HexBytes(d.payload, 64));
                if (d.route && d.route->kind == DiagReportKind::ErrorLogEntry && d.decoded == DecodeStatus::Ok)
                    KeepText(ErrorLogLine(d.error));
            }));
    subs.push_back(link.routes().subscribe<SystemDataReport>(ZelkRoute::SystemData, [](const SystemDataReport& r) {
        if (r.utc)
            KeepText(LeapSecondText(LeapSecondFor(r.parameters, r.parameters.wnT)));
    }));
}

// Makes `text` of `value` again only when the value's bytes differ from the
// last time this place asked: the same value gives the same text. Each
// place is its own instantiation (its own lambda), with its own last value.
template <typename T, typename Text>
void TextOf(const T& value, Text&& text)
{
    static_assert(std::is_trivially_copyable_v<T>);
    static unsigned char last[sizeof(T)];
    static bool have = false;
    if (have && std::memcmp(&value, last, sizeof(T)) == 0)
        return;
    std::memcpy(last, &value, sizeof(T));
    have = true;
    text(value);
}

// The texts the status panel makes of the receiver state after each report
// (each made again when what it shows changed).
void FormatState(const ReceiverState& s)
{
    const SupplementalTiming& ac = s.supplemental;
    TextOf(ac.receiverMode, [](auto v) { KeepText(ReceiverModeText(v)); });
    TextOf(ac.gpsStatus, [](auto v) { KeepText(GpsStatusText(v)); });
    TextOf(ac.discMode, [](auto v) { KeepText(DiscModeText(v)); });
    TextOf(ac.discActivity, [](auto v) { KeepText(DiscActivityText(v)); });
    TextOf(ac.temperature, [](auto v) {
        KeepText(TemperatureText(v, false));
        KeepText(TemperatureText(v, true));
    });
    TextOf(std::array<double, 2>{double(ac.latitude), double(ac.longitude)}, [&ac](const auto&) {
        const DegreesMinutesText lat = LatitudeText(ac.latitude), lon = LongitudeText(ac.longitude);
        KeepText(lat.minutes + lon.minutes);
    });
    const PrimaryTiming& ab = s.primary;
    TextOf(ab.timingFlags, [](auto v) {
        KeepText(TimingModeText(v));
        KeepText(UtcInfoText(v));
    });
    TextOf(ab.month, [](auto v) { KeepText(MonthShortName(v)); });
    TextOf(std::array<int64_t, 3>{int64_t(ab.day), int64_t(ab.month), int64_t(ab.year)},
           [&ab](const auto&) { KeepText(DateText(ab.day, ab.month, ab.year)); });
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

    FormatReports(link, subs);

    // A completed spectrum snapshot runs the FFT on the bytes received, as
    // the analyzer window does.
    subs.push_back(link.routes().subscribe<SpectrumBlock>(ZelkRoute::RfSpectrum, [](const SpectrumBlock& block) {
        static SpectrumSnapshot snapshot;
        if (snapshot.addBlock(block)) {
            volatile float peak = snapshot.stats().mean;
            (void)peak;
        }
    }));

    // The status panel formats the state after every timing and signal report.
    ZelkLink* l = &link;
    subs.push_back(link.events.stateChanged.connect([l](StateEvent) { FormatState(l->state()); }));
}
