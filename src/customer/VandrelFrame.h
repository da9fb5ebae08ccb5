// The customer protocol's frames: the CRC, the byte-at-a-time receive parser
// and the frame builder. Plain C++ so that the window, the simulator,
// zelk-decode, the fuzzer and the benchmark share one parser.
//
// General frame: 0xAA 0xC5, length L (bytes from the 0xAA to the end of the
// message), destination, source, the message (8-byte header and payload),
// CRC over the first L bytes, 0xAA 0xCA. No byte stuffing.
// Bare time-of-day frame: 0xAA 0xCC, 16 bytes, CRC over bytes 2...17; no
// length and no trailer.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint8_t kVandrelSync = 0xAA;
constexpr uint8_t kVandrelGeneral = 0xC5;
constexpr uint8_t kVandrelTod = 0xCC;
constexpr uint8_t kVandrelTrailer = 0xCA;

constexpr int kVandrelFrameHeader = 8;        // sync, length, destination, source
constexpr int kVandrelMessageHeader = 8;      // id, VAR1, VAR2, VAR3
constexpr int kVandrelMinFrameLength = kVandrelFrameHeader + kVandrelMessageHeader; // L of a header-only message
constexpr int kVandrelMaxFrameLength = 516;   // L - 4 may be at most 512
constexpr int kVandrelMaxMessage = 500;       // what a sender may put in one frame
constexpr int kVandrelFrameOverhead = 12;     // frame header, CRC and trailer around a message
constexpr int kVandrelReceiveBuffer = 1032;
constexpr int kTodLength = 20;

// CRC-16 with polynomial 0x1021, initial value 0x1D0F, no reflection, no
// final XOR; a result of 0xAAC5 or 0xAACA would look like a frame start or
// trailer and becomes 0xAAF5 or 0xAAFA.
uint16_t VandrelCrc16(const uint8_t* bytes, size_t count);

// Why the parser dropped what it had collected.
enum class VandrelDrop : uint8_t {
    Length,   // length field outside 16...516
    Crc,      // frame or bare time-of-day CRC does not match
    Trailer,  // the two bytes after the CRC are not 0xAA 0xCA
};

// What the parser hands on; each is called from inside feed().
class VandrelFrameSink {
public:
    virtual ~VandrelFrameSink() = default;
    // A general frame with a good CRC and trailer: L + 4 bytes from its 0xAA.
    virtual void vandrelFrame(const uint8_t* frame, int length) = 0;
    // A bare time-of-day frame with a good CRC: its 20 bytes.
    virtual void vandrelTod(const uint8_t* tod) = 0;
    // The bytes collected for a frame that was dropped (for the offline decoder).
    virtual void vandrelDropped(VandrelDrop why, const uint8_t* bytes, int count) {}
};

class VandrelFrameParser {
public:
    enum class State : uint8_t { Hunting, GotSync, TodBody, TodCrc, Length, Body, Crc, Trailer1, Trailer2 };

    explicit VandrelFrameParser(VandrelFrameSink* sink = nullptr) : m_sink(sink) {}
    void setSink(VandrelFrameSink* sink) { m_sink = sink; }

    // One step of the parser.
    void feed(uint8_t b);
    // The same as feeding the bytes one by one; runs between frames and
    // frame bodies are skipped or copied whole.
    void feed(const uint8_t* bytes, size_t count);
    // Back to Hunting with nothing collected.
    void reset();

    State state() const { return m_state; }
    int fill() const { return m_fill; }

private:
    void drop(VandrelDrop why);
    void frameCrc();

    VandrelFrameSink* m_sink;
    State m_state = State::Hunting;
    int m_fill = 0;
    int m_expected = 0;     // frame length L once the length bytes are in
    uint8_t m_buffer[kVandrelReceiveBuffer];
};

// Frames `n` message bytes (header included) for `destination` from
// `source` into `out`, which must hold n + 12 bytes. Returns the frame size,
// or 0 when the message is longer than 500 bytes.
int BuildVandrelFrame(const uint8_t* message, int n, uint16_t destination, uint16_t source, uint8_t* out);
