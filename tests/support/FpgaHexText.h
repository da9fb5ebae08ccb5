// FPGA hex files for the upload tests: `words` 16-bit words as hex digits
// (word k is k * step + first, upper-case), then `end`.
#pragma once
#include <cstdint>
#include <string>

inline std::string FpgaHexText(int words, unsigned step = 1, unsigned first = 0, const std::string& end = "\r\n")
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(size_t(words) * 4 + end.size());
    for (int k = 0; k < words; ++k) {
        const unsigned v = (unsigned(k) * step + first) & 0xFFFF;
        for (int d = 3; d >= 0; --d)
            s.push_back(kHex[(v >> (4 * d)) & 15]);
    }
    return s + end;
}
