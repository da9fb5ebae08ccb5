#include "logging/RawPacketText.h"

#include "platform/Text.h"

namespace {
// "%02X " of one byte, without a formatting call per byte.
const char kHex[] = "0123456789ABCDEF";

inline void AppendHexItem(std::string& out, uint8_t b)
{
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0x0F]);
    out.push_back(' ');
}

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
    if (!payload)
        length = 0;
    for (int i = 0; i < length; ++i) {
        if (i % kRawDumpBytesPerLine == 0)
            out += "\r\n";
        AppendHexItem(out, payload[i]);
    }
    out += "\r\n";
}

void AppendRawBlockText(std::string& out, const uint8_t* bytes, uint32_t count, int& column)
{
    if (!bytes)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        if (column >= kRawBytesPerLine) {
            out += "\r\n";
            column = 0;
        }
        AppendHexItem(out, bytes[i]);
        ++column;
    }
}
