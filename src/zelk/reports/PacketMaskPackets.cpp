#include "zelk/reports/PacketMaskPackets.h"

#include <iterator>

#include "zelk/ZelkLink.h"

namespace {
const BitBox kMaskBoxes[] = {
    {0, 0, "CheckBox_Mask0_B0", "Primary Timing (8F-AB) (Bit 0)"},
    {0, 2, "CheckBox_Mask0_B2", "Supp Timing (8F-AC) (Bit 2)"},
    {0, 6, "CheckBox_Mask0_B6", "Auto Event Packets (Bit 6)"},
    {1, 14, "CheckBox_Mask1_B14", "Bias and Bias Rate in 8F-AC"},
    {1, 15, "CheckBox_Mask1_B15", "Corvane Diagnostics"},
};
const BitBox kOptionBoxes[] = {
    {0, 0, "CheckBox_PosB0", "XYZ ECEF (42 or 83) (Bit 0)"},
    {0, 1, "CheckBox_PosB1", "LLA (4A or 84) (Bit 1)"},
    {0, 2, "CheckBox_PosB2", "MSL Altitude (Bit 2)"},
    {0, 4, "CheckBox_PosB4", "Double-precision (Bit 4)"},
    {1, 0, "CheckBox_VelB0", "XYZ ECEF (43) (Bit 0)"},
    {1, 1, "CheckBox_VelB1", "ENU (56) (Bit 1)"},
    {2, 0, "CheckBox_TimB0", "UTC Time (Bit 0)"},
    {3, 0, "CheckBox_AuxB0", "Raw Meas (5A) (Bit 0)"},
    {3, 3, "CheckBox_AuxB3", "Output dBc/Hz (Bit 3)"},
};
const char* const kOptionBytes[] = {"Position (Byte 0)", "Velocity (Byte 1)", "Timing (Byte 2)",
                                    "Auxiliary (Byte 3)"};
} // namespace

const BitBox* MaskBoxes(int* count)
{
    *count = int(std::size(kMaskBoxes));
    return kMaskBoxes;
}

const BitBox* OptionBoxes(int* count)
{
    *count = int(std::size(kOptionBoxes));
    return kOptionBoxes;
}

const char* OptionByteCaption(int byte) { return (byte >= 0 && byte < 4) ? kOptionBytes[byte] : ""; }

void SendPacketMasks(ZelkLink& link, const PacketMasks& m)
{
    uint8_t pkt[6] = {0x8E, 0xA5};
    PutU16(m.mask0, pkt + 2);
    PutU16(m.mask1, pkt + 4);
    link.SendMainPacket(int(sizeof pkt), pkt);
}

bool DecodePacketMasks(const PayloadView& p, PacketMasks& out)
{
    if (!p.has(1, 4))
        return false;
    out.mask0 = p.u16(1);
    out.mask1 = p.u16(3);
    return true;
}

void SendIoOptions(ZelkLink& link, const IoOptionBytes& options)
{
    const uint8_t pkt[5] = {0x35, options[0], options[1], options[2], options[3]};
    link.SendMainPacket(int(sizeof pkt), pkt);
}

bool DecodeIoOptions(const PayloadView& p, IoOptionBytes& out)
{
    if (!p.has(0, 4))
        return false;
    for (int i = 0; i < 4; ++i)
        out[size_t(i)] = p.u8(i);
    return true;
}

bool SendDatum(ZelkLink& link, int64_t index)
{
    if (index < kDatumMin || index > kDatumMax)
        return false;
    const uint16_t v = uint16_t(index);
    link.SendShortPacket(0x8E, 0x15, uint8_t(v >> 8), uint8_t(v));
    return true;
}

bool DecodeDatum(const PayloadView& p, uint16_t& index)
{
    if (!p.has(1, 2))
        return false;
    index = p.u16(1);
    return true;
}

void RequestPacketMasks(ZelkLink& link)
{
    link.SendShortPacket(0x8E, 0xA5);
    link.SendShortPacket(0x35);
    link.SendShortPacket(0x8E, 0x15);
}
