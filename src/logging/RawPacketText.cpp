#include "logging/RawPacketText.h"

#include "platform/Text.h"

namespace {
// "%02X " of one byte, without a formatting call per byte.
const char kHex[] = "0123456789ABCDEF";

inline char* HexItem(char* p, uint8_t b)
{
    p[0] = kHex[b >> 4];
    p[1] = kHex[b & 0x0F];
    p[2] = ' ';
    return p + 3;
}

inline char* LineBreak(char* p)
{
    p[0] = '\r';
    p[1] = '\n';
    return p + 2;
}

// Grows `out` by `room` characters for the caller to write in place; the
// caller gives back the end of what it wrote.
inline char* Grow(std::string& out, size_t room)
{
    const size_t at = out.size();
    out.resize(at + room);
    return out.data() + at;
}

inline void Shrink(std::string& out, const char* end) { out.resize(size_t(end - out.data())); }
} // namespace

void AppendRawPacketHeader(std::string& out, int direction, int portNumber, const std::string& deviceName,
                           int id, int length, const uint8_t* payload)
{
    out += direction == 1 ? "\r\nReceive " : "\r\nTransmit ";
    if (portNumber == 0 && !deviceName.empty()) {
        out += deviceName;
        out += ' ';
    } else {
        out += Fmt("COM %d ", portNumber);
    }
    const int idByte = id & 0xFF;
    if ((idByte == 0x8E || idByte == 0x8F) && length > 0 && payload)
        out += Fmt("Packet ID: %02X-%02X  Data Length: %d", idByte, payload[0], length);
    else
        out += Fmt("Packet ID: %02X  Data Length: %d", idByte, length);
}

void AppendRawPacketDump(std::string& out, int length, const uint8_t* payload)
{
    if (!payload || length < 0)
        length = 0;
    const size_t lines = (size_t(length) + kRawDumpBytesPerLine - 1) / kRawDumpBytesPerLine;
    char* p = Grow(out, size_t(length) * 3 + lines * 2 + 2);
    for (int i = 0; i < length; ++i) {
        if (i % kRawDumpBytesPerLine == 0)
            p = LineBreak(p);
        p = HexItem(p, payload[i]);
    }
    Shrink(out, LineBreak(p));
}

void AppendRawBlockText(std::string& out, const uint8_t* bytes, uint32_t count, int& column)
{
    if (!bytes || count == 0)
        return;
    // At most one line break per kRawBytesPerLine bytes, and one more.
    char* p = Grow(out, size_t(count) * 3 + (size_t(count) / kRawBytesPerLine + 1) * 2);
    for (uint32_t i = 0; i < count; ++i) {
        if (column >= kRawBytesPerLine) {
            p = LineBreak(p);
            column = 0;
        }
        p = HexItem(p, bytes[i]);
        ++column;
    }
    Shrink(out, p);
}
