// The key index: the value first added under a key, whatever order the keys come in.
#include <gtest/gtest.h>

#include "base/key_index.h"

TEST(KeyIndex, FindsTheFirstValueOfEachKey)
{
    TKeyIndex<int> index;
    const uint32_t keys[] = {9, 3, 9, 0, 0xFFFFFFFFu, 3, 7, 9};
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(index.Add(keys[i], i));
    }
    index.Sort();
    EXPECT_EQ(index.Count(), 8u);
    struct Case {
        uint32_t key;
        int first;
    } cases[] = {{9, 0}, {3, 1}, {0, 3}, {0xFFFFFFFFu, 4}, {7, 6}};
    for (const Case& c : cases) {
        const int* found = index.Find(c.key);
        ASSERT_NE(found, nullptr) << c.key;
        EXPECT_EQ(*found, c.first) << c.key;
    }
    for (uint32_t missing : {1u, 8u, 10u, 0xFFFFFFFEu}) {
        EXPECT_EQ(index.Find(missing), nullptr) << missing;
    }
    index.Clear();
    EXPECT_EQ(index.Find(9), nullptr);
}
