// One serial port and the state that cuts its byte stream into ZELK packets.
//
// Wire framing: DLE (0x10), id, payload with every 0x10 doubled, DLE ETX
// (0x10 0x03). There is no length and no checksum, so the framer works only
// from the DLE pairs. All buffers are part of the record: nothing is
// allocated per byte or per packet.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/SerialTransport.h"
#include "zelk/Subscription.h"

constexpr uint8_t kDLE = 0x10;
constexpr uint8_t kETX = 0x03;
constexpr int kReceiveBufferSize = 65536;
constexpr int kPacketBufferSize = 1024;

struct PortChannel {
    int32_t readPosition = 0;    // next unframed byte in receiveBuffer
    int32_t assemblyLength = 0;  // payload bytes collected for the packet being assembled
    uint32_t bytesPending = 0;   // bytes of the last read not yet framed
    int32_t packetLength = 0;    // payload length of the packet just completed
    uint32_t spareCounter = 0;
    uint8_t spareFlags[2] = {0, 0};
    bool dleSeen = false;        // previous byte was an unpaired DLE
    bool open = false;           // senders and the dispatcher do nothing while false
    bool activityA = false;      // the main timer's copy of B (silence detection)
    bool activityB = false;      // set by the dispatcher on every accepted packet
    bool activityC = false;
    uint32_t spareWord = 0;
    int32_t portNumber = 0;      // COM number 1...99, 0 when the device has none
    int32_t packetId = 0;        // id of the packet being assembled / just completed
    bool inFrame = false;        // a DLE-id opened the packet being assembled
    // What the framer did since the program started (opening does not clear
    // them): packets completed by DLE ETX, and frames abandoned because a
    // DLE-id cut them short or they ran past kPacketBufferSize.
    uint64_t framesReceived = 0;
    uint64_t framesDropped = 0;
    // The machine's time (ns since 1970 UTC) at which the first byte of the
    // packet being assembled / just completed arrived, as the transport
    // stamped it; 0 when unknown (a replay, a transport without stamps).
    int64_t frameArrivalNs = 0;
    std::string deviceName;      // what was opened: /dev/ttyUSB0, tcp://host:port, a pty
    SerialTransport* transport = nullptr; // not owned; null while replaying a log

    // Set only on the MainPort while the customer protocol window is visible:
    // every block read reaches that window's parser whole, before the ZELK
    // framer sees it (which then keeps its block fast path).
    std::function<void(const uint8_t*, uint32_t)> blockTap;

    uint8_t receiveBuffer[kReceiveBufferSize];
    uint8_t packetBuffer[kPacketBufferSize];

    // The payload of the packet just completed.
    const uint8_t* payload() const { return packetBuffer; }
};

// Raw-byte observers of a drain, called in this order with every block that
// one read returned, before framing; `framed` after the block was framed,
// with the packets it completed and the frames it dropped (when any).
struct RawBlockObservers {
    Signal<PortChannel&, const uint8_t*, uint32_t> packetLog;
    Signal<PortChannel&, const uint8_t*, uint32_t> testCapture;
    Signal<PortChannel&, const uint8_t*, uint32_t> rawView;
    Signal<PortChannel&, uint64_t, uint64_t> framed;
};

// Clears the framing and activity state of the record (the first step of opening).
void ResetPortChannel(PortChannel& ch, int portNumber);

// Opens `deviceName` on `transport` with the settings. Returns 0 on success,
// -1 on failure (with the reason in `error` when given).
int OpenPortChannel(PortChannel& ch, int portNumber, const std::string& deviceName,
                    const PortSettings& settings, SerialTransport& transport,
                    std::string* error = nullptr);

// Closes the port; always returns 0.
int ClosePortChannel(PortChannel& ch);

// Drains the port once: the block tap and the observers get the block, then every completed
// packet is handed to `handler`. Returns 0.
int PollPort(PortChannel& ch, const std::function<void(PortChannel&)>& handler,
             const RawBlockObservers* observers = nullptr);

// What the framer keeps of each packet's payload. Whole: every byte, for
// the decoders. FirstByte: packetBuffer[0] alone (the sub-code of 0x8E/0x8F)
// with the length exact, for a reader that only counts packets by id and
// sub-code; runs of plain bytes are then skipped instead of copied.
enum class FrameKeep : uint8_t { Whole, FirstByte };

// The part of the framing state that changes at every byte, held in locals
// while a block is framed (stores into the payload would otherwise make the
// compiler reload it from the record at every byte).
struct FrameCursor {
    uint32_t pos;       // readPosition
    uint32_t pending;   // bytesPending
    int32_t length;     // assemblyLength
    bool dle;           // dleSeen

    explicit FrameCursor(const PortChannel& ch)
        : pos(uint32_t(ch.readPosition)), pending(ch.bytesPending), length(ch.assemblyLength), dle(ch.dleSeen)
    {
    }
    void store(PortChannel& ch) const
    {
        ch.readPosition = int32_t(pos);
        ch.bytesPending = pending;
        ch.assemblyLength = length;
        ch.dleSeen = dle;
    }
};

