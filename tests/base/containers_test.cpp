// TArray growth, THashMap buckets and order, the block pool on one thread and on two;
// every container under an allocation limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "base/array.h"
#include "base/block_pool.h"
#include "base/byte_buffer.h"
#include "base/hash_map.h"
#include "base/key_index.h"
#include "base/memory.h"
#include "base/string_buffer.h"

TEST(Array, GrowthRule)
{
    struct Case {
        uint64_t request;
        uint64_t capacity;
    } cases[] = {{1, 2}, {3, 3}, {5, 6}, {7, 9}, {10, 13}, {20, 28}};
    for (const Case& c : cases) {
        TArray<int> array;
        ASSERT_TRUE(array.Reserve(c.request));
        EXPECT_EQ(array.Capacity(), c.capacity) << c.request;
    }
    TArray<int> array;
    EXPECT_FALSE(array.Reserve(UINT64_MAX / 2));
    EXPECT_EQ(array.Capacity(), 0u);
}

TEST(HashMap, BucketsGrowAndKeepInsertionOrder)
{
    THashMap<uint32_t> map;
    *map.FindOrInsert(10) = 1;
    EXPECT_EQ(map.Capacity(), 1u);
    *map.FindOrInsert(3) = 2;
    EXPECT_EQ(map.Capacity(), 3u);
    for (uint32_t key = 100; key < 400; key += 7) {
        *map.FindOrInsert(key) = key;
    }
    // Keys 5 apart with 5 buckets would collide; here many keys share buckets too.
    ASSERT_NE(map.Find(10), nullptr);
    EXPECT_EQ(*map.Find(10), 1u);
    EXPECT_EQ(*map.Find(3), 2u);
    EXPECT_EQ(map.Find(4), nullptr);
    uint64_t i = 0;
    uint32_t expected[] = {10, 3, 100, 107};
    for (auto& entry : map) {
        if (i < 4) {
            EXPECT_EQ(entry.key, expected[i]);
        }
        ++i;
    }
    EXPECT_EQ(i, map.Count());
    EXPECT_EQ(*map.FindOrInsert(3), 2u) << "an existing key is not inserted again";
}

TEST(HashMap, KeysSharingTheirResidueSpreadOverTheBuckets)
{
    // Reserved for 65,535 entries, the map has 131,069 buckets: keys that are multiples of
    // that number, or that differ only in their high bits, would all share one bucket if
    // the key chose the bucket directly.
    struct Case {
        const char* name;
        uint32_t step;
    };
    for (const Case& c :
         {Case{"multiples of the bucket count", 131069u}, Case{"high bits only", 1u << 16}, Case{"sequential", 1u}}) {
        THashMap<uint32_t> map;
        map.Rehash(65535);
        for (uint32_t j = 0; j < 65535; ++j) {
            *map.FindOrInsert(j * c.step) = j;
        }
        EXPECT_EQ(map.Count(), 65535u) << c.name;
        EXPECT_LE(map.LongestChain(), 12u) << c.name;
        for (uint32_t j = 0; j < 65535; j += 97) {
            ASSERT_NE(map.Find(j * c.step), nullptr) << c.name;
            EXPECT_EQ(*map.Find(j * c.step), j) << c.name;
        }
        uint32_t j = 0;
        for (const auto& entry : map) {
            EXPECT_EQ(entry.key, j * c.step) << c.name << ": insertion order";
            ++j;
        }
    }
}

TEST(HashMap, MovesStringValuesWhenGrowing)
{
    // Texts in the buffers' own storage and on the heap, moved at every growth.
    THashMap<TStringBufferA<16>> map;
    auto text = [](uint32_t key) {
        return (key % 2 != 0 ? "a longer name, number " : "name ") + std::to_string(key);
    };
    for (uint32_t key = 0; key < 50; ++key) {
        map.FindOrInsert(key)->Assign(text(key).c_str());
    }
    for (uint32_t key = 0; key < 50; ++key) {
        EXPECT_EQ(std::string(map.Find(key)->Data()), text(key));
    }
}

struct PoolSlot {
    char bytes[40];
};

