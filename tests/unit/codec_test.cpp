#include <gtest/gtest.h>

#include <cmath>

#include "zelk/Codec.h"

TEST(Codec, ReadersAndWriters)
{
    const uint8_t fffe[] = {0xFF, 0xFE};
    EXPECT_EQ(GetU16(fffe), 0xFFFE);
    EXPECT_EQ(int16_t(GetU16(fffe)), -2);

    const uint8_t u32[] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(GetU32(u32), 0x12345678u);

    const uint8_t one_f[] = {0x3F, 0x80, 0x00, 0x00};
    EXPECT_EQ(GetSingle(one_f), 1.0f);
    const uint8_t one_d[] = {0x3F, 0xF0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(GetDouble(one_d), 1.0);

    uint8_t out[8] = {};
    PutDouble(1.0, out);
    EXPECT_EQ(0, std::memcmp(out, one_d, 8));
    PutSingle(300.0f, out);
    const uint8_t f300[] = {0x43, 0x96, 0x00, 0x00};
    EXPECT_EQ(0, std::memcmp(out, f300, 4));
    PutU16(0xABCD, out);
    EXPECT_EQ(out[0], 0xAB);
    EXPECT_EQ(out[1], 0xCD);
    PutU32(0xDEADBEEF, out);
    EXPECT_EQ(GetU32(out), 0xDEADBEEFu);
}

TEST(Codec, RoundTripsKeepEveryBit)
{
    uint8_t b[8];
    for (double v : {0.0, -0.0, 1e-300, -123456.789, double(std::nan("")), double(INFINITY)}) {
        PutDouble(v, b);
        const double r = GetDouble(b);
        EXPECT_EQ(0, std::memcmp(&r, &v, 8));
    }
    for (float v : {0.0f, -1.5f, 3.4e38f, 1e-45f}) {
        PutSingle(v, b);
        EXPECT_EQ(GetSingle(b), v);
    }
}

TEST(Codec, PayloadViewBoundsEveryField)
{
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    PayloadView v{bytes, 5};
    EXPECT_TRUE(v.has(1, 4));
    EXPECT_FALSE(v.has(2, 4));
    EXPECT_FALSE(v.has(-1, 1));
    EXPECT_FALSE(v.has(5, 1));
    EXPECT_TRUE(v.has(5, 0));
}
