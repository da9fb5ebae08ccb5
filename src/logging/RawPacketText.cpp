#include "logging/RawPacketText.h"

#include <charconv>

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
    char number[16];
    if (portNumber == 0 && !deviceName.empty()) {
        out += deviceName;
        out += ' ';
    } else {
        out += "COM ";
        out.append(number, std::to_chars(number, number + sizeof number, portNumber).ptr);
        out += ' ';
    }
    const int idByte = id & 0xFF;
    const char idText[] = {kHex[idByte >> 4], kHex[idByte & 0x0F]};
    out += "Packet ID: ";
    out.append(idText, 2);
    if ((idByte == 0x8E || idByte == 0x8F) && length > 0 && payload) {
        const char subText[] = {'-', kHex[payload[0] >> 4], kHex[payload[0] & 0x0F]};
        out.append(subText, 3);
    }
    out += "  Data Length: ";
    out.append(number, std::to_chars(number, number + sizeof number, length).ptr);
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
