// The object writer: whole file images for small trees, the table of exactly the types
// the objects reach in the order first met, and the trees it must refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/byte_buffer.h"
#include "data/object_writer.h"
#include "format/type_database.h"
#include "data/type_table.h"
#include "format/value_node.h"
#include "names/name_hash.h"
#include "types/builtin_type.h"
#include "format/type_hashes.h"
#include "support.h"

namespace {

// Builds a detached, non-array composite node. For objects, the caller passes the object ID in the
// name-hash slot.
CValueNode* Composite(uint32_t typeHash, uint32_t nameHash)
{
    CValueNode* node = NewNode();
    SetupNode(node, typeHash, nameHash, false, 0);
    return node;
}

// The array node records the element type as its type hash and starts with no elements.
CValueNode* ArrayOf(CValueNode* parent, uint32_t elementType, const char* name)
{
    CValueNode* node = NewNode();
    SetupNode(node, elementType, NameHash(name), true, 0);
    AppendChild(parent, node);
    return node;
}

// A built-in value with a 32-bit payload, appended to parent.
CValueNode* Word(CValueNode* parent, uint32_t typeHash, uint32_t nameHash, uint32_t value, uint32_t storage = 0)
{
    CValueNode* node = NewNode();
    // Most values here keep the default storage 0, while cPointer values are given kHashCHash
    // explicitly. The refusal tests show that a class which does not match the type fails.
    SetupNode(node, typeHash, nameHash, false, storage);
    node->SetU32(value);
    AppendChild(parent, node);
    return node;
}

// Builds a named composite and attaches it under parent.
CValueNode* Child(CValueNode* parent, uint32_t typeHash, const char* name)
{
    CValueNode* node = Composite(typeHash, NameHash(name));
    AppendChild(parent, node);
    return node;
}

// Copies only the used bytes, so images can be compared whole with EXPECT_EQ.
std::vector<uint8_t> Bytes(const CByteBuffer& buffer)
{
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Used());
}

class ObjectWriterTest : public ::testing::Test {
protected:
    // Writes every object in objects_ as one file image into buffer_.
    bool Save() { return SaveObjects(objects_, database_, builtins_, buffer_); }

    // The names of the types in the written table, in table order.
    std::vector<std::string> TableNames()
    {
        CTypeDatabase table;
        // The table follows the 8-byte header, and a zero result from ReadTypeTable fails the
        // test.
        EXPECT_NE(ReadTypeTable(table, buffer_.Data() + 8, buffer_.Used() - 8), 0u);
        std::vector<std::string> names;
        for (uint64_t i = 0; i < table.Count(); ++i) {
            names.push_back(table.TypeAt(i)->name.Data());
        }
        return names;
    }

    CValueNode* Object(const char* type, uint32_t id)
    {
        // The object ID travels in the node's name-hash slot, which ObjectId reads back on loaded
        // nodes.
        CValueNode* node = Composite(NameHash(type), id);
        objects_.Append(node);
        return node;
    }

    const CBuiltinTypeMap& builtins_ = TestTypeMap();
    CTypeDatabase database_;
    CObjectList objects_;
    CByteBuffer buffer_;
};

// Even with no objects, Save writes the header and a table with no types.
TEST_F(ObjectWriterTest, EmptyListIsHeaderAndEmptyTable)
{
    ASSERT_TRUE(Save());
    const std::vector<uint8_t> expected = {0x00, 0x00, 0x00, 0x00, 0x76, 0x30, 0x30, 0x32, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(Bytes(buffer_), expected);
}

TEST_F(ObjectWriterTest, OneObjectWholeImage)
{
    // cA has one raw cInt field x; object 7 holds x = 5.
    AddField(database_.CreateTypeIfAbsent("cA", 0), "x", kHashCInt);
    // This expected image is byte for byte the file the loader test reads back as object 7, so
    // together they check both directions.
    Word(Object("cA", 7), kHashCInt, NameHash("x"), 5);
    ASSERT_TRUE(Save());
    const std::vector<uint8_t> expected = {
        0x00, 0x00, 0x00, 0x00, 0x76, 0x30, 0x30, 0x32,                          // header
        0x01, 0x00, 0x00, 0x00, 0xC2, 0xB1, 0x20, 0x4F, 0x8C, 0x31, 0x00, 0x00,  // table
        0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x80, 0x10, 0x0F, 0x0F, 0x00, 0x00, 0x80, 0x25, 0x68,
        0x50, 0x04, 0x00, 0x9E, 0x18, 0x63, 0x00, 0x07, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00,  // object
    };
    EXPECT_EQ(Bytes(buffer_), expected);

    // The same buffer used again holds only the new image.
    objects_.Clear();
    ASSERT_TRUE(Save());
    EXPECT_EQ(buffer_.Used(), 12u);
}

// genbin reserves the image at its text's size; a reservation the system refuses falls
// back to the usual first block instead of failing the conversion.
TEST_F(ObjectWriterTest, AnImpossibleReservationFallsBackToTheUsualBlock)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer's heap ends the process at a request this large";
#endif
    AddField(database_.CreateTypeIfAbsent("cA", 0), "x", kHashCInt);
    Word(Object("cA", 7), kHashCInt, NameHash("x"), 5);
    // Save gives the reference image that the reserving writer must match.
    ASSERT_TRUE(Save());
    // The writer takes a size to reserve up front; objects are added one by one and Finish
    // produces the image.
    CObjectFileWriter writer(database_, builtins_, UINT64_MAX / 2);
    ASSERT_TRUE(writer.Add(*objects_[0]));
    CByteBuffer image;
    ASSERT_TRUE(writer.Finish(image));
    EXPECT_EQ(Bytes(image), Bytes(buffer_));
}

