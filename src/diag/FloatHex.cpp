#include "diag/FloatHex.h"

#include <cstdint>
#include <cstring>

#include "diag/DiagCommands.h"
#include "platform/Text.h"

bool FloatToHex(const std::string& text, std::string& shown)
{
    double v = 0;
    if (!ScanDoubleStrict(text, v))
        return false;
    const float f = float(v);
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    shown = Fmt("%08X", unsigned(bits));
    return true;
}

bool HexToFloat(const std::string& text, std::string& shown)
{
    uint32_t bits = 0;
    if (!ParseHexField(text, 32, bits))
        return false;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    shown = Fmt("%0.9f", double(f));
    return true;
}

bool DoubleToHex(const std::string& text, std::string& shown)
{
    double v = 0;
    if (!ScanDoubleStrict(text, v))
        return false;
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    shown = Fmt("%08X %08X", unsigned(bits >> 32), unsigned(bits & 0xFFFFFFFFu));
    return true;
}

bool HexToDouble(const std::string& text, std::string& shown)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    size_t i = 0;
    while (i < text.size() && blank(text[i]))
        ++i;
    size_t split = i;
    while (split < text.size() && !blank(text[split]))
        ++split;
    uint32_t high = 0, low = 0;
    if (!ParseHexField(text.substr(i, split - i), 32, high) || !ParseHexField(text.substr(split), 32, low))
        return false;
    const uint64_t bits = (uint64_t(high) << 32) | low;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    shown = Fmt("%0.20lf", d);
    return true;
}
