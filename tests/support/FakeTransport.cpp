#include "support/FakeTransport.h"

std::vector<uint8_t> Frame(const std::vector<uint8_t>& packet)
{
    std::vector<uint8_t> out{0x10};
    for (uint8_t b : packet) {
        if (b == 0x10)
            out.push_back(0x10);
        out.push_back(b);
    }
    out.push_back(0x10);
    out.push_back(0x03);
    return out;
}