TEST_F(ObjectWriterTest, EmptyArrayIsFiveZeroBits)
{
    CCompositeType* type = database_.CreateTypeIfAbsent("cB", 0);
    AddField(type, "a", kHashCInt, kUnboundedCount);
    AddField(type, "x", kHashCInt);
    // In the tail below, the ID is written least significant byte first.
    CValueNode* object = Object("cB", 0x01020304);
    ArrayOf(object, kHashCInt, "a");
    Word(object, kHashCInt, NameHash("x"), 0x12345678);
    ASSERT_TRUE(Save());
    // Type hash, ID, then 5 zero bits and x: 69 bits in 9 bytes, the last padded.
    const uint32_t hash = NameHash("cB");
    const std::vector<uint8_t> tail = {static_cast<uint8_t>(hash),
                                       static_cast<uint8_t>(hash >> 8),
                                       static_cast<uint8_t>(hash >> 16),
                                       static_cast<uint8_t>(hash >> 24),
                                       0x04,
                                       0x03,
                                       0x02,
                                       0x01,
                                       0x00,
                                       0xCF,
                                       0x8A,
                                       0x46,
                                       0x02};
    const std::vector<uint8_t> image = Bytes(buffer_);
    ASSERT_GE(image.size(), tail.size());
    EXPECT_EQ(std::vector<uint8_t>(image.end() - tail.size(), image.end()), tail);
}

TEST_F(ObjectWriterTest, TableHoldsReachedTypesInFirstMetOrder)
{
    // Inserted out of order, with a type nobody uses among them.
    AddField(database_.CreateTypeIfAbsent("T3", 0), "c", kHashCInt);
    AddField(database_.CreateTypeIfAbsent("Unused", 0), "u", kHashCInt);
    CCompositeType* t2 = database_.CreateTypeIfAbsent("T2", 0);
    AddField(t2, "b", NameHash("T3"));
    AddField(t2, "angle", kHashCAngle);
    AddField(t2, "lock", NameHash("cUILockFlag"));
    AddField(database_.CreateTypeIfAbsent("T1", 0), "a", NameHash("T2"), kUnboundedCount);

    // T1 is reached first, T2 through field a, and T3 through T2's field b. Unused is left out, as
    // are cAngle and cUILockFlag, which come from the built-in map.
    Object("T1", 1);
    ArrayOf(objects_[0], NameHash("T2"), "a");
    Object("T1", 2);
    ArrayOf(objects_[1], NameHash("T2"), "a");
    ASSERT_TRUE(Save());
    EXPECT_EQ(TableNames(), (std::vector<std::string>{"T1", "T2", "T3"}));

    // Putting a T3 object first moves T3 to the front. When T2 reaches it again later it is not
    // listed twice, giving T3, T1, T2.
    CValueNode* t3 = Composite(NameHash("T3"), 3);
    Word(t3, kHashCInt, NameHash("c"), 0);
    objects_.Clear();
    objects_.Append(t3);
    Object("T1", 1);
    ArrayOf(objects_[1], NameHash("T2"), "a");
    ASSERT_TRUE(Save());
    EXPECT_EQ(TableNames(), (std::vector<std::string>{"T3", "T1", "T2"}));
}

