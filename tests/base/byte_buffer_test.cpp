// CByteBuffer growth in granules, zero-filled.
#include "base/byte_buffer.h"

#include <gtest/gtest.h>

TEST(ByteBuffer, GrowRoundsToGranularityAndZeroFills)
{
    CByteBuffer buffer(8192);
    EXPECT_TRUE(buffer.Grow(1));
    EXPECT_EQ(buffer.Capacity(), 8192u);
    buffer.Data()[0] = 7;
    EXPECT_TRUE(buffer.Grow(100));
    EXPECT_EQ(buffer.Capacity(), 8192u);
    // Growing to 8193 bytes, one past a granule, rounds up to two granules of 8192, giving 16384;
    // byte 0 keeps its 7 and every byte after it reads zero.
    EXPECT_TRUE(buffer.Grow(8193));
    EXPECT_EQ(buffer.Capacity(), 16384u);
    EXPECT_EQ(buffer.Data()[0], 7);
    for (uint64_t i = 1; i < buffer.Capacity(); ++i) {
        ASSERT_EQ(buffer.Data()[i], 0) << i;
    }
    CByteBuffer fresh(8192);
    EXPECT_TRUE(fresh.Grow(8193));
    EXPECT_EQ(fresh.Capacity(), 16384u);
    // A request of UINT64_MAX cannot be had, so Grow reports false and the 16384-byte block stays
    // in place.
    EXPECT_FALSE(fresh.Grow(UINT64_MAX));
    EXPECT_EQ(fresh.Capacity(), 16384u) << "a failed growth keeps the old block";
}
