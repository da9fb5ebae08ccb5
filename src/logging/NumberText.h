// Numbers as text for the offline decoder's writers, written straight into
// a caller's buffer. Each gives exactly the bytes of the standard form it
// names, faster: the writers format tens of millions of numbers per run.
#pragma once
#include <cstddef>
#include <cstdint>

// Room a ShortestText call may write into, beyond the text's end too: the
// longest shortest form of a double ("-2.2250738585072014e-308") is 24.
constexpr size_t kShortestTextRoom = 48;

// std::to_chars(out, end, v) of a finite value: the shortest text that
// reads back to v, in fixed or scientific notation, whichever is shorter
// (fixed on a tie). Values of common magnitude take an exact integer path;
// the rest go to std::to_chars itself. Returns the end of the text.
char* ShortestText(char* out, float v);
char* ShortestText(char* out, double v);

// 10^0 to 10^19.
inline constexpr uint64_t kPowersOfTen[20] = {
    1ull,           10ull,           100ull,           1000ull,           10000ull,
    100000ull,      1000000ull,      10000000ull,      100000000ull,      1000000000ull,
    10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull, 100000000000000ull,
    1000000000000000ull, 10000000000000000ull, 100000000000000000ull, 1000000000000000000ull,
    10000000000000000000ull};

// The number of decimal digits of v (1 for 0).
inline int DigitCount(uint64_t v)
{
    if (v < 10)
        return 1;
    const int bits = 64 - __builtin_clzll(v);
    const int t = (bits * 1233) >> 12;   // floor(bits * log10(2)), one short at most
    return t + (v >= kPowersOfTen[t] ? 1 : 0);
}

// std::to_chars(out, end, v) of an unsigned integer, two digits at a time
// from a table.
char* UnsignedText(char* out, uint64_t v);
inline char* SignedText(char* out, int64_t v)
{
    if (v < 0) {
        *out++ = '-';
        return UnsignedText(out, uint64_t(0) - uint64_t(v));
    }
    return UnsignedText(out, uint64_t(v));
}
