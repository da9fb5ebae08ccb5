// Texts of the raw packet window, as pure functions of the packet or block:
// a header line per packet, a hex dump of 30 bytes per line, and the bytes
// of each serial read. Lines end in "\r\n"; the window turns them into its
// own line breaks. Each function appends to `out` so that a caller can
// reuse one buffer.
#pragma once
#include <cstdint>
#include <string>

constexpr int kRawDumpBytesPerLine = 30;
// Bytes per line of the raw-bytes view: the 2048-character line of one read
// holds 682 "%02X " items. Longer reads continue on further lines.
constexpr int kRawBytesPerLine = 682;

// "\r\nReceive COM 1 Packet ID: 8F-AC  Data Length: 68" (direction 1) or
// "\r\nTransmit ..." (direction 0). A port without a COM number (portNumber
// 0) is named by its device, "Receive /dev/ttyUSB0 Packet ID: ..." or
// "Receive tcp://lab:4001 ..."; with neither it is "COM 0". Ids 0x8E/0x8F
// show their sub-code; an empty 0x8E/0x8F payload has none and shows the id
// alone.
void AppendRawPacketHeader(std::string& out, int direction, int portNumber, const std::string& deviceName,
                           int id, int length, const uint8_t* payload);

// The payload as lines of 30 "%02X " items, each line preceded by "\r\n",
// then a final "\r\n".
void AppendRawPacketDump(std::string& out, int length, const uint8_t* payload);

// "%02X " for every byte of a read. `column` is the number of bytes already
// on the current line; it carries the line from one read to the next (reads
// are not separated) and a line break is put before a line would pass
// kRawBytesPerLine bytes.
void AppendRawBlockText(std::string& out, const uint8_t* bytes, uint32_t count, int& column);