TEST_F(ObjectWriterTest, LongChainOfTypesIsCollected)
{
    // Each type holds an array of the next: every one is reachable, though the object's
    // array is empty. The walk must not take a stack frame per type.
    const int kTypes = 100000;
    for (int i = 0; i < kTypes; ++i) {
        CCompositeType* type = database_.CreateTypeIfAbsent(("L" + std::to_string(i)).c_str(), 0);
        // The final type's count is 0 and its field is switched to cInt, so the chain ends in a
        // built-in rather than the nonexistent L100000.
        AddField(type, "next", NameHash(("L" + std::to_string(i + 1)).c_str()), i + 1 < kTypes ? kUnboundedCount : 0);
        if (i + 1 == kTypes) {
            type->fields[0].typeHash = kHashCInt;
        }
    }
    // The object's array is empty, so every type past L1 is reached only through field
    // declarations.
    ArrayOf(Object("L0", 1), NameHash("L1"), "next");
    ASSERT_TRUE(Save());
    CTypeDatabase table;
    ASSERT_NE(ReadTypeTable(table, buffer_.Data() + 8, buffer_.Used() - 8), 0u);
    ASSERT_EQ(table.Count(), static_cast<uint64_t>(kTypes));
    // First-met order puts the deepest type last.
    EXPECT_STREQ(table.TypeAt(kTypes - 1)->name.Data(), "L99999");
}

class TwoFieldTest : public ObjectWriterTest {
protected:
    void SetUp() override
    {
        ObjectWriterTest::SetUp();
        CCompositeType* type = database_.CreateTypeIfAbsent("cPair", 0);
        AddField(type, "first", kHashCInt);
        AddField(type, "second", kHashCPointer);
        AddField(database_.CreateTypeIfAbsent("cHolder", 0), "pair", NameHash("cPair"));
    }

    // reversed swaps the two children's order, and extra adds a child whose name cPair does not
    // declare. Neither should change the image.
    std::vector<uint8_t> SaveHolder(bool reversed, bool extra)
    {
        objects_.Clear();
        CValueNode* pair = Child(Object("cHolder", 9), NameHash("cPair"), "pair");
        if (extra) {
            Word(pair, kHashCInt, NameHash("unknown"), 77);
        }
        if (reversed) {
            Word(pair, kHashCPointer, NameHash("second"), 0xAABBCCDD, kHashCHash);
            Word(pair, kHashCInt, NameHash("first"), 0x11223344);
        } else {
            Word(pair, kHashCInt, NameHash("first"), 0x11223344);
            Word(pair, kHashCPointer, NameHash("second"), 0xAABBCCDD, kHashCHash);
        }
        EXPECT_TRUE(Save());
        return Bytes(buffer_);
    }
};

TEST_F(TwoFieldTest, ChildrenAreMatchedByName)
{
    const std::vector<uint8_t> inOrder = SaveHolder(false, false);
    ASSERT_GE(inOrder.size(), 16u);
    // The image ends with first, then second, in declared field order, each 32 bits with the low
    // byte first.
    const std::vector<uint8_t> values = {0x44, 0x33, 0x22, 0x11, 0xDD, 0xCC, 0xBB, 0xAA};
    EXPECT_EQ(std::vector<uint8_t>(inOrder.end() - 8, inOrder.end()), values);
    // Reordered children and an undeclared child both yield the identical image, so children are
    // looked up by field name.
    EXPECT_EQ(SaveHolder(true, false), inOrder);
    EXPECT_EQ(SaveHolder(false, true), inOrder);
    EXPECT_EQ(SaveHolder(true, true), inOrder);
}

