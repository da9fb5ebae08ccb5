// Every ZELK packet the program sends or receives by name: the commands and
// requests it sends, and the names of the route table for what it receives.
#pragma once
#include <cstdint>

#include "zelk/Routes.h"

enum class PacketDir : uint8_t { Out, In };

struct CatalogueEntry {
    uint8_t id;
    int16_t sub;       // sub-code for 0x8E/0x8F, -1 when the id has none
    PacketDir dir;
    const char* name;
};

// Every entry, sent packets first, and their count.
const CatalogueEntry* PacketCatalogue(int* count);

// The entry for a packet, or null. For 0x8E/0x8F `sub` is the first payload
// byte; for other ids it is ignored.
const CatalogueEntry* FindPacket(uint8_t id, int sub, PacketDir dir);
