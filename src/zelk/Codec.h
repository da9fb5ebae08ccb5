// Big-endian field readers and writers of the ZELK wire format. The host
// byte order does not matter: every field is assembled byte by byte.
#pragma once
#include <cstdint>
#include <cstring>

inline uint16_t GetU16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

inline uint32_t GetU32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline uint64_t GetU64(const uint8_t* p) { return (uint64_t(GetU32(p)) << 32) | GetU32(p + 4); }

inline float GetSingle(const uint8_t* p)
{
    const uint32_t bits = GetU32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

inline double GetDouble(const uint8_t* p)
{
    const uint64_t bits = GetU64(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

inline void PutU16(uint16_t v, uint8_t* out)
{
    out[0] = uint8_t(v >> 8);
    out[1] = uint8_t(v);
}

inline void PutU32(uint32_t v, uint8_t* out)
{
    out[0] = uint8_t(v >> 24);
    out[1] = uint8_t(v >> 16);
    out[2] = uint8_t(v >> 8);
    out[3] = uint8_t(v);
}

inline void PutU64(uint64_t v, uint8_t* out)
{
    PutU32(uint32_t(v >> 32), out);
    PutU32(uint32_t(v), out + 4);
}

inline void PutSingle(float v, uint8_t* out)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    PutU32(bits, out);
}

inline void PutDouble(double v, uint8_t* out)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    PutU64(bits, out);
}

// Bounded view of one received payload (sub-code included for 0x8E/0x8F).
// Decoders read through it so that a short packet can never yield bytes
// beyond its own length: a field that does not fit reads as absent.
struct PayloadView {
    const uint8_t* data = nullptr;
    int length = 0;

    bool has(int offset, int width) const { return offset >= 0 && width >= 0 && offset + width <= length; }
    uint8_t u8(int off) const { return data[off]; }
    uint16_t u16(int off) const { return GetU16(data + off); }
    uint32_t u32(int off) const { return GetU32(data + off); }
    float single(int off) const { return GetSingle(data + off); }
    double dbl(int off) const { return GetDouble(data + off); }
};
