// The offline form of a customer-protocol stream (zelk-decode --customer):
// every frame the window's parser finds or drops, as one JSON object per
// line, with the fields of the messages the windows decode.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "customer/VandrelFrame.h"

class CustomerDecodeWriter : private VandrelFrameSink {
public:
    // Takes each line; false when it could not (the writer then stops).
    using Sink = std::function<bool(const char* text, size_t length)>;

    explicit CustomerDecodeWriter(Sink sink);
    // Received bytes in any blocks; a frame cut off at the end is not printed.
    void feed(const uint8_t* bytes, size_t count);
    // Starts again as a new writer would: a frame cut off so far is
    // forgotten, nothing is counted and a refusing sink is forgiven.
    void reset();

    bool failed() const { return m_failed; }
    uint64_t frames() const { return m_frames; }

private:
    void vandrelFrame(const uint8_t* frame, int length) override;
    void vandrelTod(const uint8_t* tod) override;
    void vandrelDropped(VandrelDrop why, const uint8_t* bytes, int count) override;
    void emitLine(std::string& line);

    Sink m_sink;
    std::string m_line;   // the line being made; its room kept from frame to frame
    VandrelFrameParser m_parser;
    bool m_failed = false;
    uint64_t m_frames = 0;
};
