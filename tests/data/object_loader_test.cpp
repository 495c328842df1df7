// Object loading: the node trees built from object data, and the catalogue of data that
// must be refused (short data, unknown types, unreadable values, counts the data cannot
// hold, self-containing and over-deep types, values that take no bits).
#include "data/object_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "data/type_table.h"
#include "names/name_hash.h"
#include "format/type_hashes.h"
#include "support.h"

namespace {

// Object data written with a bit writer; padded to a whole byte.
struct Bits {
    CByteBuffer buffer;
    CBitWriter writer{buffer};
    // Writes the low n bits of v. Returning the builder lets a whole object be written as one
    // chain.
    Bits& Put(uint32_t v, uint32_t n)
    {
        writer.WriteBits(v, n);
        return *this;
    }
    // Writes v in the writer's variable-length form, as used for array counts and string lengths.
    Bits& Var(uint32_t v)
    {
        writer.WriteVarUInt(v);
        return *this;
    }
};

// Loads with the shared built-in type map and no failure reason, so callers see only success or
// failure.
bool Load(CObjectList& list, const CTypeDatabase& database, const uint8_t* data, uint64_t size)
{
    CBitReader reader(data, size);
    return LoadObjects(list, database, TestTypeMap(), reader);
}

// Loads only the bytes the writer actually used, including the final padding byte.
bool Load(CObjectList& list, const CTypeDatabase& database, Bits& bits)
{
    return Load(list, database, bits.buffer.Data(), bits.buffer.Used());
}

}  // namespace

TEST(LoadObjects, ReadsTheExampleFile)
{
    // Header, the 30-byte table of one type cA { cInt x }, then cA 7 with x = 5.
    const uint8_t file[50] = {0x00, 0x00, 0x00, 0x00, 0x76, 0x30, 0x30, 0x32, 0x01, 0x00, 0x00, 0x00, 0xC2,
                              0xB1, 0x20, 0x4F, 0x8C, 0x31, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00,
                              0x80, 0x10, 0x0F, 0x0F, 0x00, 0x00, 0x80, 0x25, 0x68, 0x50, 0x04, 0x00, 0x9E,
                              0x18, 0x63, 0x00, 0x07, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};
    CTypeDatabase database;
    // The type table starts after the 8-byte header, and ReadTypeTable returns the bytes it
    // consumed. That places the object data at offset 8 + 30 = 38, leaving 12 bytes.
    ASSERT_EQ(ReadTypeTable(database, file + 8, sizeof(file) - 8), 30u);
    CObjectList list;
    ASSERT_TRUE(Load(list, database, file + 38, 12));
    ASSERT_EQ(list.Count(), 1u);
    const CValueNode* object = list[0];
    // A loaded object is a composite node whose children follow the type's fields.
    EXPECT_EQ(object->kind, kKindComposite);
    EXPECT_EQ(object->typeHash, 0x0063189Eu);
    EXPECT_EQ(object->ObjectId(), 7u);
    ASSERT_EQ(object->ChildCount(), 1u);
    const CValueNode* x = object->FirstChild();
    // For a built-in value the kind and the type hash are the same hash, unlike the cAngle field
    // in the next test.
    EXPECT_EQ(x->kind, kHashCInt);
    EXPECT_EQ(x->typeHash, kHashCInt);
    EXPECT_EQ(x->nameHash, 0x78u);
    EXPECT_EQ(x->U32(), 5u);
}