TEST(BlockPool, SlotsAreAlignedApartAndReused)
{
    CBlockReserve reserve{kPoolSlotSize<PoolSlot>, 4};
    CFreeSlots pool;
    // More slots than two blocks hold: each is aligned and overlaps no other.
    std::vector<PoolSlot*> slots;
    for (int i = 0; i < 9; ++i) {
        PoolSlot* slot = static_cast<PoolSlot*>(pool.Allocate(reserve));
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(slot) % 8, 0u) << i;
        std::memset(slot->bytes, i + 1, sizeof slot->bytes);
        slots.push_back(slot);
    }
    for (int i = 0; i < 9; ++i) {
        for (char byte : slots[i]->bytes) {
            ASSERT_EQ(byte, static_cast<char>(i + 1)) << "slot " << i << " was written through another";
        }
    }
    // A released slot is handed out again, the last released first.
    pool.Release(slots[2]);
    pool.Release(slots[7]);
    EXPECT_EQ(pool.Allocate(reserve), slots[7]);
    EXPECT_EQ(pool.Allocate(reserve), slots[2]);
}

TEST(BlockPool, ThreadsTakeSlotsApartFromOneReserve)
{
    // Two threads, each with its own free list, take slots of one reserve at once (a new
    // block every four): no slot is handed out twice, and what each writes stays. A slot
    // taken on one thread may be given back on another, and is taken there again.
    CBlockReserve reserve{kPoolSlotSize<PoolSlot>, 4};
    constexpr int kEach = 20000;
    std::vector<PoolSlot*> taken[2];
    auto take = [&](int t) {
        CFreeSlots pool;
        for (int i = 0; i < kEach; ++i) {
            auto* slot = static_cast<PoolSlot*>(pool.Allocate(reserve));
            if (slot == nullptr) {
                ADD_FAILURE() << "no slot";
                return;
            }
            std::memset(slot->bytes, t + 1, sizeof slot->bytes);
            taken[t].push_back(slot);
        }
    };
    std::thread a(take, 0);
    std::thread b(take, 1);
    a.join();
    b.join();
    std::set<PoolSlot*> all;
    for (int t = 0; t < 2; ++t) {
        ASSERT_EQ(taken[t].size(), size_t{kEach});
        for (PoolSlot* slot : taken[t]) {
            EXPECT_TRUE(all.insert(slot).second) << "a slot given to both threads";
            EXPECT_EQ(slot->bytes[39], static_cast<char>(t + 1));
        }
    }
    CFreeSlots here;
    here.Release(taken[0][5]);
    EXPECT_EQ(here.Allocate(reserve), taken[0][5]);
}

TEST(AllocationLimit, EveryContainerReportsABlockItCannotHaveAndStaysUsable)
{
    // Each container holds something first; with no block to be had, growing it fails,
    // what it holds stays as it was, and it grows again once memory is back.
    THashMap<uint32_t> map;
    *map.FindOrInsert(1) = 10;
    TArray<int> array;
    ASSERT_TRUE(array.Append(5));
    ASSERT_TRUE(array.Append(6));
    CByteBuffer bytes(16);
    ASSERT_TRUE(bytes.Grow(16));
    bytes.Data()[0] = 7;
    TKeyIndex<int> index;
    ASSERT_TRUE(index.Add(3, 30));
    {
        CAllocationLimitScope noMemory(0);
        EXPECT_EQ(map.FindOrInsert(2), nullptr);
        EXPECT_FALSE(map.Rehash(100));
        EXPECT_FALSE(array.Append(7));
        EXPECT_FALSE(array.Reserve(100));
        EXPECT_FALSE(bytes.Grow(1 << 20));
        EXPECT_FALSE(index.Reserve(100));
        CBlockReserve reserve{kPoolSlotSize<uint64_t>, 4};
        CFreeSlots pool;
        EXPECT_EQ(pool.Allocate(reserve), nullptr);
        // A key already present needs no room.
        ASSERT_NE(map.FindOrInsert(1), nullptr);
        EXPECT_EQ(*map.FindOrInsert(1), 10u);
    }
    EXPECT_EQ(map.Count(), 1u);
    EXPECT_EQ(map.Find(2), nullptr);
    ASSERT_EQ(array.Count(), 2u);
    EXPECT_EQ(array[1], 6);
    EXPECT_EQ(bytes.Capacity(), 16u);
    EXPECT_EQ(bytes.Data()[0], 7);
    ASSERT_NE(map.FindOrInsert(2), nullptr);
    EXPECT_TRUE(array.Append(7));
    EXPECT_TRUE(bytes.Grow(1 << 20));
    EXPECT_EQ(bytes.Data()[0], 7);
}

TEST(AllocationLimit, CountsTheBlocksAllowedBeforeTheFirstFailure)
{
    CAllocationLimitScope twoBlocks(2);
    void* first = AllocateBlock(8);
    void* second = AllocateZeroedBlock(8);
    void* third = AllocateBlock(8);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(third, nullptr);
    FreeBlock(first);
    FreeBlock(second);
}
