#include "logging/NumberText.h"

#include "logging/ShortestFloatTable.h"
#include "platform/Text.h"

#include <charconv>
#include <cstring>

namespace {
// The `n` digits of v (n = DigitCount(v)) at out.
void WriteDigits(char* out, uint64_t v, int n)
{
    char* p = out + n;
    while (v >= 100) {
        const uint64_t r = v % 100;
        v /= 100;
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * r, 2);
    }
    if (v >= 10) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * v, 2);
    } else {
        *--p = char('0' + v);
    }
}

#if defined(__SIZEOF_INT128__)
using U128 = unsigned __int128;

constexpr uint64_t Pow5(int k)
{
    uint64_t p = 1;
    for (int i = 0; i < k; ++i)
        p *= 5;
    return p;
}
constexpr int kMaxPow5 = 27;   // 5^27 < 2^63
struct Pow5Table {
    uint64_t v[kMaxPow5 + 1];
    constexpr Pow5Table() : v{}
    {
        for (int k = 0; k <= kMaxPow5; ++k)
            v[k] = Pow5(k);
    }
};
constexpr Pow5Table kPow5;

// floor(e * log10(2)) for |e| < 1650.
int FloorLog10Pow2(int e)
{
    return e >= 0 ? int((uint32_t(e) * 78913u) >> 18) : -int((uint32_t(-e) * 78913u) >> 18) - 1;
}

// x * 2^e2 / 10^t as floor and whether it is exact; false when the
// intermediate does not fit 128 bits or the result 64 bits.
bool Scaled(uint64_t x, int e2, int t, uint64_t& value, bool& exact)
{
    U128 r;
    if (t <= 0) {
        // x * 5^k * 2^(e2 + k), k = -t
        const int k = -t;
        if (k > kMaxPow5)
            return false;
        const U128 prod = U128(x) * kPow5.v[k];
        const int shift = e2 + k;
        if (shift >= 0) {
            if (shift > 127 || (prod >> (127 - shift)) != 0)
                return false;
            r = prod << shift;
            exact = true;
        } else {
            const int s = -shift;
            if (s >= 128)
                return false;
            r = prod >> s;
            exact = (prod & ((U128(1) << s) - 1)) == 0;
        }
    } else {
        // x * 2^(e2 - t) / 5^t, with e2 >= t here
        const int shift = e2 - t;
        if (t > kMaxPow5 || shift < 0 || 64 - __builtin_clzll(x | 1) + shift > 127)
            return false;
        const U128 num = U128(x) << shift;
        r = num / kPow5.v[t];
        exact = num % kPow5.v[t] == 0;
    }
    if (r >> 64)
        return false;
    value = uint64_t(r);
    return true;
}

// The shortest decimal digits * 10^exponent in the rounding interval of
// the finite, non-zero value m2 * 2^e2 (the interval's lower half is half
// as wide at a power of two, `lowerNarrow`), the one nearest the value,
// the even one on a tie; its ends belong to it when m2 is even. The value
// and the interval's ends are first scaled exactly to a decimal unit ten to
// a hundred times finer than the interval, then digits are dropped while
// the interval still holds a number with fewer of them.
bool ShortestDecimal(uint64_t m2, int e2, bool lowerNarrow, uint64_t& digits, int& exponent)
{
    const bool acceptBounds = (m2 & 1) == 0;
    e2 -= 2;   // the value is mv * 2^e2, its interval's ends mm and mp
    const uint64_t mv = 4 * m2;
    const uint64_t lowerGap = lowerNarrow ? 1 : 2;
    // 10^t at most a tenth of 2^e2: the interval, at least 3 * 2^e2 wide,
    // spans 30 units or more, so at least one digit is always dropped.
    const int t = FloorLog10Pow2(e2) - 1;
    uint64_t vr, vp, vm;
    bool vrExact, vpExact, vmExact;
    if (t <= 0) {
        // x * 5^k * 2^(e2 + k) with k = -t, the three from one product
        const int k = -t;
        if (k > kMaxPow5)
            return false;
        const U128 p5 = kPow5.v[k];
        const U128 r = U128(mv) * p5;
        const U128 up = r + 2 * p5;
        const U128 low = r - lowerGap * p5;
        const int shift = e2 + k;
        if (shift >= 0) {
            if (shift > 63 || (up >> (64 - shift)) != 0)
                return false;
            vr = uint64_t(r << shift);
            vp = uint64_t(up << shift);
            vm = uint64_t(low << shift);
            vrExact = vpExact = vmExact = true;
        } else {
            const int s = -shift;
            if (s >= 128 || (up >> s) >> 64)
                return false;
            const U128 mask = (U128(1) << s) - 1;
            vr = uint64_t(r >> s);
            vp = uint64_t(up >> s);
            vm = uint64_t(low >> s);
            vrExact = (r & mask) == 0;
            vpExact = (up & mask) == 0;
            vmExact = (low & mask) == 0;
        }
    } else if (!Scaled(mv, e2, t, vr, vrExact) || !Scaled(mv + 2, e2, t, vp, vpExact) ||
               !Scaled(mv - lowerGap, e2, t, vm, vmExact)) {
        return false;
    }
    if (!acceptBounds && vpExact)
        --vp;   // the upper end is not part of the interval
    int removed = 0;
    bool vmTrailingZeros = acceptBounds && vmExact;
    if (!vmTrailingZeros && !vrExact) {
        // The common case: neither the value nor the lower end is a decimal
        // at this scale, so no tie and no end to take; two digits at a time
        // while the interval allows.
        bool roundUp = false;
        if (vp / 100 > vm / 100) {
            roundUp = vr % 100 >= 50;
            vr /= 100;
            vp /= 100;
            vm /= 100;
            removed = 2;
        }
        while (vp / 10 > vm / 10) {
            roundUp = vr % 10 >= 5;
            vr /= 10;
            vp /= 10;
            vm /= 10;
            ++removed;
        }
        digits = vr + (vr == vm || roundUp ? 1 : 0);
        exponent = t + removed;
        return true;
    }
    bool vrTrailingZeros = vrExact;
    uint64_t last = 0;
    // Two digits at a time while the interval allows, as two single steps
    // would: the lower digit of the pair is the one dropped before the last.
    while (vp / 100 > vm / 100) {
        const uint64_t pair = vr % 100;
        vmTrailingZeros &= vm % 100 == 0;
        vrTrailingZeros &= last == 0 && pair % 10 == 0;
        last = pair / 10;
        vr /= 100;
        vp /= 100;
        vm /= 100;
        removed += 2;
    }
    while (vp / 10 > vm / 10) {
        vmTrailingZeros &= vm % 10 == 0;
        vrTrailingZeros &= last == 0;
        last = vr % 10;
        vr /= 10;
        vp /= 10;
        vm /= 10;
        ++removed;
    }
    if (vmTrailingZeros) {
        // The lower end itself is a candidate with fewer digits.
        while (vm % 10 == 0) {
            vrTrailingZeros &= last == 0;
            last = vr % 10;
            vr /= 10;
            vp /= 10;
            vm /= 10;
            ++removed;
        }
    }
    if (vrTrailingZeros && last == 5 && vr % 2 == 0)
        last = 4;   // exactly half way: to even
    digits = vr + ((vr == vm && (!acceptBounds || !vmTrailingZeros)) || last >= 5 ? 1 : 0);
    exponent = t + removed;
    return true;
}

