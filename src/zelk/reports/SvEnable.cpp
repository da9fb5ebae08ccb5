#include "zelk/reports/SvEnable.h"

void BuildSvCommand(SvOperation op, uint8_t prn, uint8_t out[kSvCommandLength])
{
    out[0] = 0x39;
    out[1] = uint8_t(op);
    out[2] = prn;
}

DecodeStatus DecodeSvEnable(const PayloadView& p, SvEnableReport& out)
{
    if (p.length != kSvEnableLength)
        return DecodeStatus::Length;
    out.operation = p.u8(0);
    for (int i = 0; i < kSvCount; ++i)
        out.flags[i] = p.u8(1 + i);
    return DecodeStatus::Ok;
}
