// The type database: composite type records from a static pool of 256-record blocks,
// keyed by name hash in an insertion-ordered map.
#include "format/type_database.h"

#include <new>

#include "base/block_pool.h"
#include "names/name_hash.h"

namespace {

// Type records for every database of the run; its blocks go back to the heap at exit.
TBlockPool<CCompositeType, 256> gTypePool;

// Types of fewer fields are searched in place: indexing them would cost more.
constexpr uint64_t kIndexedFieldCount = 32;

}  // namespace

CFieldDesc* CCompositeType::AddField()
{
    fieldIndex_.Clear();
    return fields.Append();
}

bool CCompositeType::ResizeFields(uint64_t n)
{
    fieldIndex_.Clear();
    return fields.Resize(n);
}

const CFieldDesc* CCompositeType::FindField(uint32_t hash) const
{
    if (fields.Count() >= kIndexedFieldCount && fieldIndex_.Count() == 0 && fieldIndex_.Reserve(fields.Count())) {
        for (uint64_t i = 0; i < fields.Count(); ++i) {
            fieldIndex_.Add(fields[i].nameHash, i);
        }
        fieldIndex_.Sort();
    }
    if (fieldIndex_.Count() != 0) {
        const uint64_t* found = fieldIndex_.Find(hash);
        return found != nullptr ? &fields[*found] : nullptr;
    }
    for (const CFieldDesc& field : fields) {
        if (field.nameHash == hash) {
            return &field;
        }
    }
    return nullptr;
}

CCompositeType* CTypeDatabase::Find(uint32_t nameHash) const
{
    CCompositeType* const* found = types_.Find(nameHash);
    return found != nullptr ? *found : nullptr;
}

bool CTypeDatabase::Insert(CCompositeType* type)
{
    CCompositeType** slot = types_.FindOrInsert(type->nameHash);
    if (slot == nullptr) {
        return false;
    }
    *slot = type;
    return true;
}

CCompositeType* CTypeDatabase::CreateTypeIfAbsent(const char* name, uint32_t signature)
{
    uint32_t hash = NameHash(name);
    if (Find(hash) != nullptr) {
        return nullptr;
    }
    CCompositeType* type = NewType();
    if (type == nullptr) {
        return nullptr;
    }
    type->name.Assign(name);
    type->nameHash = hash;
    type->signature = signature;
    if (!Insert(type)) {
        DestroyType(type);
        return nullptr;
    }
    return type;
}

void CTypeDatabase::Clear()
{
    for (auto& entry : types_) {
        DestroyType(entry.value);
    }
    types_.Destroy();
}

CCompositeType* CTypeDatabase::NewType()
{
    void* slot = gTypePool.Allocate();
    if (slot == nullptr) {
        return nullptr;
    }
    return new (slot) CCompositeType();
}

void CTypeDatabase::DestroyType(CCompositeType* type)
{
    if (type == nullptr) {
        return;
    }
    type->~CCompositeType();
    gTypePool.Release(type);
}
