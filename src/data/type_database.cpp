// The type database: composite type records from a static pool of 256-record blocks,
// keyed by name hash in an insertion-ordered map.
#include "data/type_database.h"

#include <new>

#include "base/block_pool.h"
#include "names/name_hash.h"

namespace {

// Type records for every database of the run; its blocks go back to the heap at exit.
TBlockPool<CCompositeType, 256> gTypePool;

}  // namespace

CFieldDesc* CCompositeType::AddField() { return fields.Append(); }

bool CCompositeType::ResizeFields(uint64_t n) { return fields.Resize(n); }

const CFieldDesc* CCompositeType::FindField(uint32_t hash) const
{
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

void CTypeDatabase::Insert(CCompositeType* type) { types_.FindOrInsert(type->nameHash) = type; }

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
    Insert(type);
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
