#include "zelk/reports/ParameterBytes.h"

#include "platform/Text.h"

DecodeStatus DecodeParameterBytes(const PayloadView& p, ParameterBytesReport& out)
{
    if (!p.has(0, 1) || p.length > kPacketBufferSize)
        return DecodeStatus::Length;
    out.sub = p.u8(0);
    out.count = p.length - 1;
    for (int i = 0; i < out.count; ++i)
        out.bytes[i] = p.u8(1 + i);
    return DecodeStatus::Ok;
}

ParameterRowText ParameterRow(const ParameterBytesReport& r, int index)
{
    if (index < 0 || index >= r.count)
        return {};
    const unsigned b = r.bytes[index];
    return {Fmt("%d", index + 1), Fmt("%02X", b), Fmt("%u", b)};
}
