// The keys of the reports the program routes, and the table that holds
// them. A new packet family is one entry in RouteTable.cpp and one decoder
// file in reports/.
#pragma once
#include "zelk/Routes.h"

namespace ZelkRoute {
constexpr RouteKey DataRequest{0x38};           // an indoor clock asks for satellite data
constexpr RouteKey GpsTime{0x41};
constexpr RouteKey PositionFix{0x42};
constexpr RouteKey SoftwareVersion{0x45};
constexpr RouteKey Health{0x46};
constexpr RouteKey SignalLevels{0x47};
constexpr RouteKey LlaFixSingle{0x4A};
constexpr RouteKey TimeAnswer{0x4E};
constexpr RouteKey IoOptions{0x55};
constexpr RouteKey VelocityFix{0x56};
constexpr RouteKey SystemData{0x58};
constexpr RouteKey SvEnable{0x59};
constexpr RouteKey RawMeasurements{0x5A};
constexpr RouteKey TrackingStatus{0x5C};
constexpr RouteKey Diagnostic{0x5F};            // family; codes by class and code
constexpr RouteKey RfRegister{0x5F, 0x01, 0x19};
constexpr RouteKey RfSpectrum{0x5F, 0x01, 0x1D};
constexpr RouteKey SatSelection{0x6D};
constexpr RouteKey EcefFixDouble{0x83};
constexpr RouteKey LlaFixDouble{0x84};
constexpr RouteKey ReceiverConfig{0xBB};
constexpr RouteKey Datum{0x8F, 0x15};
constexpr RouteKey LastFixExtended{0x8F, 0x20};
constexpr RouteKey ManufParams{0x8F, 0x41};
constexpr RouteKey ProdParams{0x8F, 0x42};
constexpr RouteKey PpsOutput{0x8F, 0x4A};
constexpr RouteKey PpsQualifier{0x8F, 0x4E};
constexpr RouteKey UtcGpsTiming{0x8F, 0xA2};
constexpr RouteKey PacketMasks{0x8F, 0xA5};
constexpr RouteKey DiscParams{0x8F, 0xA8};
constexpr RouteKey SurveyParams{0x8F, 0xA9};
constexpr RouteKey PrimaryTiming{0x8F, 0xAB};
constexpr RouteKey SupplementalTiming{0x8F, 0xAC};
constexpr RouteKey DiagReport{0x8F, 0xAF};      // family; codes by code
} // namespace ZelkRoute

// The program's entries, in the order they are listed (the diagnostic
// family's rows are added to them by RouteTable::core()).
std::vector<RouteEntry> CoreRouteEntries();