TEST_F(TwoFieldTest, TreesThatCannotBeEncodedFail)
{
    // A missing field.
    CValueNode* pair = Child(Object("cHolder", 1), NameHash("cPair"), "pair");
    // second is absent.
    Word(pair, kHashCInt, NameHash("first"), 1);
    EXPECT_FALSE(Save());

    // A value of the wrong declared type.
    objects_.Clear();
    pair = Child(Object("cHolder", 1), NameHash("cPair"), "pair");
    Word(pair, kHashCInt, NameHash("first"), 1);
    // second is declared cPointer but given as a cHash value.
    Word(pair, kHashCHash, NameHash("second"), 1);
    EXPECT_FALSE(Save());

    // An array node where a single value belongs.
    objects_.Clear();
    pair = Child(Object("cHolder", 1), NameHash("cPair"), "pair");
    // An empty array node stands where the single cInt first belongs.
    ArrayOf(pair, kHashCInt, "first");
    Word(pair, kHashCPointer, NameHash("second"), 1, kHashCHash);
    EXPECT_FALSE(Save());

    // A value held in another storage class than its type's.
    objects_.Clear();
    pair = Child(Object("cHolder", 1), NameHash("cPair"), "pair");
    Word(pair, kHashCInt, NameHash("first"), 1);
    CValueNode* text = NewNode();
    // The pointer is given cString storage, while the accepted trees use kHashCHash for it.
    SetupNode(text, kHashCPointer, NameHash("second"), false, kHashCString);
    AppendChild(pair, text);
    EXPECT_FALSE(Save());

    // A single value where a composite belongs.
    objects_.Clear();
    // A scalar node stands where the cPair composite belongs.
    Word(Object("cHolder", 1), NameHash("cPair"), NameHash("pair"), 1, kHashCHash);
    EXPECT_FALSE(Save());

    // An object of a type the database lacks, and one of a built-in type.
    objects_.Clear();
    // cMissing was never added to the database.
    Object("cMissing", 1);
    EXPECT_FALSE(Save());
    objects_.Clear();
    objects_.Append(Composite(kHashCInt, 1));
    EXPECT_FALSE(Save());
}

TEST_F(ObjectWriterTest, ArrayFieldsNeedArrayNodesOfTheirType)
{
    CCompositeType* type = database_.CreateTypeIfAbsent("cList", 0);
    // items is an array field of cInt with a declared count of 4. Two cInt elements save.
    AddField(type, "items", kHashCInt, 4);
    CValueNode* items = ArrayOf(Object("cList", 1), kHashCInt, "items");
    Word(items, kHashCInt, 0, 1);
    Word(items, kHashCInt, 0, 2);
    EXPECT_TRUE(Save());

    // One element of another type spoils the whole array.
    Word(items, kHashCHash, 0, 3);
    EXPECT_FALSE(Save());

    objects_.Clear();
    // A scalar node stands where an array belongs.
    Word(Object("cList", 1), kHashCInt, NameHash("items"), 1);
    EXPECT_FALSE(Save());

    objects_.Clear();
    // The array node's element type does not match the declared cInt.
    ArrayOf(Object("cList", 1), kHashCHash, "items");
    EXPECT_FALSE(Save());
}

TEST_F(ObjectWriterTest, FieldOfUnknownTypeFails)
{
    // 12345 names no type in the database or the built-in map.
    AddField(database_.CreateTypeIfAbsent("cOdd", 0), "x", 12345);
    Word(Object("cOdd", 1), 12345, NameHash("x"), 1, kHashCHash);
    EXPECT_FALSE(Save());
}

TEST_F(ObjectWriterTest, ValueItsEncodingCannotHoldFails)
{
    // The packed vector holds magnitudes below 2^17 only.
    CFieldDesc* field = AddField(database_.CreateTypeIfAbsent("cPos", 0), "p", kHashCVector3);
    // Encoding 8 of cVector3 is the packed form the comment above limits.
    field->encoding = 8;
    CValueNode* p = NewNode();
    SetupNode(p, kHashCVector3, NameHash("p"), false, 0);
    p->SetF32(1.0f, 0);
    // The middle component at 1e30 is far beyond 2^17, so the whole save fails.
    p->SetF32(1.0e30f, 1);
    p->SetF32(2.0f, 2);
    AppendChild(Object("cPos", 1), p);
    EXPECT_FALSE(Save());
    // With all three components small, the same tree saves.
    p->SetF32(3.0f, 1);
    EXPECT_TRUE(Save());
}

TEST_F(ObjectWriterTest, NestingIsLimited)
{
    // cNest holds an array of cNest: a chain of `levels` composite levels.
    AddField(database_.CreateTypeIfAbsent("cNest", 0), "kids", NameHash("cNest"), kUnboundedCount);
    // The object is the first level, and each later level is a single element in its parent's kids
    // array. The innermost kids array is left empty.
    auto build = [this](uint32_t levels) {
        objects_.Clear();
        CValueNode* node = Object("cNest", 1);
        for (uint32_t i = 1; i < levels; ++i) {
            CValueNode* element = Composite(NameHash("cNest"), 0);
            AppendChild(ArrayOf(node, NameHash("cNest"), "kids"), element);
            node = element;
        }
        ArrayOf(node, NameHash("cNest"), "kids");
    };
    // Exactly kMaxNesting levels save, and one more is refused, matching the loader's limit.
    build(kMaxNesting);
    EXPECT_TRUE(Save());
    build(kMaxNesting + 1);
    EXPECT_FALSE(Save());
}

}  // namespace
