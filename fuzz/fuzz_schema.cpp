// The fuzz schema: one composite type per built-in type and encoding variant, named
// "<built-in name>_<variant>", each with the fields v (single), a (any length) and b (at
// most 3); and a few composites that exercise nesting and unknown types.
#include "fuzz_schema.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "data/type_library.h"
#include "data/type_table.h"
#include "names/name_hash.h"
#include "types/builtin_type.h"
#include "format/type_hashes.h"

namespace {

struct CVariant {
    const char* suffix;
    uint32_t encoding;
    CIntRange intRange;
    CFloatRange floatRange;
};

// Every encoding the built-in types know, and ranges ordinary, unsigned, empty and extreme
// (as a table can hold them: integer maxima and steps are below 2^31).
const CVariant kVariants[] = {
    {"e0", 0, {}, {}},
    {"e1", 1, {-100, 100, 3}, {}},
    {"e1u", 1, {0, 60000, 7}, {}},
    {"e1b", 1, {0, 200, 1}, {}},
    {"e1z", 1, {0, 100, 0}, {}},
    {"e1x", 1, {INT32_MIN, INT32_MAX, 1}, {}},
    {"e1s", 1, {-5, 5, INT32_MAX}, {}},
    {"e2", 2, {}, {-10.0f, 10.0f, 0.25f}},
    {"e2z", 2, {}, {0.0f, 1.0f, 0.0f}},
    {"e2x", 2, {}, {-FLT_MAX, FLT_MAX, FLT_MIN}},
    {"e2i", 2, {}, {-INFINITY, INFINITY, 1.0f}},
    {"e2n", 2, {}, {NAN, 1.0f, NAN}},
    {"e3", 3, {}, {}},
    {"e4", 4, {}, {}},
    {"e5", 5, {}, {}},
    {"e6", 6, {}, {}},
    {"e7", 7, {}, {}},
    {"e8", 8, {}, {}},
    {"e9", 9, {}, {}},
};

CFieldDesc* AddField(CCompositeType& type, const char* name, uint32_t typeHash, uint32_t maxCount)
{
    CFieldDesc* field = type.AddField();
    if (field == nullptr) {
        return nullptr;
    }
    field->name.Assign(name);
    field->nameHash = NameHash(name);
    field->typeHash = typeHash;
    field->maxCount = maxCount;
    return field;
}

void AddValueType(CTypeDatabase& database, const CBuiltinType& builtin, const CVariant& variant)
{
    char name[96];
    std::snprintf(name, sizeof name, "%s_%s", builtin.Name(), variant.suffix);
    CCompositeType* type = database.CreateTypeIfAbsent(name, NameHash(name));
    if (type == nullptr) {
        return;
    }
    const char* fieldNames[] = {"v", "a", "b"};
    const uint32_t counts[] = {0, kUnboundedCount, 3};
    for (int i = 0; i < 3; ++i) {
        CFieldDesc* field = AddField(*type, fieldNames[i], builtin.NameHash(), counts[i]);
        if (field == nullptr) {
            return;
        }
        field->encoding = variant.encoding;
        field->intRange = variant.intRange;
        field->floatRange = variant.floatRange;
    }
}

CCompositeType* AddComposite(CTypeDatabase& database, const char* name)
{
    return database.CreateTypeIfAbsent(name, 0x5EED0000u ^ NameHash(name));
}

}  // namespace

const char* FuzzVariantSuffix(unsigned variant)
{
    return variant < sizeof kVariants / sizeof kVariants[0] ? kVariants[variant].suffix : nullptr;
}

namespace {

void AddSchemaTypes(CTypeDatabase& database)
{
    for (const CBuiltinType* builtin = BuiltinTypeRegistryHead(); builtin != nullptr; builtin = builtin->Next()) {
        for (const CVariant& variant : kVariants) {
            AddValueType(database, *builtin, variant);
        }
    }
    // A tree: each node holds a number, a reference and any number of child nodes.
    if (CCompositeType* node = AddComposite(database, "Node")) {
        AddField(*node, "i", kHashCInt, 0);
        AddField(*node, "ref", kHashCPointer, 0);
        AddField(*node, "kids", NameHash("Node"), kUnboundedCount);
        AddField(*node, "pair", NameHash("cInt_e0"), 0);
    }
    // Types that contain themselves: directly, and through two others.
    if (CCompositeType* loop = AddComposite(database, "Loop")) {
        AddField(*loop, "self", NameHash("Loop"), 0);
    }
    if (CCompositeType* a = AddComposite(database, "LoopA")) {
        AddField(*a, "b", NameHash("LoopB"), 0);
    }
    if (CCompositeType* b = AddComposite(database, "LoopB")) {
        AddField(*b, "c", NameHash("LoopC"), 0);
    }
    if (CCompositeType* c = AddComposite(database, "LoopC")) {
        AddField(*c, "a", NameHash("LoopA"), 0);
    }
    // A field of a type nobody knows, and one of a nameless string storage type.
    if (CCompositeType* broken = AddComposite(database, "Broken")) {
        AddField(*broken, "u", 0x12345678u, 0);
        AddField(*broken, "s", kHashStringStorageA, 0);
    }
    // A composite keyed by a string storage hash, reached through a field: its values
    // must still hold fields.
    if (database.Find(kHashStringStorageB) == nullptr) {
        if (CCompositeType* odd = CTypeDatabase::NewType()) {
            odd->name.Assign("StorageNamed");
            odd->nameHash = kHashStringStorageB;
            AddField(*odd, "i", kHashCInt, 0);
            database.Insert(odd);
        }
    }
    if (CCompositeType* holder = AddComposite(database, "Holder")) {
        AddField(*holder, "odd", kHashStringStorageB, 0);
        AddField(*holder, "node", NameHash("Node"), 0);
    }
    AddSupplementaryTypes(database);
}

}  // namespace

void BuildFuzzSchema(CTypeDatabase& database)
{
    // Written as a table and read back, so that every field is what reading a table makes
    // of it (the unsigned flag among others).
    CTypeDatabase written;
    AddSchemaTypes(written);
    CByteBuffer table;
    uint64_t size = WriteTypeTable(written, table);
    if (size == 0 || ReadTypeTable(database, table.Data(), size) != size) {
        std::fprintf(stderr, "the fuzz schema does not read back as a table\n");
        std::abort();
    }
}