// x * 2^(bit position) scaled by a factor g from the table, to 2 bits below
// the units' place, floored, with the lowest bit set when anything was
// dropped: comparisons with multiples of 4 are then exact.
inline uint32_t ScaledQuarters(uint64_t g, uint64_t x)
{
    const uint64_t high = uint64_t((U128(g) * x) >> 64);
    return uint32_t(high >> 32) | uint32_t((high & 0xffffffffu) != 0);
}

// ShortestDecimal's digits and exponent of the single float c * 2^q, in
// one pass: with 10^k the largest power of ten not above the interval's
// width, the interval holds one or more multiples of 10^k and at most one
// of 10^(k+1). That one when it is there, else of the nearest multiples of
// 10^k on either side of the value the one inside, or the nearer one (the
// even one on a tie) when both are. The value and the interval's ends are
// scaled by 10^-k in one 64 x 64 bit product each, from a table of 64-bit
// factors rounded up: enough for every float (checked against the
// standard's digits on all of them).
void ShortestFloatDecimal(uint32_t c, int q, bool lowerNarrow, uint64_t& digits, int& exponent)
{
    const uint32_t outside = c & 1;   // an odd value's interval ends are not in it
    const uint64_t cb = uint64_t(c) << 2;
    const uint64_t cbr = cb + 2;
    const uint64_t cbl = cb - (lowerNarrow ? 1 : 2);
    const int k = lowerNarrow ? (q * 78913 - 32753) >> 18 : (q * 78913) >> 18;
    const int i = k - kFloatPow10Min;
    const uint64_t g = kFloatPow10G[i];
    const int h = q + kFloatPow10Beta[i] + 33;
    const uint32_t vb = ScaledQuarters(g, cb << h);
    const uint32_t vbl = ScaledQuarters(g, cbl << h) + outside;
    const uint32_t vbr = ScaledQuarters(g, cbr << h) - outside;
    const uint32_t s = vb >> 2;
    uint32_t d;
    int e = k;
    const uint32_t sp = s / 10;
    if (vbl <= sp * 40) {
        d = sp;
        ++e;
    } else if ((sp + 1) * 40 <= vbr) {
        d = sp + 1;
        ++e;
    } else {
        const bool sIn = vbl <= s * 4;
        const bool tIn = (s + 1) * 4 <= vbr;
        if (sIn != tIn) {
            d = sIn ? s : s + 1;
        } else {
            const int32_t cmp = int32_t(vb - (4 * s + 2));
            d = cmp < 0 || (cmp == 0 && (s & 1) == 0) ? s : s + 1;
        }
    }
    while (d % 10 == 0) {
        d /= 10;
        ++e;
    }
    digits = d;
    exponent = e;
}