TEST(LoadObjects, BuildsNestedCompositesArraysAndStorageKinds)
{
    CTypeDatabase database;
    // The types are created before any field names them, so every field type resolves. cUILockFlag
    // and cAngle come from the built-in map, not the database.
    CCompositeType* inner = database.CreateTypeIfAbsent("cInner", 0);
    AddField(inner, "Angle", kHashCAngle);
    AddField(inner, "Lock", NameHash("cUILockFlag"));
    CCompositeType* middle = database.CreateTypeIfAbsent("cMiddle", 0);
    AddField(middle, "Inner", inner->nameHash);
    CCompositeType* outer = database.CreateTypeIfAbsent("cOuter", 0);
    AddField(outer, "Middle", middle->nameHash);
    AddField(outer, "Items", inner->nameHash, kUnboundedCount);
    // A declared count of 4 still reads its count from the data. That is why an array whose
    // element type exists nowhere can load when the count is zero.
    AddField(outer, "None", NameHash("cNowhere"), 4);
    AddField(outer, "Flag", kHashCBool);

    Bits bits;
    // Object header: the type hash, then the object ID, 32 bits each.
    bits.Put(outer->nameHash, 32).Put(99, 32);
    bits.Put(0x3FC00000, 32).Put(0x1E, 5);  // Middle.Inner: 1.5, UILOCK_ALL
    // Items holds 5 elements. Each carries Angle in 32 bits and Lock in 5 bits, with Lock set to
    // the element index so the loop below can tell them apart.
    bits.Var(5);
    for (uint32_t i = 0; i < 5; ++i) {
        bits.Put(0, 32).Put(i, 5);
    }
    bits.Var(0);        // an empty array of a type nobody knows
    bits.Put(1, 1);     // Flag
    bits.Put(0x55, 7);  // padding below 32 bits is ignored
    CObjectList list;
    ASSERT_TRUE(Load(list, database, bits));
    ASSERT_EQ(list.Count(), 1u);
    const CValueNode* object = list[0];
    // The children are Middle, Items, None and Flag. The trailing padding bits produced no node.
    ASSERT_EQ(object->ChildCount(), 4u);
    const CValueNode* m = FindChild(object, NameHash("Middle"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind, kKindComposite);
    const CValueNode* in = FindChild(m, NameHash("Inner"));
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->typeHash, inner->nameHash);
    const CValueNode* angle = FindChild(in, NameHash("Angle"));
    // The kind reports how the value is stored, while typeHash keeps the declared type: an angle
    // is stored as a float, and the lock flag as a hash.
    EXPECT_EQ(angle->kind, kHashCFloat);
    EXPECT_EQ(angle->typeHash, kHashCAngle);
    EXPECT_EQ(angle->F32(0), 1.5f);
    const CValueNode* lock = FindChild(in, NameHash("Lock"));
    EXPECT_EQ(lock->kind, kHashCHash);
    EXPECT_EQ(lock->U32(), 0x1Eu);
    const CValueNode* items = FindChild(object, NameHash("Items"));
    ASSERT_TRUE(items->IsArray());
    ASSERT_EQ(items->ChildCount(), 5u);
    uint32_t i = 0;
    for (const CValueNode* e = items->FirstChild(); e != nullptr; e = e->next, ++i) {
        EXPECT_EQ(e->kind, kKindComposite);
        // Array elements carry no name of their own, so their name hash is 0.
        EXPECT_EQ(e->nameHash, 0u);
        EXPECT_EQ(e->ChildCount(), 2u);
        EXPECT_EQ(FindChild(e, NameHash("Lock"))->U32(), i);
    }
    const CValueNode* none = FindChild(object, NameHash("None"));
    EXPECT_TRUE(none->IsArray());
    EXPECT_EQ(none->ChildCount(), 0u);
    EXPECT_EQ(FindChild(object, NameHash("Flag"))->U8(), 1u);
}

TEST(LoadObjects, EmptyDataAndPaddingGiveNoObjects)
{
    CTypeDatabase database;
    CObjectList list;
    // No data at all is an empty file, not a truncated one.
    EXPECT_TRUE(Load(list, database, nullptr, 0));
    const uint8_t padding[3] = {0xFF, 0xFF, 0xFF};
    // Three bytes are fewer than one 32-bit header, so they are taken as trailing padding and
    // yield no object.
    EXPECT_TRUE(Load(list, database, padding, sizeof(padding)));
    EXPECT_EQ(list.Count(), 0u);
}

