#include "zelk/RouteTable.h"

#include "zelk/reports/AidingPackets.h"
#include "zelk/reports/DiscPackets.h"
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
        MakeRoute<SystemDataHeader, DecodeSystemDataHeader, DescribeSystemDataHeader>(R::SystemData, 4,
                                                                                      "GPS system data", Partial()),
        MakeRoute<TrackingStatusReport, DecodeTrackingStatus, DescribeTrackingStatus>(
            R::TrackingStatus, kTrackingStatusFlagsLength, "tracking status", Partial()),

        // Reports kept whole until a window of their own decodes them.
        MakeRawRoute(R::SoftwareVersion, "software version"),
        MakeRawRoute(R::SvEnable, "satellite enable/disable state"),
        MakeRawRoute(R::RawMeasurements, "raw measurements"),
        MakeRawRoute(R::Diagnostic, "diagnostic reports"),
        MakeRawRoute(R::ManufParams, "manufacturing parameters"),
        MakeRawRoute(R::ProdParams, "production parameters"),
        MakeRawRoute(R::DiagReport, "diagnostic report"),
    };
}

const RouteTable& RouteTable::core()
{
    static const RouteTable table(CoreRouteEntries());
    return table;
}
