// CTypeDatabase: keyed by name hash, first type wins, insertion order, field storage.
#include "format/type_database.h"

#include <gtest/gtest.h>

#include "base/memory.h"
#include "names/name_hash.h"

// The name hash is computed from the name, and the second argument is stored only as the
// signature. A second call for the same name returns nullptr and leaves the first type's signature
// and fields as they were.
TEST(TypeDatabase, CreateTypeIfAbsentKeepsTheFirstType)
{
    CTypeDatabase database;
    CCompositeType* pair = database.CreateTypeIfAbsent("cCommandEventPair", 0x59BB8F5D);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->nameHash, 0x7C18778Cu);
    EXPECT_STREQ(pair->name.Data(), "cCommandEventPair");
    EXPECT_EQ(pair->FieldCount(), 0u);
    // A field added before the repeated call shows that the repeat neither replaces nor empties
    // the stored type.
    pair->AddField()->nameHash = 0x11;
    EXPECT_EQ(database.CreateTypeIfAbsent("cCommandEventPair", 1), nullptr);
    EXPECT_EQ(database.Count(), 1u);
    EXPECT_EQ(database.Find(0x7C18778C), pair);
    EXPECT_EQ(pair->signature, 0x59BB8F5Du);
    EXPECT_EQ(pair->FieldCount(), 1u);

    // A stored type keeps its hash even when its name says otherwise.
    CCompositeType* stored = CTypeDatabase::NewType();
    // NewType returns a type that no database holds until Insert is called. Insert keys it by its
    // nameHash field, not by its name.
    ASSERT_NE(stored, nullptr);
    stored->name.Assign("other");
    stored->nameHash = NameHash("cA");
    database.Insert(stored);
    EXPECT_EQ(database.CreateTypeIfAbsent("cA", 0), nullptr);
    EXPECT_STREQ(database.Find(NameHash("cA"))->name.Data(), "other");
    EXPECT_EQ(database.Find(0x12345678), nullptr);
}

// Across 600 insertions and a Clear, TypeAt keeps insertion order and Find returns the same
// object. After Clear the database takes a second full round.
TEST(TypeDatabase, IteratesInInsertionOrderAcrossGrowthAndRefills)
{
    CTypeDatabase database;
    for (int round = 0; round < 2; ++round) {
        // More than one pool block, hashes in no particular order.
        for (uint32_t i = 0; i < 600; ++i) {
            CCompositeType* type = CTypeDatabase::NewType();
            ASSERT_NE(type, nullptr);
            type->nameHash = i * 2654435761u;
            type->signature = i;
            // Each type gets 0, 1 or 2 fields, so types of different field counts are mixed.
            ASSERT_TRUE(type->ResizeFields(i % 3));
            database.Insert(type);
        }
        ASSERT_EQ(database.Count(), 600u);
        for (uint32_t i = 0; i < 600; ++i) {
            ASSERT_EQ(database.TypeAt(i)->signature, i);
            ASSERT_EQ(database.Find(i * 2654435761u), database.TypeAt(i));
        }
        database.Clear();
        EXPECT_EQ(database.Count(), 0u);
        // For i = 0 the stored hash was 0, so this checks a key that was present before Clear.
        EXPECT_EQ(database.Find(0), nullptr);
    }
}

