#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "logging/NumberText.h"

namespace {
template <typename T>
std::string Standard(T v)
{
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

template <typename T>
std::string Ours(T v)
{
    char buf[kShortestTextRoom + 16];
    return std::string(buf, ShortestText(buf, v));
}

template <typename T, typename Bits>
void ExpectSameOnBits(Bits bits)
{
    const T v = std::bit_cast<T>(bits);
    if (std::isfinite(v))
        ASSERT_EQ(Ours(v), Standard(v)) << "bits " << std::hex << uint64_t(bits);
}
} // namespace

// The edges of the exact path and of the notation choice: ties between
// fixed and scientific, whole numbers past 2^64 (written exactly), powers of
// two (a narrower lower interval), halfway digits, subnormals, the range
// ends and the magnitudes where the path gives way to the standard one.
TEST(NumberText, ShortestTextIsTheStandardShortestText)
{
    const double doubles[] = {0.0, -0.0, 1.0, -1.0, 0.1, 0.001, 0.0001, 1e-5, 100.0, 1e5, 123456.0, 1e15,
                              1e16, 1e17, 1e21, 1e22, 1e23, 9007199254740993.0, 18446744073709551616.0,
                              1.8446744073709552e20, 1.2345678901234567e24, 5e-324, 2.2250738585072014e-308,
                              1.7976931348623157e308, 0.3, 2.0 / 3, -37.78524662204922, 145.12535451553765,
                              157.54852713737637, 4.35e-10, 1.5e-10, 2.5, 0.5, 1e-7, 9.5, 0.125, 1e300, 1e-300};
    for (double d : doubles) {
        EXPECT_EQ(Ours(d), Standard(d)) << d;
        EXPECT_EQ(Ours(float(d)), Standard(float(d))) << d;
    }
    // Single floats at the ends of their range and of the subnormals, and
    // ones whose shortest digits are a power of ten or end a carry.
    for (float f : {1e-45f, 3e-45f, 1.1754942e-38f, 1.17549435e-38f, 3.4028235e38f, 1e38f, 9.999999e37f,
                    1e-38f, 8.589973e9f, 1e10f, 9.9999994e-1f, 7.038531e-26f, 16777216.0f, 16777215.0f})
        EXPECT_EQ(Ours(f), Standard(f)) << f;
    for (int e = -1074; e <= 1023; ++e) {
        const double p = std::ldexp(1.0, e);
        for (double d : {p, std::nextafter(p, 0.0), std::nextafter(p, 2 * p)})
            ASSERT_EQ(Ours(d), Standard(d)) << d;
        const float f = float(p);
        if (f != 0 && std::isfinite(f))
            ASSERT_EQ(Ours(f), Standard(f)) << f;
    }
    for (int e = -320; e <= 308; ++e) {
        const double p = std::pow(10.0, e);
        for (double d : {p, std::nextafter(p, 0.0), std::nextafter(p, 2 * p), 5 * p, 9.5 * p})
            ASSERT_EQ(Ours(d), Standard(d)) << d;
    }
    for (uint64_t n = 1; n < 100000; n += 7) {
        ASSERT_EQ(Ours(double(n)), Standard(double(n)));
        ASSERT_EQ(Ours(float(n)), Standard(float(n)));
        ASSERT_EQ(Ours(float(n) / 1000), Standard(float(n) / 1000));
    }
    // Random bit patterns, and patterns with trailing zero bits in the
    // mantissa (short decimals and exact halves).
    std::mt19937_64 rng(2027);
    for (int i = 0; i < 300000; ++i) {
        uint64_t bits = rng();
        if (i % 3 == 0)
            bits &= ~((uint64_t(1) << (rng() % 52)) - 1);
        ExpectSameOnBits<double>(bits);
        ExpectSameOnBits<float>(uint32_t(bits >> 32));
    }
}

TEST(NumberText, IntegersAreTheStandardText)
{
    const uint64_t values[] = {0, 1, 9, 10, 99, 100, 999, 1000, 65535, 1000000000, 4294967295u,
                               9999999999999999999u, 10000000000000000000u, std::numeric_limits<uint64_t>::max()};
    char buf[32];
    for (uint64_t v : values) {
        EXPECT_EQ(std::string(buf, UnsignedText(buf, v)), Standard(v));
        for (int64_t s : {int64_t(v), -int64_t(v)})
            EXPECT_EQ(std::string(buf, SignedText(buf, s)), Standard(s));
    }
    EXPECT_EQ(std::string(buf, SignedText(buf, std::numeric_limits<int64_t>::min())),
              Standard(std::numeric_limits<int64_t>::min()));
    for (uint64_t p = 1; p < std::numeric_limits<uint64_t>::max() / 10; p *= 10)
        for (uint64_t v : {p - 1, p, p + 1})
            ASSERT_EQ(std::string(buf, UnsignedText(buf, v)), Standard(v));
}
