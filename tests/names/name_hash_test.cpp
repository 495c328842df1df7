// NameHash reference values.
#include "names/name_hash.h"

#include <gtest/gtest.h>

// Each name's hash must match the listed value exactly.
TEST(NameHash, ReferenceValues)
{
    struct Case {
        const char* name;
        uint32_t hash;
    } cases[] = {
        {"", 0},
        {"a", 0x61},
        {"ab", 0x611841},
        {"cInt", 0x2283412C},
        {"cHash", 0x8A8A6FB1},
        {"cTextID", 0xEE05922B},
        {"cStringHash", 0x6AAD3A82},
        {"cStringHashRef", 0x7B9A5791},
        {"cPointer", 0xADE538BA},
        {"\xE9", 0xFFFFFFE9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NameHash(c.name), c.hash) << c.name;
    }
    // The length argument limits hashing to the first two bytes, giving the hash of "ab".
    EXPECT_EQ(NameHash("abc", 2), 0x611841u);
    // Hashing names installs no lookup on this thread.
    EXPECT_EQ(CurrentNameLookup().function, nullptr);
}
