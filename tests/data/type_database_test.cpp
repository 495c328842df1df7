// CTypeDatabase: keyed by name hash, first type wins, insertion order, field storage.
#include "data/type_database.h"

#include <gtest/gtest.h>

#include "names/name_hash.h"

TEST(TypeDatabase, CreateTypeIfAbsentKeepsTheFirstType)
{
    CTypeDatabase database;
    CCompositeType* pair = database.CreateTypeIfAbsent("cCommandEventPair", 0x59BB8F5D);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->nameHash, 0x7C18778Cu);
    EXPECT_STREQ(pair->name.Data(), "cCommandEventPair");
    EXPECT_EQ(pair->FieldCount(), 0u);
    pair->AddField()->nameHash = 0x11;
    // A second request for a name already present returns null and leaves the first type alone, so
    // the count stays 1.
    EXPECT_EQ(database.CreateTypeIfAbsent("cCommandEventPair", 1), nullptr);
    EXPECT_EQ(database.Count(), 1u);
    EXPECT_EQ(database.Find(0x7C18778C), pair);
    EXPECT_EQ(pair->signature, 0x59BB8F5Du);
    EXPECT_EQ(pair->FieldCount(), 1u);

    // A stored type keeps its hash even when its name says otherwise.
    CCompositeType* stored = CTypeDatabase::NewType();
    ASSERT_NE(stored, nullptr);
    stored->name.Assign("other");
    stored->nameHash = NameHash("cA");
    // Lookup goes by the stored nameHash, not by hashing the name text. So this type is found
    // under "cA" even though its name reads "other".
    database.Insert(stored);
    // "cA" hashes to the key just inserted, so this counts as a duplicate and nothing is created.
    EXPECT_EQ(database.CreateTypeIfAbsent("cA", 0), nullptr);
    EXPECT_STREQ(database.Find(NameHash("cA"))->name.Data(), "other");
    EXPECT_EQ(database.Find(0x12345678), nullptr);
}

TEST(TypeDatabase, IteratesInInsertionOrderAcrossGrowthAndRefills)
{
    CTypeDatabase database;
    for (int round = 0; round < 2; ++round) {
        // More than one pool block, hashes in no particular order.
        for (uint32_t i = 0; i < 600; ++i) {
            CCompositeType* type = CTypeDatabase::NewType();
            ASSERT_NE(type, nullptr);
            // Multiplying by an odd constant is one-to-one modulo 2^32, so the 600 hashes are
            // distinct but scattered.
            type->nameHash = i * 2654435761u;
            // The signature records the insertion index, so TypeAt order can be checked against
            // it.
            type->signature = i;
            // Field counts cycle through 0, 1 and 2, mixing types with and without field storage.
            ASSERT_TRUE(type->ResizeFields(i % 3));
            database.Insert(type);
        }
        ASSERT_EQ(database.Count(), 600u);
        for (uint32_t i = 0; i < 600; ++i) {
            ASSERT_EQ(database.TypeAt(i)->signature, i);
            ASSERT_EQ(database.Find(i * 2654435761u), database.TypeAt(i));
        }
        // The second round refills the cleared database, checking that Clear leaves it usable.
        database.Clear();
        EXPECT_EQ(database.Count(), 0u);
        // Hash 0 belonged to the first type of each round (i = 0), so this checks that Clear also
        // drops it from lookup.
        EXPECT_EQ(database.Find(0), nullptr);
    }
}

TEST(TypeDatabase, FieldListsGrowByHalfAndStartAllZero)
{
    CCompositeType type;
    // Capacity grows by half from 2 until it covers 5: 2, 3, 4 (3 × 1.5 rounded down), then 6.
    ASSERT_TRUE(type.ResizeFields(5));
    EXPECT_EQ(type.fields.Capacity(), 6u) << "2, 3, 4, 6";
    type.fields[4].name.Assign("a name longer than the inline thirty-two bytes");
    type.fields[4].nameHash = 4;
    // Capacity 6 grows to 9 to hold 7 fields. Field 4's name, which is longer than its inline
    // storage, must survive the move.
    ASSERT_TRUE(type.ResizeFields(7));
    EXPECT_EQ(type.fields.Capacity(), 9u);
    EXPECT_STREQ(type.fields[4].name.Data(), "a name longer than the inline thirty-two bytes");
    EXPECT_EQ(type.FindField(4), &type.fields[4]);
    EXPECT_EQ(type.FindField(5), nullptr);
    // Index 6 lies past the old count of 5, so it is a newly added field and must be all zero.
    const CFieldDesc& fresh = type.fields[6];
    EXPECT_EQ(fresh.name.Length(), 0u);
    // The OR of unsigned members is zero only if every one of them is zero.
    EXPECT_EQ(fresh.nameHash | fresh.typeHash | fresh.encoding | fresh.maxCount, 0u);
    EXPECT_EQ(fresh.intRange.minimum | fresh.intRange.maximum | fresh.intRange.step, 0);
    EXPECT_EQ(fresh.floatRange.minimum + fresh.floatRange.maximum + fresh.floatRange.step, 0.0f);
    EXPECT_FALSE(fresh.isUnsigned);
    EXPECT_FALSE(fresh.IsArray());

    // Resizing to zero empties the list. AddField then appends a single field.
    ASSERT_TRUE(type.ResizeFields(0));
    EXPECT_EQ(type.FieldCount(), 0u);
    CFieldDesc* added = type.AddField();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(type.FieldCount(), 1u);
    // A count of UINT64_MAX cannot be allocated, so the call returns false and the existing field
    // stays.
    EXPECT_FALSE(type.ResizeFields(UINT64_MAX)) << "no such block";
    EXPECT_EQ(type.FieldCount(), 1u);
}
