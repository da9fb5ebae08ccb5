// Customer-protocol bytes for tests: messages, frames and time-of-day
// frames as the receiver sends them, and the message inside a sent frame.
#pragma once
#include <cstdint>
#include <vector>

#include "customer/VandrelFrame.h"
#include "customer/VandrelMessages.h"
#include "zelk/Codec.h"

namespace custtest {
using Bytes = std::vector<uint8_t>;

inline Bytes Message(uint16_t id, uint16_t v1 = 0, uint16_t v2 = 0, uint16_t v3 = 0, const Bytes& payload = {})
{
    Bytes m(8);
    BuildVandrelCommand(id, v1, v2, v3, m.data());
    m.insert(m.end(), payload.begin(), payload.end());
    return m;
}

inline Bytes Framed(const Bytes& message, uint16_t dst = 0x0000, uint16_t src = 0xFD60)
{
    Bytes f(message.size() + kVandrelFrameOverhead);
    f.resize(size_t(BuildVandrelFrame(message.data(), int(message.size()), dst, src, f.data())));
    return f;
}

inline Bytes Tod(uint32_t gpsSeconds, uint16_t utc, uint8_t status, uint8_t error)
{
    Bytes t(kTodLength, 0);
    t[0] = 0xAA;
    t[1] = 0xCC;
    PutU32(gpsSeconds, t.data() + 9);
    PutU16(utc, t.data() + 13);
    t[15] = status;
    t[16] = error;
    PutU16(VandrelCrc16(t.data() + 2, 16), t.data() + 18);
    return t;
}

// The message of a general frame (frame header, CRC and trailer taken off).
inline Bytes MessageOf(const Bytes& frame)
{
    if (frame.size() < size_t(kVandrelFrameOverhead))
        return {};
    return Bytes(frame.begin() + kVandrelFrameHeader, frame.end() - 4);
}

inline Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
} // namespace custtest