// The framer's step for one byte, the only place the DLE rules live:
// consumes the byte at the cursor; true when it completed a packet
// (packetLength and packetId then describe it).
inline bool FrameStep(PortChannel& ch, FrameCursor& c)
{
    const uint8_t b = ch.receiveBuffer[c.pos++];
    --c.pending;

    // An overlong frame is dropped; framing starts afresh with this byte.
    if (c.length >= kPacketBufferSize) {
        if (ch.inFrame)
            ++ch.framesDropped;
        ch.inFrame = false;
        c.length = 0;
        ch.packetId = 0;
        c.dle = false;
    }
    if (!c.dle) {
        if (b == kDLE)
            c.dle = true;
        else
            ch.packetBuffer[c.length++] = b;
        return false;
    }
    c.dle = false;
    if (b == kDLE) {
        ch.packetBuffer[c.length++] = kDLE;
    } else if (b == kETX) {
        ch.packetLength = c.length;
        c.length = 0;
        ch.inFrame = false;
        ++ch.framesReceived;
        return true;
    } else {
        // DLE followed by anything else starts a new packet with that id;
        // whatever was collected is dropped (a frame when one was open).
        if (ch.inFrame)
            ++ch.framesDropped;
        ch.inFrame = true;
        c.length = 0;
        ch.packetId = b;
        // The DLE before the id may have come in the previous read: the id
        // byte's arrival stands for the frame's.
        ch.frameArrivalNs = ch.transport ? ch.transport->arrivalUnixNs(uint64_t(c.pending) + 1) : 0;
    }
    return false;
}

// Consumes the next pending byte; returns 1 when it completed a packet.
inline int FeedFrameByte(PortChannel& ch)
{
    FrameCursor c(ch);
    const bool done = FrameStep(ch, c);
    c.store(ch);
    return done ? 1 : 0;
}

// The offset of the first DLE in bytes[0, n), or n when there is none.
// Short runs (the common case between a packet's DLE pairs) are scanned
// inline 16 bytes at a time; long ones go to memchr.
inline uint32_t FindDle(const uint8_t* bytes, uint32_t n)
{
#if defined(__SSE2__)
    const __m128i dle = _mm_set1_epi8(char(kDLE));
    uint32_t i = 0;
    for (int blocks = 0; i + 16 <= n && blocks < 4; i += 16, ++blocks) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, dle)));
        if (mask)
            return i + uint32_t(__builtin_ctz(mask));
    }
    if (i + 16 > n) {
        for (; i < n; ++i)
            if (bytes[i] == kDLE)
                return i;
        return n;
    }
    const void* at = std::memchr(bytes + i, kDLE, n - i);
    return at ? uint32_t(static_cast<const uint8_t*>(at) - bytes) : n;
#else
    const void* at = n > 0 ? std::memchr(bytes, kDLE, n) : nullptr;
    return at ? uint32_t(static_cast<const uint8_t*>(at) - bytes) : n;
#endif
}

// Frames every pending byte exactly as FeedFrameByte does one at a time,
// calling `handler(ch)` for each completed packet; a handler that returns
// false stops the framing after its packet. Runs of plain payload bytes are
// found with FindDle and taken whole (copied, or with FirstByte skipped
// after the first), so FrameStep runs only for the DLE pairs and at the
// 1024-byte limit.
template <FrameKeep Keep = FrameKeep::Whole, typename Handler>
void FramePending(PortChannel& ch, Handler&& handler)
{
    const uint8_t* const in = ch.receiveBuffer;
    FrameCursor c(ch);
    while (c.pending > 0) {
        if (!c.dle) {
            const uint32_t room = uint32_t(kPacketBufferSize - c.length);
            const uint32_t n = c.pending < room ? c.pending : room;
            const uint32_t run = FindDle(in + c.pos, n);
            if (run > 0) {
                if constexpr (Keep == FrameKeep::Whole)
                    std::memcpy(ch.packetBuffer + c.length, in + c.pos, run);
                else if (c.length == 0)
                    ch.packetBuffer[0] = in[c.pos];
                c.length += int32_t(run);
                c.pos += run;
                c.pending -= run;
                if (c.pending == 0)
                    break;
            }
        }
        if (FrameStep(ch, c)) {
            // The handler sees the record as FeedFrameByte leaves it, and may
            // change it (a reset empties the block).
            c.store(ch);
            if (!handler(ch))
                return;
            c = FrameCursor(ch);
        }
    }
    c.store(ch);
}

// Frames `count` bytes through the channel's receive buffer in blocks, as a
// drain would, handing each completed packet to `handler`. Used by the
// offline decoder; calls no raw observers, only the block tap. With
// FirstByte the packets carry only their first payload byte (see FrameKeep).
template <FrameKeep Keep = FrameKeep::Whole, typename Handler>
void FeedBytes(PortChannel& ch, const uint8_t* bytes, uint32_t count, Handler&& handler)
{
    while (count > 0) {
        const uint32_t n = count < uint32_t(kReceiveBufferSize) ? count : uint32_t(kReceiveBufferSize);
        if (bytes != ch.receiveBuffer)
            std::memcpy(ch.receiveBuffer, bytes, n);
        ch.readPosition = 0;
        ch.bytesPending = n;
        if (ch.blockTap)
            ch.blockTap(ch.receiveBuffer, n);
        FramePending<Keep>(ch, [&handler](PortChannel& c) {
            handler(c);
            return true;
        });
        ch.readPosition = 0;
        bytes += n;
        count -= n;
    }
}
