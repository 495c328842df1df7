// Type tables: the exact bytes of a small table, round trips of every field shape,
// merging, and malformed tables that must fail without harm.
#include "data/type_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/memory.h"
#include "names/name_hash.h"
#include "format/type_hashes.h"
#include "support.h"

namespace {

// One type cA with one field x of type cInt: a single value, encoding 0.
const uint8_t kTableOfcA[30] = {0x01, 0x00, 0x00, 0x00, 0xC2, 0xB1, 0x20, 0x4F, 0x8C, 0x31,
                                0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x80, 0x10,
                                0x0F, 0x0F, 0x00, 0x00, 0x80, 0x25, 0x68, 0x50, 0x04, 0x00};

CCompositeType* AddType(CTypeDatabase& database, const char* name, uint32_t signature)
{
    CCompositeType* type = CTypeDatabase::NewType();
    type->name.Assign(name);
    type->nameHash = NameHash(name);
    type->signature = signature;
    database.Insert(type);
    return type;
}

std::vector<uint8_t> WriteTable(const CTypeDatabase& database)
{
    CByteBuffer buffer;
    uint64_t size = WriteTypeTable(database, buffer);
    EXPECT_EQ(size, buffer.Used());
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + size);
}

uint64_t ReadTable(CTypeDatabase& database, const std::vector<uint8_t>& bytes, ETableFailure* failure = nullptr)
{
    return ReadTypeTable(database, bytes.data(), bytes.size(), failure);
}

