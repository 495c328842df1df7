// The type library file and the supplementary types.
#include "data/type_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/type_table.h"
#include "names/name_hash.h"
#include "format/type_hashes.h"

namespace {

// Load grows the buffer to one byte more than the data, copies the data in, and marks exactly the
// data's length as used.
void Load(CByteBuffer& buffer, const std::vector<uint8_t>& bytes)
{
    // An ASSERT in a void helper returns from the helper only, so the calling test goes on.
    ASSERT_TRUE(buffer.Grow(bytes.size() + 1));
    std::memcpy(buffer.Data(), bytes.data(), bytes.size());
    buffer.SetUsed(bytes.size());
}

}  // namespace

TEST(TypeLibrary, SupplementaryTypesAloneMakeALibrary)
{
    CTypeDatabase database;
    // The two supplementary types alone are enough for WriteTypeLibrary to produce a file.
    AddSupplementaryTypes(database);
    CByteBuffer file;
    ASSERT_TRUE(WriteTypeLibrary(database, file));
    ASSERT_GT(file.Used(), 4u);
    // Every library starts with the four magic bytes "BILT".
    EXPECT_EQ(std::memcmp(file.Data(), "BILT", 4), 0);

    CTypeDatabase read;
    // Reading the file back gives the same two types, in the order they were added.
    ASSERT_TRUE(ReadTypeLibrary(read, file));
    ASSERT_EQ(read.Count(), 2u);
    const struct {
        const char* name;
        uint32_t hash;
        uint32_t signature;
        const char* fields[2];
        uint32_t fieldHashes[2];
    } expected[] = {
        {"cCommandEventPair", 0x7C18778C, 0x59BB8F5D, {"Logic", "EventToFire"}, {0x89C20E3E, 0x7273FC6B}},
        {"cRagdollPartialControllerEntry",
         0x6D19D075,
         0xFAC1E6B6,
         {"RagdollPartialController", "RagdollBone"},
         {0x4D6D35BA, 0xC5FD78C7}},
    };
    for (int i = 0; i < 2; ++i) {
        const CCompositeType& type = *read.TypeAt(i);
        EXPECT_STREQ(type.name.Data(), expected[i].name);
        EXPECT_EQ(type.nameHash, expected[i].hash);
        EXPECT_EQ(type.signature, expected[i].signature);
        ASSERT_EQ(type.FieldCount(), 2u);
        // Both fields of each supplementary type hold kHashCPointer, with maximum count and
        // encoding zero.
        for (int k = 0; k < 2; ++k) {
            const CFieldDesc& field = type.fields[k];
            EXPECT_STREQ(field.name.Data(), expected[i].fields[k]);
            EXPECT_EQ(field.nameHash, expected[i].fieldHashes[k]);
            EXPECT_EQ(field.typeHash, kHashCPointer);
            EXPECT_EQ(field.maxCount | field.encoding, 0u);
        }
    }
}

TEST(TypeLibrary, DefinedSupplementaryTypeIsLeftAlone)
{
    CTypeDatabase database;
    // A type defined before the supplementary ones keeps its own signature and its empty field
    // list.
    CCompositeType* own = database.CreateTypeIfAbsent("cCommandEventPair", 0x1234);
    ASSERT_NE(own, nullptr);
    AddSupplementaryTypes(database);
    // The second call finds both names present and adds nothing, so the count stays 2.
    AddSupplementaryTypes(database);
    ASSERT_EQ(database.Count(), 2u);
    // The existing type keeps slot 0, and the other supplementary type is appended after it.
    EXPECT_EQ(database.TypeAt(0), own);
    EXPECT_EQ(own->signature, 0x1234u);
    EXPECT_EQ(own->FieldCount(), 0u);
    EXPECT_EQ(database.TypeAt(1)->nameHash, 0x6D19D075u);
    EXPECT_EQ(database.TypeAt(1)->FieldCount(), 2u);
}

TEST(TypeLibrary, ReadRequiresTheMagicAndAWholeTable)
{
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
    } cases[] = {
        {"empty table", {'B', 'I', 'L', 'T', 0, 0, 0, 0}, true},
        {"bytes after the table", {'B', 'I', 'L', 'T', 0, 0, 0, 0, 0xFF, 0xFF}, true},
        {"too short", {'B', 'I', 'L'}, false},
        {"magic alone", {'B', 'I', 'L', 'T'}, false},
        {"magic reversed", {'T', 'L', 'I', 'B', 0, 0, 0, 0}, false},
        {"table cut off", {'B', 'I', 'L', 'T', 1, 0, 0, 0, 0x02}, false},
    };
    // Even the cases that succeed must add no type. The four bytes after the magic are a type
    // count of zero, or in "table cut off" a count of 1 with only one byte of entry after it.
    for (const auto& c : cases) {
        CByteBuffer file;
        Load(file, c.bytes);
        CTypeDatabase database;
        // Bytes after a complete table do not make the read fail.
        EXPECT_EQ(ReadTypeLibrary(database, file), c.ok) << c.what;
        EXPECT_EQ(database.Count(), 0u) << c.what;
    }
}

TEST(TypeLibrary, WriteReplacesTheBufferAndReportsFailure)
{
    CByteBuffer file;
    // Twelve bytes of old content sit in the buffer before the write.
    Load(file, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    CTypeDatabase empty;
    ASSERT_TRUE(WriteTypeLibrary(empty, file));
    // An empty database is written as 8 bytes: the magic and a zero type count.
    EXPECT_EQ(file.Used(), 8u);
    // Nothing of the old content is left, past the image either.
    ASSERT_GE(file.Capacity(), 12u);
    const uint8_t image[12] = {'B', 'I', 'L', 'T', 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(file.Data(), image, 12), 0);

    CTypeDatabase bad;
    CCompositeType* type = bad.CreateTypeIfAbsent("cA", 0);
    // A maximum count of 0x80000000 does not fit the table's field, so the whole write reports
    // failure.
    type->AddField()->maxCount = 0x80000000u;
    EXPECT_FALSE(WriteTypeLibrary(bad, file));
}
