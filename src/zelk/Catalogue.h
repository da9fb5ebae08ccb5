// Every ZELK packet the program sends or receives, in one table that the
// dispatcher, the raw views and the offline decoder share.
#pragma once
#include <cstdint>

enum class PacketDir : uint8_t { Out, In };

struct CatalogueEntry {
    uint8_t id;
    int16_t sub;       // sub-code for 0x8E/0x8F, -1 when the id has none
    PacketDir dir;
    const char* name;
};

// The whole table and its size.
const CatalogueEntry* PacketCatalogue(int* count);

// The entry for a packet, or null. For 0x8E/0x8F `sub` is the first payload
// byte; for other ids it is ignored.
const CatalogueEntry* FindPacket(uint8_t id, int sub, PacketDir dir);

// Whether packets with this id carry a sub-code as their first payload byte.
inline bool HasSubCode(int id) { return id == 0x8E || id == 0x8F; }
