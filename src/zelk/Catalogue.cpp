#include "zelk/Catalogue.h"

#include <vector>

#include "zelk/RouteTable.h"

namespace {
using D = PacketDir;
const CatalogueEntry kCatalogue[] = {
    {0x1E, -1, D::Out, "reset (warm, cold, factory)"},
    {0x1F, -1, D::Out, "request software version"},
    {0x21, -1, D::Out, "request time"},
    {0x24, -1, D::Out, "request satellite selection"},
    {0x25, -1, D::Out, "hot reset"},
    {0x26, -1, D::Out, "request receiver health"},
    {0x27, -1, D::Out, "request signal levels"},
    {0x2E, -1, D::Out, "set GPS time"},
    {0x32, -1, D::Out, "accurate position"},
    {0x34, -1, D::Out, "single satellite selection"},
    {0x35, -1, D::Out, "I/O options"},
    {0x38, -1, D::Out, "request system data"},
    {0x39, -1, D::Out, "satellite enable/disable"},
    {0x3A, -1, D::Out, "request raw measurements"},
    {0x3C, -1, D::Out, "request tracking status"},
    {0x3F, -1, D::Out, "diagnostic request"},
    {0x8E, 0x15, D::Out, "datum"},
    {0x8E, 0x26, D::Out, "save configuration"},
    {0x8E, 0x41, D::Out, "request manufacturing parameters"},
    {0x8E, 0x42, D::Out, "request production parameters"},
    {0x8E, 0x4A, D::Out, "PPS output"},
    {0x8E, 0x4E, D::Out, "PPS qualifier"},
    {0x8E, 0xA0, D::Out, "oscillator control voltage / DAC"},
    {0x8E, 0xA2, D::Out, "UTC/GPS timing"},
    {0x8E, 0xA3, D::Out, "disciplining command"},
    {0x8E, 0xA4, D::Out, "test modes"},
    {0x8E, 0xA5, D::Out, "packet masks"},
    {0x8E, 0xA6, D::Out, "self-survey command"},
    {0x8E, 0xA8, D::Out, "disciplining parameters"},
    {0x8E, 0xA9, D::Out, "self-survey parameters"},
    {0x8E, 0xAB, D::Out, "request primary timing"},
    {0x8E, 0xAC, D::Out, "request supplemental timing"},
    {0x8E, 0xAF, D::Out, "diagnostic command"},
    {0xBB, -1, D::Out, "receiver configuration"},
    {0xBC, -1, D::Out, "serial port configuration"},
    {0xC0, -1, D::Out, "diagnostic command"},
};

// The sent packets, then one entry per first-level route of the table.
const std::vector<CatalogueEntry>& AllEntries()
{
    static const std::vector<CatalogueEntry> all = [] {
        std::vector<CatalogueEntry> v(std::begin(kCatalogue), std::end(kCatalogue));
        for (const RouteEntry& r : RouteTable::core().entries()) {
            const bool second = HasSubCode(r.key.id) ? r.key.code >= 0 : r.key.sub >= 0;
            if (!second)
                v.push_back({uint8_t(r.key.id), r.key.sub, D::In, r.name});
        }
        return v;
    }();
    return all;
}
} // namespace

const CatalogueEntry* PacketCatalogue(int* count)
{
    if (count)
        *count = int(AllEntries().size());
    return AllEntries().data();
}

const CatalogueEntry* FindPacket(uint8_t id, int sub, PacketDir dir)
{
    for (const CatalogueEntry& e : AllEntries()) {
        if (e.id != id || e.dir != dir)
            continue;
        if (e.sub < 0 || e.sub == sub)
            return &e;
    }
    return nullptr;
}