// The types with their fields, one line each, to compare whole databases.
std::vector<std::string> Describe(const CTypeDatabase& database)
{
    std::vector<std::string> lines;
    for (uint64_t i = 0; i < database.Count(); ++i) {
        const CCompositeType& type = *database.TypeAt(i);
        char line[256];
        snprintf(line, sizeof line, "%s %08X %08X", type.name.Data(), type.nameHash, type.signature);
        lines.push_back(line);
        for (const CFieldDesc& f : type.fields) {
            snprintf(line, sizeof line, "  %s %08X %08X max %08X enc %u int %d %d %d float %a %a %a unsigned %d",
                     f.name.Data(), f.nameHash, f.typeHash, f.maxCount, f.encoding, f.intRange.minimum,
                     f.intRange.maximum, f.intRange.step, f.floatRange.minimum, f.floatRange.maximum, f.floatRange.step,
                     f.isUnsigned);
            lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace

TEST(TypeTable, SmallTableIsExactlyItsBytes)
{
    CTypeDatabase database;
    CCompositeType* type = AddType(database, "cA", 0);
    AddField(*type, "x", kHashCInt, 0, kEncodingRaw);
    EXPECT_EQ(type->nameHash, 0x0063189Eu);
    EXPECT_EQ(WriteTable(database), std::vector<uint8_t>(kTableOfcA, kTableOfcA + 30));

    // The object data that follows a table is not part of it.
    std::vector<uint8_t> file(kTableOfcA, kTableOfcA + 30);
    file.insert(file.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    CTypeDatabase read;
    EXPECT_EQ(ReadTable(read, file), 30u);
    EXPECT_EQ(Describe(read), Describe(database));
}

TEST(TypeTable, EveryFieldShapeRoundTrips)
{
    CTypeDatabase database;
    CCompositeType* a = AddType(database, "cShapes", 0xDEADBEEF);
    AddField(*a, "single", kHashCInt, 0, kEncodingRaw);
    AddField(*a, "bounded", kHashCVector3, 16, 7);
    AddField(*a, "unbounded", kHashCPointer, kUnboundedCount, kEncodingVarUInt);
    AddField(*a, "largest bound", kHashCHash, 0x7FFFFFFF, 0x7FFFFFFF);
    CFieldDesc& floats = AddField(*a, "floats", kHashCFloat, 3, kEncodingFloatRange);
    floats.floatRange = {-1.5f, 1e30f, 0.125f};
    struct IntCase {
        uint32_t type;
        int32_t minimum;
        int32_t maximum;
        bool isUnsigned;
    };
    const IntCase ranges[] = {
        {kHashCByte, 0, 200, true},          {kHashCByte, 0, 127, true},       {kHashCByte, 0, 126, false},
        {kHashCByte, -1, 200, false},        {kHashCShort, 0, 32768, true},    {kHashCShort, 0, 32767, false},
        {kHashCShort, -32768, 40000, false}, {kHashCInt, 0, 200, false},       {kHashCInt, 0, 0x7FFFFFFF, false},
        {kHashCFloat, 0, 1000, false},       {kHashCInt, INT32_MIN, 5, false},
    };
    CCompositeType* b = AddType(database, "cRanges", 7);
    for (const IntCase& c : ranges) {
        CFieldDesc& field = AddField(*b, "r", c.type, kUnboundedCount, kEncodingIntRange);
        field.intRange = {c.minimum, c.maximum, 3};
    }
    CCompositeType* empty = AddType(database, "", 0);
    empty->nameHash = 0x12345678;  // a stored hash is never recomputed
    AddType(database, "cLast", 1);

    std::vector<uint8_t> bytes = WriteTable(database);
    ASSERT_FALSE(bytes.empty());
    CTypeDatabase read;
    ASSERT_EQ(ReadTable(read, bytes), bytes.size());
    for (uint64_t i = 0; i < std::size(ranges); ++i) {
        EXPECT_EQ(read.TypeAt(1)->fields[i].isUnsigned, ranges[i].isUnsigned) << i;
        b->fields[i].isUnsigned = ranges[i].isUnsigned;
    }
    EXPECT_EQ(Describe(read), Describe(database));
    EXPECT_EQ(WriteTable(read), bytes);
}

TEST(TypeTable, FieldCostsDependOnItsShape)
{
    // Bits after the name and the two hashes: unbounded bit, maximum count, encoding, range.
    const struct {
        uint32_t maxCount;
        uint32_t encoding;
        uint64_t bits;
    } cases[] = {
        {0, kEncodingRaw, 1 + 5 + 5},
        {kUnboundedCount, kEncodingRaw, 1 + 5},
        {kUnboundedCount, kEncodingVarUInt, 1 + 5 + 2},
        {5, kEncodingIntRange, 1 + 8 + 6 + 32 + 5 + 5},
        {0, kEncodingFloatRange, 1 + 5 + 7 + 96},
    };
    for (const auto& c : cases) {
        CFieldDesc field;
        field.maxCount = c.maxCount;
        field.encoding = c.encoding;
        CByteBuffer buffer;
        CBitWriter writer(buffer);
        ASSERT_TRUE(WriteFieldEntry(field, writer));
        EXPECT_EQ(writer.Position(), 5 + 64 + c.bits) << c.maxCount << " " << c.encoding;
        CBitReader reader(buffer.Data(), buffer.Used());
        CFieldDesc read;
        ASSERT_TRUE(ReadFieldEntry(read, reader));
        EXPECT_EQ(reader.Position(), writer.Position());
        EXPECT_EQ(read.maxCount, c.maxCount);
        EXPECT_EQ(read.encoding, c.encoding);
    }
}

TEST(TypeTable, TablesMergeByNameHashFirstDefinitionWins)
{
    CTypeDatabase first;
    AddField(*AddType(first, "cA", 1), "x", kHashCInt, 0, kEncodingRaw);
    AddType(first, "cB", 2);
    // The second table defines cA again, and cC twice: the first cC stays.
    CCompositeType second[4];
    const char* secondNames[4] = {"cC", "cA", "cD", "cC"};
    for (int i = 0; i < 4; ++i) {
        second[i].name.Assign(secondNames[i]);
        second[i].nameHash = NameHash(secondNames[i]);
        second[i].signature = 3 + i;
    }
    AddField(second[1], "other", kHashCFloat, 4, kEncodingVarUInt);
    CByteBuffer secondTable;
    CBitWriter writer(secondTable);
    writer.WriteBits(4, 32);
    for (const CCompositeType& type : second) {
        ASSERT_TRUE(WriteTypeEntry(type, writer));
    }

    CTypeDatabase merged;
    ASSERT_NE(ReadTable(merged, WriteTable(first)), 0u);
    EXPECT_EQ(ReadTypeTable(merged, secondTable.Data(), secondTable.Used()), secondTable.Used());
    std::vector<std::string> names;
    for (uint64_t i = 0; i < merged.Count(); ++i) {
        names.push_back(merged.TypeAt(i)->name.Data());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"cA", "cB", "cC", "cD"}));
    EXPECT_EQ(merged.Find(NameHash("cA"))->signature, 1u);
    EXPECT_STREQ(merged.Find(NameHash("cA"))->fields[0].name.Data(), "x");
    EXPECT_EQ(merged.Find(NameHash("cC"))->signature, 3u);
}

TEST(TypeTable, SmallestTables)
{
    const uint8_t zeros[4] = {};
    CTypeDatabase database;
    ETableFailure failure = ETableFailure::kNone;
    EXPECT_EQ(ReadTypeTable(database, zeros, 3, &failure), 0u);
    EXPECT_EQ(failure, ETableFailure::kTooShort);
    EXPECT_EQ(ReadTypeTable(database, zeros, 4, &failure), 4u);
    EXPECT_EQ(failure, ETableFailure::kNone);
    EXPECT_EQ(database.Count(), 0u);

    // cA with one unbounded float-range field x whose step is -2.0: 32 + 151 + 182 bits,
    // ending at bit 8 x 41 + 5; the top bits of the step are the last ones.
    CFieldDesc& x = AddField(*AddType(database, "cA", 0), "x", kHashCFloat, kUnboundedCount, kEncodingFloatRange);
    x.floatRange.step = -2.0f;
    std::vector<uint8_t> bytes = WriteTable(database);
    ASSERT_EQ(bytes.size(), 42u);
    EXPECT_EQ(bytes.back(), 0x18) << "three zero bits of padding";
    CTypeDatabase read;
    EXPECT_EQ(ReadTable(read, bytes), 42u);
}

TEST(TypeTable, TableCutOffInItsThirdEntryKeepsTheFirstTwo)
{
    CTypeDatabase source;
    AddField(*AddType(source, "cFirst", 1), "a", kHashCInt, 0, kEncodingRaw);
    AddType(source, "cSecond", 2);
    CCompositeType* third = AddType(source, "cThird", 3);
    AddField(*third, "b", kHashCInt, 0, kEncodingRaw);
    AddField(*third, "c", kHashCInt, 0, kEncodingRaw);
    std::vector<uint8_t> bytes = WriteTable(source);
    // The third entry: 5 + 3 + 48 + 96 bits of header and two 89-bit fields; cut in each.
    // A cut that leaves less than two fields' least size after the field count fails at
    // the count, any other where the data ends.
    const struct {
        uint64_t cut;
        ETableFailure reason;
    } cuts[] = {
        {1, ETableFailure::kEntryBeyondData},       {8, ETableFailure::kFieldCountBeyondData},
        {15, ETableFailure::kFieldCountBeyondData}, {24, ETableFailure::kEntryBeyondData},
        {40, ETableFailure::kEntryBeyondData},
    };
    for (const auto& [cut, reason] : cuts) {
        std::vector<uint8_t> shorter(bytes.begin(), bytes.end() - static_cast<long>(cut));
        CTypeDatabase database;
        ETableFailure failure = ETableFailure::kNone;
        EXPECT_EQ(ReadTable(database, shorter, &failure), 0u) << cut;
        EXPECT_EQ(failure, reason) << cut;
        ASSERT_EQ(database.Count(), 2u) << cut;
        EXPECT_STREQ(database.TypeAt(1)->name.Data(), "cSecond");
    }
    // The same table merged into a database that knows the third type: skipped entries
    // must be whole too.
    CTypeDatabase knowing;
    AddType(knowing, "cThird", 9);
    std::vector<uint8_t> shorter(bytes.begin(), bytes.end() - 3);
    ETableFailure failure = ETableFailure::kNone;
    EXPECT_EQ(ReadTable(knowing, shorter, &failure), 0u);
    EXPECT_EQ(failure, ETableFailure::kEntryBeyondData);
    EXPECT_EQ(knowing.Count(), 3u);
    EXPECT_EQ(knowing.TypeAt(0)->signature, 9u);
}

TEST(TypeTable, CountsAndLengthsTheDataCannotHoldFailAtOnce)
{
    // Type count 1; name of width 31 and length 2^31 - 1; nothing else.
    const std::vector<uint8_t> hugeName = {0x01, 0x00, 0x00, 0x00, 0x1F | 0xE0, 0xFF, 0xFF, 0xFF, 0x0F};
    // Type count 1; "cA" 0x0063189E, signature 0, field count 0xFFFFFFFF, one field's worth.
    std::vector<uint8_t> hugeFields(kTableOfcA, kTableOfcA + 30);
    hugeFields[14] = 0x80;  // the field count takes bit 7 of byte 14 to bit 6 of byte 18
    hugeFields[15] = 0xFF;
    hugeFields[16] = 0xFF;
    hugeFields[17] = 0xFF;
    hugeFields[18] = 0x80 | 0x7F;
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        ETableFailure reason;
    } cases[] = {
        {"name length", hugeName, ETableFailure::kEntryBeyondData},
        {"field count", hugeFields, ETableFailure::kFieldCountBeyondData},
        {"type count without entries", {0xFF, 0xFF, 0xFF, 0xFF}, ETableFailure::kEntryBeyondData},
        {"type count beyond the entries", {0x02, 0x00, 0x00, 0x00}, ETableFailure::kEntryBeyondData},
    };
    for (const auto& c : cases) {
        CTypeDatabase database;
        ETableFailure failure = ETableFailure::kNone;
        EXPECT_EQ(ReadTable(database, c.bytes, &failure), 0u) << c.what;
        EXPECT_EQ(failure, c.reason) << c.what;
        EXPECT_EQ(database.Count(), 0u) << c.what;
        // The same entry skipped because its hash is known must fail the same way.
        CTypeDatabase knowing;
        AddType(knowing, "cA", 0);
        EXPECT_EQ(ReadTable(knowing, c.bytes, &failure), 0u) << c.what;
        EXPECT_EQ(failure, c.reason) << c.what << " (skipped)";
        EXPECT_EQ(knowing.Count(), 1u);
    }
    CCompositeType type;
    CBitReader reader(hugeFields.data(), hugeFields.size());
    reader.SetPosition(32);
    EXPECT_FALSE(ReadTypeEntry(type, reader));
    EXPECT_EQ(type.fields.Capacity(), 0u) << "nothing reserved for the count";

    CTypeDatabase database;
    std::vector<uint8_t> fieldCountOfTwo(kTableOfcA, kTableOfcA + 30);
    fieldCountOfTwo[14] = 0x00;  // field count 1 -> 2 (bit 7 of byte 14 is its lowest bit)
    fieldCountOfTwo[15] = 0x01;
    ETableFailure failure = ETableFailure::kNone;
    EXPECT_EQ(ReadTable(database, fieldCountOfTwo, &failure), 0u);
    EXPECT_EQ(failure, ETableFailure::kFieldCountBeyondData) << "two fields need more bits than one field's";
}

TEST(TypeTable, ValuesTheTableCannotHoldFailTheWrite)
{
    const struct {
        const char* what;
        uint32_t maxCount;
        uint32_t encoding;
        CIntRange range;
    } cases[] = {
        {"maximum count", 0x80000000u, kEncodingRaw, {}},
        {"encoding", 0, 0x80000000u, {}},
        {"negative integer maximum", 0, kEncodingIntRange, {0, -1, 1}},
        {"negative integer step", 0, kEncodingIntRange, {0, 10, -1}},
    };
    for (const auto& c : cases) {
        CTypeDatabase database;
        CFieldDesc& field = AddField(*AddType(database, "cA", 0), "x", kHashCInt, c.maxCount, c.encoding);
        field.intRange = c.range;
        CByteBuffer buffer;
        EXPECT_EQ(WriteTypeTable(database, buffer), 0u) << c.what;
    }
}

TEST(TypeTable, ATypeThatCannotBeHeldIsNoMemory)
{
    // Whichever block the read cannot have (the type record, its fields, a long name,
    // the database's table), it fails as out of memory and adds nothing; with enough, it
    // reads the type.
    CTypeDatabase longNames;
    CCompositeType* type = AddType(longNames, "cATypeWhoseNameIsLongerThanItsOwnStorage", 7);
    AddField(type, "aFieldWhoseNameIsLongerThanItsOwnStorage", kHashCInt);
    const std::vector<uint8_t> tables[] = {std::vector<uint8_t>(kTableOfcA, kTableOfcA + 30), WriteTable(longNames)};
    for (const std::vector<uint8_t>& table : tables) {
        for (uint64_t allowed = 0;; ++allowed) {
            CTypeDatabase database;
            ETableFailure failure = ETableFailure::kNone;
            uint64_t size = 0;
            {
                CAllocationLimitScope limit(allowed);
                size = ReadTable(database, table, &failure);
            }
            if (size != 0) {
                EXPECT_EQ(size, table.size());
                EXPECT_EQ(database.Count(), 1u);
                break;
            }
            EXPECT_EQ(failure, ETableFailure::kNoMemory) << allowed;
            EXPECT_EQ(database.Count(), 0u) << allowed;
            ASSERT_LT(allowed, 10u);
        }
    }
}
