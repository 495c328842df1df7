// DecodeUtf8 on valid, overlong, surrogate and truncated sequences.
#include "base/utf8.h"

#include <gtest/gtest.h>

// Each case gives a NUL-terminated byte string, the value DecodeUtf8 must return (-1 for a refused
// sequence) and the byte count it must report through its out-parameter.
TEST(DecodeUtf8, Cases)
{
    struct Case {
        const char* bytes;
        int32_t value;
        uint32_t length;
    } cases[] = {
        {"A", 0x41, 1},
        {"", 0, 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xC0\x80", -1, 2},
        {"\xED\xA0\x80", -1, 3},
        {"\xE9\x41", -1, 1},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xFF", 0, 1},
        {"\x80", -1, 1},
        {"\xF8\x80\x80\x80\x80", -1, 5},
        {"\xE2\x82", -1, 2},
    };
    for (const Case& c : cases) {
        // This is reset for every case, so the check below sees only this call's count.
        uint32_t length = 0;
        EXPECT_EQ(DecodeUtf8(c.bytes, &length), c.value) << c.bytes;
        EXPECT_EQ(length, c.length) << c.bytes;
    }
}
