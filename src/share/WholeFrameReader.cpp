#include "share/WholeFrameReader.h"

namespace {
constexpr uint8_t kDle = 0x10;
constexpr uint8_t kEtx = 0x03;
} // namespace

void WholeFrameReader::start(uint8_t id)
{
    m_packet[0] = id;
    m_length = 1;
    m_state = State::In;
}

void WholeFrameReader::feed(const uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        switch (m_state) {
        case State::Idle:
            if (b == kDle)
                m_state = State::Dle;
            break;
        case State::Dle:
            // A doubled DLE or a trailer outside a frame starts nothing.
            if (b == kDle || b == kEtx)
                m_state = State::Idle;
            else
                start(b);
            break;
        case State::In:
            if (b == kDle) {
                m_state = State::InDle;
            } else if (m_length >= kMaxPacket) {
                ++m_abandoned;
                reset();
            } else {
                m_packet[m_length++] = b;
            }
            break;
        case State::InDle:
            if (b == kDle) {
                if (m_length >= kMaxPacket) {
                    ++m_abandoned;
                    reset();
                    break;
                }
                m_packet[m_length++] = kDle;
                m_state = State::In;
            } else if (b == kEtx) {
                ++m_frames;
                m_state = State::Idle;
                if (m_frame)
                    m_frame(m_packet, m_length);
                m_length = 0;
            } else {
                ++m_abandoned;
                start(b);
            }
            break;
        }
    }
}
