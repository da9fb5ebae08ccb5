// DLE framing of one packet for the wire: DLE, id and payload with every DLE
// doubled, DLE ETX. Used by the transmit path and the simulated receiver.
#pragma once
#include <cstddef>
#include <cstdint>

#include "zelk/PortChannel.h"

// Size of the frame of `length` bytes (id first).
inline size_t FramedSize(const uint8_t* bytes, size_t length)
{
    size_t stuffed = 0;
    for (size_t i = 0; i < length; ++i)
        stuffed += bytes[i] == kDLE;
    return length + stuffed + 3;
}

// Writes the frame into `out`, which holds at least FramedSize bytes; returns its size.
inline size_t EncodeFrame(const uint8_t* bytes, size_t length, uint8_t* out)
{
    size_t n = 0;
    out[n++] = kDLE;
    for (size_t i = 0; i < length; ++i) {
        if (bytes[i] == kDLE)
            out[n++] = kDLE;
        out[n++] = bytes[i];
    }
    out[n++] = kDLE;
    out[n++] = kETX;
    return n;
}