TEST(LoadObjects, CompositeWithAStringStorageHashHoldsFields)
{
    CTypeDatabase database;
    // The type is built by hand because CreateTypeIfAbsent derives the hash from the name. Here
    // the hash must equal a string storage hash instead.
    CCompositeType* type = CTypeDatabase::NewType();
    type->name.Assign("cOdd");
    type->nameHash = kHashStringStorageA;
    AddField(type, "v", kHashCInt);
    database.Insert(type);
    CCompositeType* outer = database.CreateTypeIfAbsent("cHolder", 0);
    AddField(outer, "odd", kHashStringStorageA);
    Bits bits;
    // Two objects: the odd type itself (ID 1, v = 3) and a holder (ID 2) whose odd field has v =
    // 4. Both show that the database's composite definition wins over the storage meaning of that
    // hash.
    bits.Put(kHashStringStorageA, 32).Put(1, 32).Put(3, 32);
    bits.Put(outer->nameHash, 32).Put(2, 32).Put(4, 32);
    CObjectList list;
    ASSERT_TRUE(Load(list, database, bits));
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list[0]->kind, kKindComposite);
    EXPECT_EQ(list[0]->FirstChild()->U32(), 3u);
    const CValueNode* odd = list[1]->FirstChild();
    EXPECT_EQ(odd->kind, kKindComposite);
    EXPECT_EQ(odd->FirstChild()->U32(), 4u);
}

TEST(LoadObjects, ArraysOfValuesThatTakeNoBitsLoad)
{
    // Field-less composites and a float range of one value take no bits, so an array of
    // them may hold more elements than bits remain.
    CTypeDatabase database;
    CCompositeType* empty = database.CreateTypeIfAbsent("cEmpty", 0);
    CCompositeType* type = database.CreateTypeIfAbsent("cA", 0);
    AddField(type, "empties", empty->nameHash, kUnboundedCount);
    // Both this field and the one above are unbounded arrays; the last argument is the field's
    // encoding.
    CFieldDesc* fixed = AddField(type, "fixed", kHashCFloat, kUnboundedCount, 2);
    // With both ends of the range at 5, each element decodes to 5 without reading any bit.
    fixed->floatRange = {5.0f, 5.0f, 1.0f};
    Bits bits;
    // Only the header and the two counts (20 and 30) are written; no element bits follow.
    bits.Put(type->nameHash, 32).Put(7, 32).Var(20).Var(30);
    CObjectList list;
    ASSERT_TRUE(Load(list, database, bits));
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(FindChild(list[0], NameHash("empties"))->ChildCount(), 20u);
    const CValueNode* floats = FindChild(list[0], NameHash("fixed"));
    ASSERT_EQ(floats->ChildCount(), 30u);
    EXPECT_EQ(floats->FirstChild()->F32(0), 5.0f);
}