// Capacity grows by half of itself, rounded down: 2, 3, 4 (from 4.5), 6 reaches 5. A later request
// for 7 grows 6 to 9.
TEST(TypeDatabase, FieldListsGrowByHalfAndStartAllZero)
{
    CCompositeType type;
    ASSERT_TRUE(type.ResizeFields(5));
    EXPECT_EQ(type.fields.Capacity(), 6u) << "2, 3, 4, 6";
    // The name is longer than the field's inline storage, so the regrowth at 7 must carry it over
    // intact.
    type.fields[4].name.Assign("a name longer than the inline thirty-two bytes");
    type.fields[4].nameHash = 4;
    ASSERT_TRUE(type.ResizeFields(7));
    EXPECT_EQ(type.fields.Capacity(), 9u);
    EXPECT_STREQ(type.fields[4].name.Data(), "a name longer than the inline thirty-two bytes");
    // Fields 0 to 3 keep hash 0 and field 4 has hash 4, so hash 5 matches nothing.
    EXPECT_EQ(type.FindField(4), &type.fields[4]);
    EXPECT_EQ(type.FindField(5), nullptr);
    const CFieldDesc& fresh = type.fields[6];
    EXPECT_EQ(fresh.name.Length(), 0u);
    EXPECT_EQ(fresh.nameHash | fresh.typeHash | fresh.encoding | fresh.maxCount, 0u);
    EXPECT_EQ(fresh.intRange.minimum | fresh.intRange.maximum | fresh.intRange.step, 0);
    EXPECT_EQ(fresh.floatRange.minimum + fresh.floatRange.maximum + fresh.floatRange.step, 0.0f);
    EXPECT_FALSE(fresh.isUnsigned);
    EXPECT_FALSE(fresh.IsArray());

    ASSERT_TRUE(type.ResizeFields(0));
    EXPECT_EQ(type.FieldCount(), 0u);
    CFieldDesc* added = type.AddField();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(type.FieldCount(), 1u);
    // A failed resize leaves the existing field untouched, and the count stays 1.
    EXPECT_FALSE(type.ResizeFields(UINT64_MAX)) << "no such block";
    EXPECT_EQ(type.FieldCount(), 1u);
}

// Every tenth field (i = 9, 19, … 99) gets hash i / 10, so hashes 0 to 9 sit at positions 9, 19, …
// 99. The rest get 500 + i, so hash 598 sits at position 98.
TEST(TypeDatabase, FindFieldTakesTheFirstOfEqualHashesInWideTypes)
{
    CTypeDatabase database;
    CCompositeType* type = database.CreateTypeIfAbsent("cWide", 0);
    for (uint32_t i = 0; i < 100; ++i) {
        CFieldDesc* field = type->AddField();
        ASSERT_NE(field, nullptr);
        field->nameHash = i % 10 == 9 ? i / 10 : 500 + i;
    }
    for (uint32_t hash : {0u, 5u, 9u, 500u, 598u}) {
        const CFieldDesc* found = type->FindField(hash);
        ASSERT_NE(found, nullptr) << hash;
        uint64_t position = static_cast<uint64_t>(found - type->fields.begin());
        EXPECT_EQ(position, hash < 500 ? 10 * hash + 9 : hash - 500) << hash;
    }
    EXPECT_EQ(type->FindField(10), nullptr);
    EXPECT_EQ(type->FindField(600), nullptr);
    // A field added after a search is found by the next one.
    type->AddField()->nameHash = 600;
    ASSERT_NE(type->FindField(600), nullptr);
    EXPECT_EQ(type->FindField(600) - type->fields.begin(), 100);
    // Shrinking to 50 drops field 98 (hash 598) and keeps field 48 (hash 548).
    ASSERT_TRUE(type->ResizeFields(50));
    EXPECT_EQ(type->FindField(598), nullptr);
    ASSERT_NE(type->FindField(548), nullptr);
    EXPECT_EQ(type->FindField(548) - type->fields.begin(), 48);
}

// While the zero allocation limit is in force, Insert fails and CreateTypeIfAbsent returns
// nullptr. The database is left empty, and the caller's type can still be inserted once the limit
// is gone.
TEST(TypeDatabase, ATypeThatCannotBeInsertedStaysTheCallers)
{
    CTypeDatabase database;
    CCompositeType* type = CTypeDatabase::NewType();
    ASSERT_NE(type, nullptr);
    type->nameHash = NameHash("cA");
    {
        CAllocationLimitScope noMemory(0);
        EXPECT_FALSE(database.Insert(type));
        EXPECT_EQ(database.CreateTypeIfAbsent("cB", 0), nullptr);
    }
    EXPECT_EQ(database.Count(), 0u);
    EXPECT_EQ(database.Find(NameHash("cA")), nullptr);
    ASSERT_TRUE(database.Insert(type));
    EXPECT_EQ(database.Find(NameHash("cA")), type);
}
