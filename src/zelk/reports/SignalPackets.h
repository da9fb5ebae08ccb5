// Decoders of the signal-level report 0x47 and the satellite selection 0x6D.
#pragma once
#include "zelk/reports/ReceiverState.h"
#include "zelk/reports/TimingPackets.h"

// 0x47: count, then (satellite number U8, level single) per entry. The
// count is clamped to 12; an entry that does not fit in the packet ends
// decoding (Short). The rows are coloured by `selection` as it stands.
DecodeStatus DecodeSignalLevels(const PayloadView& p, const SatelliteSelection& selection, SignalLevels& out);

// 0x47 as the dispatcher decodes it: marked by the selection in `state`.
DecodeStatus DecodeSignalLevelsReport(const PayloadView& p, ReceiverState& state, SignalLevels& out);
void DescribeSignalLevels(const SignalLevels& levels, FieldSink& f);
void DescribeSatelliteSelection(const SatelliteSelection& sel, FieldSink& f);

// 0x6D: fix mode/count byte, PDOP, HDOP, VDOP, TDOP, then one signed
// satellite number per remaining byte (at most 12 kept).
DecodeStatus DecodeSatelliteSelection(const PayloadView& p, SatelliteSelection& out);

// The mark of satellite `sv` by the selection: the first entry e with |e| = sv.
SvMark MarkForSatellite(const SatelliteSelection& selection, int32_t sv);
