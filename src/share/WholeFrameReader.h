// Cuts a byte stream into whole DLE-framed packets, strictly: a packet is
// DLE, id, payload (DLE doubled), DLE ETX and nothing else. Bytes outside a
// frame are ignored, and a frame that is cut short (by a new DLE-id) or runs
// past the longest packet is abandoned, never passed on in part. Plain C++.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

class WholeFrameReader {
public:
    static constexpr int kMaxPacket = 1024;   // id and payload

    // Gets each whole packet, id first, DLE pairs undone.
    using FrameFn = std::function<void(const uint8_t* packet, int length)>;
    explicit WholeFrameReader(FrameFn frame = nullptr) : m_frame(std::move(frame)) {}

    void feed(const uint8_t* bytes, size_t count);
    void reset() { m_state = State::Idle; m_length = 0; }

    uint64_t frames() const { return m_frames; }
    uint64_t abandoned() const { return m_abandoned; }

private:
    enum class State : uint8_t { Idle, Dle, In, InDle };
    void start(uint8_t id);

    FrameFn m_frame;
    State m_state = State::Idle;
    uint8_t m_packet[kMaxPacket];
    int m_length = 0;
    uint64_t m_frames = 0, m_abandoned = 0;
};
