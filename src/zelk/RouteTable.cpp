#include "zelk/RouteTable.h"

#include "zelk/reports/DiagPackets.h"
#include "zelk/reports/AidingPackets.h"
#include "zelk/reports/DiscPackets.h"
#include "zelk/reports/InfoReports.h"
#include "zelk/reports/PacketMaskPackets.h"
#include "zelk/reports/ReceiverConfigPackets.h"
#include "zelk/reports/RfReports.h"
#include "zelk/reports/SignalPackets.h"
#include "zelk/reports/SurveyPositionPackets.h"
#include "zelk/reports/TimingOutputPackets.h"
#include "zelk/reports/TimingPackets.h"

namespace {
template <typename R, R ReceiverState::*Member>
void* StatePart(ReceiverState& s)
{
    return &(s.*Member);
}

RouteOptions State(void* (*slot)(ReceiverState&), bool partial, RouteStep step = RouteStep::None)
{
    RouteOptions o;
    o.stateSlot = slot;
    o.partial = partial;
    o.step = step;
    return o;
}
// A report shorter than its layout hands on the fields it held.
RouteOptions Partial()
{
    RouteOptions o;
    o.partial = true;
    return o;
}
} // namespace

std::vector<RouteEntry> CoreRouteEntries()
{
    namespace R = ZelkRoute;
    using S = ReceiverState;
    return {
        // The status reports: decoded into the receiver state. 8F-AB and 8F-AC
        // are of fixed size; the others hand on as much as they held.
        MakeRoute<PositionFix, DecodePositionFix>(R::PositionFix, 0, "position fix, ECEF single",
                                                  State(StatePart<PositionFix, &S::positionFix>, true)),
        MakeRoute<SignalLevels, DecodeSignalLevelsReport, DescribeSignalLevels>(
            R::SignalLevels, 0, "signal levels",
            State(StatePart<SignalLevels, &S::levels>, true, RouteStep::SignalLevels)),
        MakeRoute<VelocityFix, DecodeVelocityFix>(R::VelocityFix, 0, "velocity fix",
                                                  State(StatePart<VelocityFix, &S::velocityFix>, true)),
        MakeRoute<SatelliteSelection, DecodeSatelliteSelection, DescribeSatelliteSelection>(
            R::SatSelection, 0, "satellite selection", State(StatePart<SatelliteSelection, &S::selection>, true)),
        MakeRoute<PrimaryTiming, DecodePrimaryTimingReport, DescribePrimaryTiming>(
            R::PrimaryTiming, 0, "primary timing",
            State(StatePart<PrimaryTiming, &S::primary>, false, RouteStep::PrimaryTiming)),
        MakeRoute<SupplementalTiming, DecodeSupplementalTimingReport, DescribeSupplementalTiming>(
            R::SupplementalTiming, 0, "supplemental timing",
            State(StatePart<SupplementalTiming, &S::supplemental>, false, RouteStep::SupplementalTiming)),

        // The setup windows' reports.
        MakeRoute<IoOptionBytes, DecodeIoOptions>(R::IoOptions, 0, "I/O options"),
        MakeRoute<ReceiverConfig, DecodeReceiverConfig>(R::ReceiverConfig, 0, "receiver configuration"),
        MakeRoute<uint16_t, DecodeDatum>(R::Datum, 0, "datum"),
        MakeRoute<PpsOutputConfig, DecodePpsOutput>(R::PpsOutput, 0, "PPS output"),
        MakeRoute<uint8_t, DecodePpsQualifier>(R::PpsQualifier, 0, "PPS qualifier"),
        MakeRoute<uint8_t, DecodeUtcGpsTiming>(R::UtcGpsTiming, 0, "UTC/GPS timing"),
        MakeRoute<PacketMasks, DecodePacketMasks>(R::PacketMasks, 0, "packet masks"),
        MakeRoute<DiscParams, DecodeDiscParams>(R::DiscParams, 0, "disciplining parameters"),
        MakeRoute<SurveyParams, DecodeSurveyParams>(R::SurveyParams, 0, "self-survey parameters"),

        // The RF front end's diagnostic reports.
        MakeRoute<RfRegisterReport, DecodeRfRegisterReport, DescribeRfRegisterReport>(R::RfRegister, 0, "RF register"),
        MakeRoute<SpectrumBlock, DecodeSpectrumBlock, DescribeSpectrumBlock>(R::RfSpectrum, 0, "RF spectrum block"),

        // The reports of a reference receiver and an indoor clock unit that
        // the IndoorClock tool reads.
        MakeRoute<GpsTimeReport, DecodeGpsTime, DescribeGpsTime>(R::GpsTime, kGpsTimeLength, "GPS time"),
        MakeRoute<HealthReport, DecodeHealthReport, DescribeHealthReport>(R::Health, 1, "health"),
        MakeRoute<TimeAnswer, DecodeTimeAnswer, DescribeTimeAnswer>(R::TimeAnswer, 0, "GPS time answer"),
        MakeRoute<LlaFix, DecodeLlaFixSingle, DescribeLlaFix>(R::LlaFixSingle, kLlaSingleLength,
                                                              "position fix, LLA single"),
        MakeRoute<EcefFix, DecodeEcefFixDouble, DescribeEcefFix>(R::EcefFixDouble, kFixDoubleLength,
                                                                 "position fix, ECEF double"),
        MakeRoute<LlaFix, DecodeLlaFixDouble, DescribeLlaFix>(R::LlaFixDouble, kFixDoubleLength,
                                                              "position fix, LLA double"),
        MakeRoute<LlaFix, DecodeLastFixExtended, DescribeLlaFix>(R::LastFixExtended, kLastFixLength,
                                                                 "last fix with extended information"),
        MakeRoute<DataRequest, DecodeDataRequest, DescribeDataRequest>(R::DataRequest, kDataRequestLength,
                                                                       "satellite data request"),

        // The information windows' reports; a window shows the bytes of one
        // it cannot decode, so the record always comes, with its result.
        MakeCheckedRoute<SoftwareVersionReport, DecodeSoftwareVersion, DescribeSoftwareVersion>(R::SoftwareVersion,
                                                                                                 "software version"),
        MakeCheckedRoute<SvEnableReport, DecodeSvEnable, DescribeSvEnable>(R::SvEnable,
                                                                           "satellite enable/disable state"),
        MakeCheckedRoute<RawMeasurementReport, DecodeRawMeasurement, DescribeRawMeasurement>(R::RawMeasurements,
                                                                                              "raw measurements"),
        MakeCheckedRoute<TrackingStatusReport, DecodeTrackingStatus, DescribeTrackingStatus>(R::TrackingStatus,
                                                                                              "tracking status"),
        MakeRoute<ParameterBytesReport, DecodeParameterBytes>(R::ManufParams, 0, "manufacturing parameters"),
        MakeRoute<ParameterBytesReport, DecodeParameterBytes>(R::ProdParams, 0, "production parameters"),
        MakeRoute<SystemDataReport, DecodeSystemDataReport, DescribeSystemDataReport>(
            R::SystemData, 0, "GPS system data", Partial()),

        // Families whose rows are added below; what no row takes is kept whole.
        MakeRawRoute(R::Diagnostic, "diagnostic reports"),
        MakeRawRoute(R::DiagReport, "diagnostic report"),
    };
}

// The diagnostic family's rows, by class and code (0x5F; class 0x50 by the
// first byte of its key) and by code (8F-AF). The RF front end's two rows
// have records of their own above.
static void AddDiagnosticRoutes(std::vector<RouteEntry>& table)
{
    int count = 0;
    const DiagRoute* rows = DiagRoutes(count);
    RouteOptions partial;
    partial.partial = true;
    for (int i = 0; i < count; ++i) {
        const DiagRoute& r = rows[i];
        if (r.kind == DiagReportKind::RfRegisters || r.kind == DiagReportKind::RfSpectrum)
            continue;
        const RouteKey key = r.id == 0x5F ? RouteKey(0x5F, r.level1, r.level1 == 0x50 ? r.key >> 8 : r.key)
                                          : RouteKey(0x8F, 0xAF, r.key);
        table.push_back(MakeRoute<DiagReport, DecodeDiagReport, DescribeDiagReport>(key, 0, r.name, partial));
    }
}

const RouteTable& RouteTable::core()
{
    static const RouteTable table([] {
        std::vector<RouteEntry> entries = CoreRouteEntries();
        AddDiagnosticRoutes(entries);
        return entries;
    }());
    return table;
}
