#include "customer/VandrelFrame.h"

#include <array>
#include <cstring>

#include "zelk/Codec.h"

namespace {
// kCrc[0][i]: i in the high byte, shifted left eight times, XORed with
// 0x1021 whenever the bit shifted out was set. kCrc[k][i] is the same
// followed by k zero bytes, so eight bytes go through eight independent
// lookups (the register only reaches the first two of them).
using CrcTables = std::array<std::array<uint16_t, 256>, 8>;
constexpr CrcTables MakeCrcTables()
{
    CrcTables t{};
    for (int i = 0; i < 256; ++i) {
        uint16_t v = uint16_t(i << 8);
        for (int k = 0; k < 8; ++k)
            v = (v & 0x8000) ? uint16_t((v << 1) ^ 0x1021) : uint16_t(v << 1);
        t[0][size_t(i)] = v;
    }
    for (size_t k = 1; k < 8; ++k)
        for (size_t i = 0; i < 256; ++i)
            t[k][i] = uint16_t((t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 8]);
    return t;
}
constexpr CrcTables kCrc = MakeCrcTables();

constexpr int kTodCrcAt = 18;   // a time-of-day message's CRC covers bytes 2...17
} // namespace

uint16_t VandrelCrc16(const uint8_t* bytes, size_t count)
{
    uint16_t r = 0x1D0F;
    const uint8_t* p = bytes;
    for (; count >= 8; count -= 8, p += 8)
        r = uint16_t(kCrc[7][uint8_t((r >> 8) ^ p[0])] ^ kCrc[6][uint8_t(r ^ p[1])] ^ kCrc[5][p[2]] ^
                     kCrc[4][p[3]] ^ kCrc[3][p[4]] ^ kCrc[2][p[5]] ^ kCrc[1][p[6]] ^ kCrc[0][p[7]]);
    for (; count > 0; --count, ++p)
        r = uint16_t(kCrc[0][uint8_t((r >> 8) ^ *p)] ^ (r << 8));
    if (r == 0xAAC5 || r == 0xAACA)
        r = uint16_t(r + 0x30);
    return r;
}

void VandrelFrameParser::reset()
{
    m_state = State::Hunting;
    m_fill = 0;
}

void VandrelFrameParser::drop(VandrelDrop why)
{
    if (m_sink)
        m_sink->vandrelDropped(why, m_buffer, m_fill);
    reset();
}

void VandrelFrameParser::frameCrc()
{
    if (GetU16(m_buffer + m_expected) == VandrelCrc16(m_buffer, size_t(m_expected)))
        m_state = State::Trailer1;
    else
        drop(VandrelDrop::Crc);
}

void VandrelFrameParser::feed(uint8_t b)
{
    switch (m_state) {
    case State::Hunting:
        m_buffer[0] = b;
        m_fill = b == kVandrelSync ? 1 : 0;
        if (b == kVandrelSync)
            m_state = State::GotSync;
        return;
    case State::GotSync:
        m_buffer[m_fill++] = b;
        // A second 0xAA does not start a frame of its own.
        if (b == kVandrelTod)
            m_state = State::TodBody;
        else if (b == kVandrelGeneral)
            m_state = State::Length;
        else
            reset();
        return;
    case State::TodBody:
        m_buffer[m_fill++] = b;
        if (m_fill == kTodCrcAt)
            m_state = State::TodCrc;
        return;
    case State::TodCrc:
        m_buffer[m_fill++] = b;
        if (m_fill < kTodLength)
            return;
        if (GetU16(m_buffer + kTodCrcAt) == VandrelCrc16(m_buffer + 2, kTodCrcAt - 2)) {
            if (m_sink)
                m_sink->vandrelTod(m_buffer);
            reset();
        } else {
            drop(VandrelDrop::Crc);
        }
        return;
    case State::Length:
        m_buffer[m_fill++] = b;
        if (m_fill < 4)
            return;
        m_expected = GetU16(m_buffer + 2);
        // Below 16 there is no room for the frame and message headers.
        if (m_expected < kVandrelMinFrameLength || m_expected > kVandrelMaxFrameLength)
            drop(VandrelDrop::Length);
        else
            m_state = State::Body;
        return;
    case State::Body:
        m_buffer[m_fill++] = b;
        if (m_fill == m_expected)
            m_state = State::Crc;
        return;
    case State::Crc:
        m_buffer[m_fill++] = b;
        if (m_fill == m_expected + 2)
            frameCrc();
        return;
    case State::Trailer1:
        m_buffer[m_fill++] = b;
        if (b == kVandrelSync)
            m_state = State::Trailer2;
        else
            drop(VandrelDrop::Trailer);
        return;
    case State::Trailer2:
        m_buffer[m_fill++] = b;
        if (b != kVandrelTrailer) {
            drop(VandrelDrop::Trailer);
            return;
        }
        if (m_sink)
            m_sink->vandrelFrame(m_buffer, m_fill);
        reset();
        return;
    }
}

void VandrelFrameParser::feed(const uint8_t* bytes, size_t count)
{
    while (count > 0) {
        if (m_state == State::Hunting) {
            const void* at = std::memchr(bytes, kVandrelSync, count);
            if (!at) {
                m_fill = 0;
                return;
            }
            const size_t skip = size_t(static_cast<const uint8_t*>(at) - bytes);
            bytes += skip;
            count -= skip;
        } else if (m_state == State::Body || m_state == State::TodBody) {
            const bool tod = m_state == State::TodBody;
            const int target = tod ? kTodCrcAt : m_expected;
            const size_t want = size_t(target - m_fill);
            const size_t take = count < want ? count : want;
            std::memcpy(m_buffer + m_fill, bytes, take);
            m_fill += int(take);
            bytes += take;
            count -= take;
            if (m_fill == target)
                m_state = tod ? State::TodCrc : State::Crc;
            continue;
        }
        feed(*bytes++);
        --count;
    }
}

int BuildVandrelFrame(const uint8_t* message, int n, uint16_t destination, uint16_t source, uint8_t* out)
{
    if (n < 0 || n > kVandrelMaxMessage || (n > 0 && !message))
        return 0;
    const int length = n + kVandrelFrameHeader;
    out[0] = kVandrelSync;
    out[1] = kVandrelGeneral;
    PutU16(uint16_t(length), out + 2);
    PutU16(destination, out + 4);
    PutU16(source, out + 6);
    if (n > 0)
        std::memcpy(out + kVandrelFrameHeader, message, size_t(n));
    PutU16(VandrelCrc16(out, size_t(length)), out + length);
    out[length + 2] = kVandrelSync;
    out[length + 3] = kVandrelTrailer;
    return length + 4;
}