// Each case builds a database and object data that must be refused.
TEST(LoadObjects, RefusesInvalidData)
{
    // Each case has a label for the test output, the failure the loader must report, and a builder
    // that fills a fresh database and data.
    struct Case {
        const char* what;
        ELoadFailure reason;
        std::function<void(CTypeDatabase&, Bits&)> build;
    };
    const Case cases[] = {
        {"data ends inside the object header", ELoadFailure::kDataEnds,
         [](CTypeDatabase& db, Bits& bits) {
             db.CreateTypeIfAbsent("cA", 0);
             // The ID gets only 16 of its 32 bits.
             bits.Put(NameHash("cA"), 32).Put(7, 16);
         }},
        {"data ends inside a value", ELoadFailure::kDataEnds,
         [](CTypeDatabase& db, Bits& bits) {
             AddField(db.CreateTypeIfAbsent("cA", 0), "x", kHashCInt);
             // The header is whole, but x gets only 16 of its 32 bits.
             bits.Put(NameHash("cA"), 32).Put(7, 32).Put(5, 16);
         }},
        {"object type unknown", ELoadFailure::kUnknownObjectType,
         [](CTypeDatabase& db, Bits& bits) {
             db.CreateTypeIfAbsent("cA", 0);
             // Only cA is known, and the header names cB.
             bits.Put(NameHash("cB"), 32).Put(7, 32);
         }},
        {"object of a built-in type", ELoadFailure::kUnknownObjectType,
         [](CTypeDatabase&, Bits& bits) { bits.Put(kHashCInt, 32).Put(7, 32).Put(5, 32); }},
        {"field type unknown", ELoadFailure::kUnknownFieldType,
         [](CTypeDatabase& db, Bits& bits) {
             AddField(db.CreateTypeIfAbsent("cA", 0), "x", NameHash("cNowhere"));
             // The field's type is in neither the database nor the built-in map. A full 32 bits
             // follow, so running out of data cannot be the reason.
             bits.Put(NameHash("cA"), 32).Put(7, 32).Put(0, 32);
         }},
        {"array element type unknown", ELoadFailure::kUnknownFieldType,
         [](CTypeDatabase& db, Bits& bits) {
             AddField(db.CreateTypeIfAbsent("cA", 0), "x", NameHash("cNowhere"), kUnboundedCount);
             // One element is announced and its 32 bits are present, so the element type alone
             // decides the failure.
             bits.Put(NameHash("cA"), 32).Put(7, 32).Var(1).Put(0, 32);
         }},
        {"encoding the type does not read", ELoadFailure::kUnreadableValue,
         [](CTypeDatabase& db, Bits& bits) {
             // A float field is given encoding 5, and 32 bits follow, so the failure is due to the
             // encoding and not to length.
             AddField(db.CreateTypeIfAbsent("cA", 0), "x", kHashCFloat, 0, 5);
             bits.Put(NameHash("cA"), 32).Put(7, 32).Put(0, 32);
         }},
        {"array count beyond the remaining bits (elements of one bit)", ELoadFailure::kArrayTooLong,
         [](CTypeDatabase& db, Bits& bits) {
             AddField(db.CreateTypeIfAbsent("cA", 0), "x", kHashCBool, kUnboundedCount);
             // 40 one-bit elements are announced, but at most 32 bits (plus byte padding) follow.
             // The count is refused before any element is read.
             bits.Put(NameHash("cA"), 32).Put(7, 32).Var(40).Put(0, 32);
         }},
        {"more field-less elements than the node budget", ELoadFailure::kNodeBudget,
         [](CTypeDatabase& db, Bits& bits) {
             CCompositeType* empty = db.CreateTypeIfAbsent("cEmpty", 0);
             AddField(db.CreateTypeIfAbsent("cA", 0), "x", empty->nameHash, kUnboundedCount);
             // Field-less elements take no bits, so the remaining-bits check cannot refuse
             // 0x7FFFFFFF of them; only the node budget can.
             bits.Put(NameHash("cA"), 32).Put(7, 32).Var(0x7FFFFFFF).Put(0, 32);
         }},
        {"type containing itself", ELoadFailure::kTooDeep,
         [](CTypeDatabase& db, Bits& bits) {
             CCompositeType* self = db.CreateTypeIfAbsent("cSelf", 0);
             // The nested field consumes no bits of its own, so data never runs out. Only the
             // nesting limit stops the descent.
             AddField(self, "again", self->nameHash);
             bits.Put(self->nameHash, 32).Put(7, 32).Put(0, 32);
         }},
        {"two types containing each other", ELoadFailure::kTooDeep,
         [](CTypeDatabase& db, Bits& bits) {
             CCompositeType* a = db.CreateTypeIfAbsent("cA", 0);
             CCompositeType* b = db.CreateTypeIfAbsent("cB", 0);
             // The cycle runs through two types, so a check against the type itself would not
             // catch it; depth does.
             AddField(a, "b", b->nameHash);
             AddField(b, "a", a->nameHash);
             bits.Put(a->nameHash, 32).Put(7, 32).Put(0, 32);
         }},
        {"zero-bit values doubling at every level", ELoadFailure::kNodeBudget,
         [](CTypeDatabase& db, Bits& bits) {
             // Level k holds two values of level k - 1; level 0 has no fields. One object
             // of level 40 would be 2^41 nodes read from no bits at all.
             uint32_t below = db.CreateTypeIfAbsent("cLevel0", 0)->nameHash;
             // Each level has two fields of the level below, so the node count doubles with every
             // level while the data stays empty.
             for (int k = 1; k <= 40; ++k) {
                 CCompositeType* level = db.CreateTypeIfAbsent(("cLevel" + std::to_string(k)).c_str(), 0);
                 AddField(level, "a", below);
                 AddField(level, "b", below);
                 below = level->nameHash;
             }
             // Only the header is written: every leaf is field-less, so no value bits are needed.
             bits.Put(below, 32).Put(7, 32);
         }},
    };
    // Each case gets its own database and data, so no type from one case leaks into another.
    for (const Case& c : cases) {
        CTypeDatabase database;
        Bits bits;
        c.build(database, bits);
        CObjectList list;
        // Starting at kNone means a refusal that sets no reason cannot match any expected reason.
        ELoadFailure reason = ELoadFailure::kNone;
        CBitReader reader(bits.buffer.Data(), bits.buffer.Used());
        EXPECT_FALSE(LoadObjects(list, database, TestTypeMap(), reader, &reason)) << c.what;
        // Comparing names makes a mismatch print readable reasons.
        EXPECT_STREQ(LoadFailureName(reason), LoadFailureName(c.reason)) << c.what;
        // The pass that keeps nothing refuses the same data for the same reason.
        CBitReader skipReader(bits.buffer.Data(), bits.buffer.Used());
        CObjectReader skipping(database, TestTypeMap(), skipReader);
        uint32_t id = 0;
        uint32_t type = 0;
        // Skip returns false at the end of data or at the first failure; every case here must end
        // in failure.
        while (skipping.Skip(&id, &type)) {
        }
        EXPECT_STREQ(LoadFailureName(skipping.Failure()), LoadFailureName(c.reason)) << c.what << " (skipped)";
    }
}

