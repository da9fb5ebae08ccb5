#include "zelk/reports/SignalPackets.h"

#include <cmath>
#include <cstdlib>

SvMark MarkForSatellite(const SatelliteSelection& selection, int32_t sv)
{
    if (sv == 0)
        return SvMark::None;
    for (int32_t e : selection.sv)
        if (e != 0 && std::abs(e) == sv)
            return e < 0 ? SvMark::Rejected : SvMark::Used;
    return SvMark::None;
}

DecodeStatus DecodeSignalLevels(const PayloadView& p, const SatelliteSelection& selection, SignalLevels& out)
{
    DecodeStatus status = DecodeStatus::Ok;
    int n = 0;
    if (!p.has(0, 1)) {
        status = DecodeStatus::Short;
    } else {
        n = p.u8(0);
        if (n > kLevelRows)
            n = kLevelRows;
    }
    int rows = 0;
    for (; rows < n; ++rows) {
        const int off = 1 + 5 * rows;
        if (!p.has(off, 5)) {
            status = DecodeStatus::Short;
            break;
        }
        out.sv[rows] = p.u8(off);
        const float level = p.single(off + 1);
        out.level[rows] = std::isnan(level) ? 0.0f : level;
    }
    out.rows = rows;
    for (int k = rows; k < kLevelRows; ++k) {
        out.sv[k] = 0;
        out.level[k] = 0;
    }
    out.usedCount = 0;
    // Without a selection (none received yet, or the offline decoder) every
    // row is unmarked; the search per row is skipped.
    bool anySelected = false;
    for (int32_t e : selection.sv)
        anySelected |= e != 0;
    for (int k = 0; k < kLevelRows; ++k) {
        out.mark[k] = anySelected ? MarkForSatellite(selection, out.sv[k]) : SvMark::None;
        if (out.mark[k] == SvMark::Used)
            ++out.usedCount;
    }
    for (float& l : out.levelByPrn)
        l = 0;
    for (int k = 0; k < kLevelRows; ++k)
        if (out.sv[k] >= 1 && out.sv[k] <= 32)
            out.levelByPrn[out.sv[k]] = out.level[k];
    return status;
}

DecodeStatus DecodeSatelliteSelection(const PayloadView& p, SatelliteSelection& out)
{
    for (int32_t& e : out.sv)
        e = 0;
    out.count = 0;
    out.fixMode = p.has(0, 1) ? p.u8(0) : 0;
    float* dops[] = {&out.pdop, &out.hdop, &out.vdop, &out.tdop};
    for (int i = 0; i < 4; ++i)
        *dops[i] = p.has(1 + 4 * i, 4) ? p.single(1 + 4 * i) : 0.0f;
    if (p.length < 17)
        return DecodeStatus::Short;
    for (int off = 17; off < p.length && out.count < kLevelRows; ++off)
        out.sv[out.count++] = int8_t(p.u8(off));
    return DecodeStatus::Ok;
}

DecodeStatus DecodeSignalLevelsReport(const PayloadView& p, ReceiverState& state, SignalLevels& out)
{
    return DecodeSignalLevels(p, state.selection, out);
}

void DescribeSignalLevels(const SignalLevels& levels, FieldSink& f)
{
    f.beginArray("sats");
    for (int k = 0; k < levels.rows; ++k) {
        f.beginObject({});
        f.field("prn", levels.sv[k]);
        f.field("level", levels.level[k]);
        f.endObject();
    }
    f.endArray();
}

void DescribeSatelliteSelection(const SatelliteSelection& sel, FieldSink& f)
{
    f.field("pdop", sel.pdop);
    f.field("hdop", sel.hdop);
    f.field("vdop", sel.vdop);
    f.field("tdop", sel.tdop);
    f.beginArray("sats");
    for (int k = 0; k < sel.count; ++k)
        f.field({}, sel.sv[k]);
    f.endArray();
}
