#include "zelk/reports/SurveyPositionPackets.h"

#include <cfloat>
#include <cmath>

#include "zelk/ZelkLink.h"

void BuildSurveyParams(const SurveyParams& s, std::array<uint8_t, kSurveyParamsLength>& out)
{
    out.fill(0);
    out[0] = 0x8E;
    uint8_t* p = out.data() + 1;
    p[0] = 0xA9;
    p[1] = s.enabled ? 1 : 0;
    p[2] = s.savePosition ? 1 : 0;
    PutU32(s.length, p + 3);
}

void SendSurveyParams(ZelkLink& link, const SurveyParams& s)
{
    std::array<uint8_t, kSurveyParamsLength> pkt;
    BuildSurveyParams(s, pkt);
    link.SendMainPacket(int(pkt.size()), pkt.data());
}

void RequestSurveyParams(ZelkLink& link) { link.SendShortPacket(0x8E, 0xA9); }

bool DecodeSurveyParams(const PayloadView& p, SurveyParams& out)
{
    if (!p.has(0, kSurveyParamsMinReport))
        return false;
    out.enabled = p.u8(1) != 0;
    out.savePosition = p.u8(2) != 0;
    out.length = p.u32(3);
    return true;
}

void SendPositionCommand(ZelkLink& link, uint8_t command) { link.SendShortPacket(0x8E, 0xA6, command); }

bool PositionValueFinite(double value, bool doublePrecision)
{
    return std::isfinite(value) && (doublePrecision || std::fabs(value) <= double(FLT_MAX));
}

int BuildAccuratePosition(const AccuratePosition& pos, std::array<uint8_t, kAccuratePositionDoubleLength>& out)
{
    for (double v : {pos.latitude, pos.longitude, pos.altitude})
        if (!PositionValueFinite(v, pos.doublePrecision))
            return 0;
    out.fill(0);
    out[0] = 0x32;
    if (pos.doublePrecision) {
        PutDouble(pos.latitude, &out[1]);
        PutDouble(pos.longitude, &out[9]);
        PutDouble(pos.altitude, &out[17]);
        return kAccuratePositionDoubleLength;
    }
    PutSingle(float(pos.latitude), &out[1]);
    PutSingle(float(pos.longitude), &out[5]);
    PutSingle(float(pos.altitude), &out[9]);
    return kAccuratePositionSingleLength;
}

bool SendAccuratePosition(ZelkLink& link, PortChannel& channel, const AccuratePosition& pos)
{
    std::array<uint8_t, kAccuratePositionDoubleLength> pkt;
    const int n = BuildAccuratePosition(pos, pkt);
    if (n == 0)
        return false;
    if (channel.open)
        link.SendPacket(n, pkt.data(), channel);
    return true;
}
