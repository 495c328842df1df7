// The composite types of one command: CCompositeType records with their CFieldDesc
// lists, keyed by name hash in a CTypeDatabase that iterates in insertion order. Type
// records come from a pool that carves 256 of them out of each block.
#pragma once

#include <cstdint>

#include "base/array.h"
#include "base/hash_map.h"
#include "base/key_index.h"
#include "base/string_buffer.h"

// A field's maximum count: 0 for a single value, this for an array of any length, any
// other N for an array of at most N elements.
constexpr uint32_t kUnboundedCount = 0xFFFFFFFFu;

// Encodings that the type table itself distinguishes (the built-in types give the
// others their meaning): 0 raw fixed width, 1 integer range, 2 float range, 3 varuint.
constexpr uint32_t kEncodingRaw = 0;
constexpr uint32_t kEncodingIntRange = 1;
constexpr uint32_t kEncodingFloatRange = 2;
constexpr uint32_t kEncodingVarUInt = 3;

// A field's float range (encoding 2): minimum, maximum and step.
struct CFloatRange {
    float minimum = 0.0f;
    float maximum = 0.0f;
    float step = 0.0f;
};

// A field's integer range (encoding 1); the primitives compute with it as signed.
struct CIntRange {
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t step = 0;
};

struct CFieldDesc {
    CFieldDesc() = default;
    CFieldDesc(CFieldDesc&&) noexcept = default;
    CFieldDesc& operator=(CFieldDesc&&) noexcept = default;

    bool IsArray() const { return maxCount != 0; }

    TStringBufferA<32> name;
    uint32_t nameHash = 0;
    uint32_t typeHash = 0;
    uint32_t encoding = 0;
    CIntRange intRange;
    CFloatRange floatRange;
    // Derived from the encoding, range and type when a table is read; never stored.
    bool isUnsigned = false;
    uint32_t maxCount = 0;
};

class CCompositeType {
public:
    CCompositeType() = default;
    CCompositeType(const CCompositeType&) = delete;
    CCompositeType& operator=(const CCompositeType&) = delete;

    // Appends an all-zero field; null when the list cannot grow.
    CFieldDesc* AddField();
    // Makes the list hold exactly n fields (new ones all zero). False, list unchanged,
    // when it cannot grow.
    bool ResizeFields(uint64_t n);
    uint64_t FieldCount() const { return fields.Count(); }
    // The first field with this name hash, or null. A type of many fields is indexed at
    // the first search, so its fields must be complete by then (AddField and ResizeFields
    // drop the index).
    const CFieldDesc* FindField(uint32_t nameHash) const;
    // Builds the index FindField would build at its first search, so that threads may
    // search the type at once. False when no memory could be had for it.
    bool IndexFields() const;

    TStringBufferA<32> name;
    // The key of the type: as stored in a table (never recomputed), or the name's hash.
    uint32_t nameHash = 0;
    // Opaque; carried unchanged into every table that holds the type.
    uint32_t signature = 0;
    TArray<CFieldDesc> fields;
    // Another type of the database carries a name whose hash is this type's key, under
    // a key of its own (set by MarkSharedNames): a text that names that type means this
    // one.
    bool nameShared = false;

private:
    mutable TKeyIndex<uint64_t> fieldIndex_;
};

class CTypeDatabase {
public:
    CTypeDatabase() = default;
    CTypeDatabase(const CTypeDatabase&) = delete;
    CTypeDatabase& operator=(const CTypeDatabase&) = delete;
    ~CTypeDatabase() { Clear(); }

    // The type with this name hash, or null.
    CCompositeType* Find(uint32_t nameHash) const;
    // Makes the type findable under its name hash. Callers insert only after Find
    // returned null; the database then owns the type. False when the database cannot
    // grow: the caller keeps the type.
    bool Insert(CCompositeType* type);
    // A new type named name with the signature and no fields, inserted; null when the
    // name's hash is already present (nothing changes) or no record can be had.
    CCompositeType* CreateTypeIfAbsent(const char* name, uint32_t signature);
    // Destroys every type; the database is empty and can be filled again.
    void Clear();

    // Marks every type whose key is the hash of the name of another type, stored under
    // a key that is not its name's hash (nameShared).
    void MarkSharedNames();

    // IndexFields for every type: done before threads share the database, whose types
    // must not change afterwards. False when an index could not be built.
    bool IndexFields() const;

    uint64_t Count() const { return types_.Count(); }
    // The i-th type in insertion order.
    CCompositeType* TypeAt(uint64_t i) const { return types_.begin()[i].value; }

    // A fresh, empty record from the pool (null when none can be had), and its return.
    static CCompositeType* NewType();
    static void DestroyType(CCompositeType* type);

private:
    THashMap<CCompositeType*> types_;
};