TEST(LoadObjects, NestingIsLimited)
{
    // A chain of distinct types, each holding the next; the last holds a cBool. An
    // object of the first type nests `levels` composites.
    auto chain = [](CTypeDatabase& db, uint32_t levels) {
        std::vector<CCompositeType*> types;
        for (uint32_t i = 0; i < levels; ++i) {
            types.push_back(db.CreateTypeIfAbsent(("cLink" + std::to_string(i)).c_str(), 0));
        }
        for (uint32_t i = 0; i + 1 < levels; ++i) {
            AddField(types[i], "next", types[i + 1]->nameHash);
        }
        AddField(types.back(), "end", kHashCBool);
        return types.front()->nameHash;
    };
    // Exactly kMaxNesting composite levels load, and one more is refused.
    for (uint32_t levels : {kMaxNesting, kMaxNesting + 1}) {
        CTypeDatabase database;
        Bits bits;
        // The header is followed only by the single bit of the last link's cBool.
        bits.Put(chain(database, levels), 32).Put(1, 32).Put(1, 1);
        CObjectList list;
        EXPECT_EQ(Load(list, database, bits), levels <= kMaxNesting) << levels;
    }
}

TEST(ObjectReader, ReadsTheSameObjectsOneAtATimeAndStopsAtTheFirstInvalidOne)
{
    CTypeDatabase database;
    CCompositeType* item = database.CreateTypeIfAbsent("cItem", 0);
    AddField(item, "Count", kHashCInt);
    AddField(item, "Tags", kHashCHash, kUnboundedCount);
    AddField(item, "Name", kHashCString);

    // Three objects, then one of a type nobody knows, then a valid one that is never read.
    Bits bits;
    for (uint32_t id = 1; id <= 3; ++id) {
        // Object id has Count = 10 × id and id tags (0 … id − 1).
        bits.Put(item->nameHash, 32).Put(id, 32).Put(10 * id, 32).Var(id);
        for (uint32_t k = 0; k < id; ++k) {
            bits.Put(k, 32);
        }
        // Name is written as a 32-bit word, a length of 3 and three 8-bit characters, giving ab1,
        // ab2 and ab3.
        bits.Put(1, 32).Var(3).Put('a', 8).Put('b', 8).Put(static_cast<uint32_t>('0' + id), 8);
    }
    Bits good;
    // Grow makes room, the copy fills it, and SetUsed records the length that Data and Used report
    // later. The result is the three valid objects without the tail appended below.
    good.buffer.Grow(bits.buffer.Used());
    std::memcpy(good.buffer.Data(), bits.buffer.Data(), bits.buffer.Used());
    good.buffer.SetUsed(bits.buffer.Used());
    // An unknown type's header stops reading, so the valid object written after it is never
    // reached.
    bits.Put(NameHash("cNowhere"), 32).Put(4, 32);
    bits.Put(item->nameHash, 32).Put(5, 32).Put(50, 32).Var(0).Put(0, 32);

    CObjectList list;
    // The whole-list load gives the reference the one-at-a-time reader is compared with.
    ASSERT_TRUE(Load(list, database, good));
    ASSERT_EQ(list.Count(), 3u);
    CBitReader reader(good.buffer.Data(), good.buffer.Used());
    CObjectReader objects(database, TestTypeMap(), reader);
    for (uint64_t i = 0; i < list.Count(); ++i) {
        // The caller owns each tree Next returns, hence DestroyNode at the end of every turn.
        CValueNode* object = objects.Next();
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->ObjectId(), list[i]->ObjectId());
        EXPECT_EQ(FindChild(object, NameHash("Count"))->U32(), 10 * (i + 1));
        const CValueNode* tags = FindChild(object, NameHash("Tags"));
        EXPECT_EQ(tags->ChildCount(), i + 1);
        EXPECT_EQ(std::string(FindChild(object, NameHash("Name"))->StringText()), "ab" + std::to_string(i + 1));
        DestroyNode(object);
    }
    // At the end of data Next returns null without marking failure. That is what separates it from
    // the bad reader below.
    EXPECT_EQ(objects.Next(), nullptr);
    EXPECT_FALSE(objects.Failed());

    // Skipping reads the same objects, keeping only their IDs and types; it may be mixed
    // with Next.
    CBitReader skipReader(good.buffer.Data(), good.buffer.Used());
    CObjectReader skipping(database, TestTypeMap(), skipReader);
    uint32_t id = 0;
    uint32_t type = 0;
    // Skip reports the ID and type of the object it passed. The Next between two Skips returns
    // object 2, so both calls advance the same position.
    ASSERT_TRUE(skipping.Skip(&id, &type));
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(type, item->nameHash);
    CValueNode* second = skipping.Next();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->ObjectId(), 2u);
    DestroyNode(second);
    ASSERT_TRUE(skipping.Skip(&id, &type));
    EXPECT_EQ(id, 3u);
    // The fourth call finds the end of data, which is not a failure.
    EXPECT_FALSE(skipping.Skip(&id, &type));
    EXPECT_FALSE(skipping.Failed());

    CBitReader badReader(bits.buffer.Data(), bits.buffer.Used());
    CObjectReader bad(database, TestTypeMap(), badReader);
    // The three valid objects come out before the unknown type is met.
    for (int i = 0; i < 3; ++i) {
        CValueNode* object = bad.Next();
        ASSERT_NE(object, nullptr);
        DestroyNode(object);
    }
    EXPECT_EQ(bad.Next(), nullptr);
    EXPECT_TRUE(bad.Failed());
    EXPECT_EQ(bad.Failure(), ELoadFailure::kUnknownObjectType);
    EXPECT_EQ(bad.Next(), nullptr) << "a failed reader stays failed";
    // The whole-list loader refuses the same data.
    EXPECT_FALSE(Load(list, database, bits));
    EXPECT_EQ(list.Count(), 3u) << "the objects before the invalid one stay for the caller to clear";
    CBitReader badSkipReader(bits.buffer.Data(), bits.buffer.Used());
    CObjectReader badSkip(database, TestTypeMap(), badSkipReader);
    int skipped = 0;
    // Skipping stops at the same object as Next, after counting the three valid ones.
    while (badSkip.Skip(&id, &type)) {
        ++skipped;
    }
    EXPECT_EQ(skipped, 3);
    EXPECT_TRUE(badSkip.Failed());
}
