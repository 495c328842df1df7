// CObjectIndex: types by object ID, the last object of an ID winning, and an index that
// cannot grow.
#include "data/object_index.h"

#include <gtest/gtest.h>

#include "base/memory.h"

TEST(ObjectIndex, FindsTheTypeOfTheLastObjectOfEachId)
{
    CTypeDatabase database;
    CObjectIndex index(database);
    TArray<uint64_t> found;
    // Each entry packs an object ID in the high 32 bits and its type in the low 32. ID 7 appears
    // twice, with types 0xA and then 0xC, so the index must keep 0xC and hold only two entries.
    for (uint64_t pair : {uint64_t{7} << 32 | 0xA, uint64_t{9} << 32 | 0xB, uint64_t{7} << 32 | 0xC}) {
        ASSERT_TRUE(found.Append(pair));
    }
    ASSERT_TRUE(index.AddFound(found));
    EXPECT_EQ(index.Count(), 2u);
    ASSERT_NE(index.FindType(7), nullptr);
    EXPECT_EQ(*index.FindType(7), 0xCu);
    EXPECT_EQ(*index.FindType(9), 0xBu);
    EXPECT_EQ(index.FindType(8), nullptr);
}

TEST(ObjectIndex, AnIndexThatCannotGrowIsReported)
{
    CTypeDatabase database;
    CObjectIndex index(database);
    TArray<uint64_t> found;
    for (uint32_t id = 1; id <= 100; ++id) {
        ASSERT_TRUE(found.Append(uint64_t{id} << 32 | 5));
    }
    {
        // With no memory allowed, both the bulk and the single addition must report failure. The
        // FindType check after the scope shows that nothing was half-added.
        CAllocationLimitScope noMemory(0);
        EXPECT_FALSE(index.AddFound(found));
        EXPECT_FALSE(index.Add(1, 5));
    }
    EXPECT_EQ(index.FindType(1), nullptr);
    // Once the limit scope ends, the same input loads in full, so the earlier failure left the
    // index usable.
    ASSERT_TRUE(index.AddFound(found));
    EXPECT_EQ(index.Count(), 100u);
    EXPECT_EQ(*index.FindType(100), 5u);
}