// digits * 10^exponent as std::to_chars writes a shortest value: fixed
// notation unless scientific is shorter. A whole number in fixed notation
// is written exactly, as printf's "%.0f" writes it, not as the shortest
// digits padded with zeros: `whole` is the value itself then.
char* WriteDecimal(char* out, uint64_t digits, int exponent, U128 (*whole)(const void*), const void* value)
{
    const int n = DigitCount(digits);
    const int sci = exponent + n - 1;   // the exponent of scientific notation
    const int sciLength = n + (n > 1 ? 1 : 0) + 2 + (sci >= 100 || sci <= -100 ? 3 : 2);
    int fixedLength;
    if (exponent >= 0)
        fixedLength = n + exponent;
    else if (sci >= 0)
        fixedLength = n + 1;
    else
        fixedLength = n + 1 - sci;
    if (fixedLength <= sciLength) {
        if (exponent >= 0) {
            // A value this large is below 10^25: two parts of at most 19 digits.
            const U128 v = whole(value);
            if ((v >> 64) == 0)
                return UnsignedText(out, uint64_t(v));   // no 128-bit division
            const uint64_t low = uint64_t(v % kPowersOfTen[19]);
            const uint64_t high = uint64_t(v / kPowersOfTen[19]);
            if (high == 0)
                return UnsignedText(out, low);
            out = UnsignedText(out, high);
            const int lowDigits = DigitCount(low);
            std::memset(out, '0', size_t(19 - lowDigits));
            WriteDigits(out + 19 - lowDigits, low, lowDigits);
            return out + 19;
        }
        if (sci >= 0) {
            // ddd.ddd, written in place from the right (no copy of digits
            // just written: reading them back would stall on the stores).
            const int whole = sci + 1;
            int fraction = n - whole;
            char* p = out + n + 1;
            uint64_t v = digits;
            for (; fraction >= 2; fraction -= 2) {
                p -= 2;
                std::memcpy(p, kDigitPairs + 2 * (v % 100), 2);
                v /= 100;
            }
            if (fraction == 1) {
                *--p = char('0' + v % 10);
                v /= 10;
            }
            *--p = '.';
            WriteDigits(out, v, whole);
            return out + n + 1;
        }
        // 0.000ddd
        out[0] = '0';
        out[1] = '.';
        std::memset(out + 2, '0', size_t(-sci - 1));
        WriteDigits(out + 1 - sci, digits, n);
        return out + fixedLength;
    }
    // d.ddde+XX
    WriteDigits(out + 1, digits, n);
    out[0] = out[1];
    char* p = out + 1;
    if (n > 1) {
        *p = '.';
        p += n;
    }
    *p++ = 'e';
    int x = sci;
    if (x < 0) {
        *p++ = '-';
        x = -x;
    } else {
        *p++ = '+';
    }
    if (x >= 100) {
        *p++ = char('0' + x / 100);
        x %= 100;
    }
    std::memcpy(p, kDigitPairs + 2 * x, 2);
    return p + 2;
}

#endif

template <typename Bits, int MantissaBits, int ExponentBits, typename T>
char* Shortest(char* out, T v)
{
    Bits bits;
    std::memcpy(&bits, &v, sizeof bits);
    const Bits fraction = bits & ((Bits(1) << MantissaBits) - 1);
    const int biased = int((bits >> MantissaBits) & ((Bits(1) << ExponentBits) - 1));
    const bool negative = (bits >> (MantissaBits + ExponentBits)) != 0;
    const int bias = (1 << (ExponentBits - 1)) - 1;
#if defined(__SIZEOF_INT128__)
    const int maxBiased = (1 << ExponentBits) - 1;   // infinity and NaN
    if ((fraction != 0 || biased != 0) && biased != maxBiased) {
        const uint64_t m2 = biased ? uint64_t(fraction) | (uint64_t(1) << MantissaBits) : uint64_t(fraction);
        const int e2 = (biased ? biased : 1) - bias - MantissaBits;
        uint64_t digits;
        int exponent;
        bool found = true;
        if constexpr (sizeof(T) == 4)
            ShortestFloatDecimal(uint32_t(m2), e2, fraction == 0 && biased > 1, digits, exponent);
        else
            found = ShortestDecimal(m2, e2, fraction == 0 && biased > 1, digits, exponent);
        if (found) {
            if (negative)
                *out++ = '-';
            struct Whole {
                uint64_t m2;
                int e2;
            } w{m2, e2};
            return WriteDecimal(out, digits, exponent, [](const void* p) {
                const Whole& x = *static_cast<const Whole*>(p);
                return x.e2 >= 0 ? U128(x.m2) << x.e2 : U128(x.m2 >> -x.e2);
            }, &w);
        }
    }
#endif
    return std::to_chars(out, out + kShortestTextRoom, v).ptr;
}
} // namespace

char* ShortestText(char* out, float v) { return Shortest<uint32_t, 23, 8>(out, v); }
char* ShortestText(char* out, double v) { return Shortest<uint64_t, 52, 11>(out, v); }

char* UnsignedText(char* out, uint64_t v)
{
    const int n = DigitCount(v);
    WriteDigits(out, v, n);
    return out + n;
}
