// The type database: composite type records from per-thread pools of 256-record blocks,
// keyed by name hash in an insertion-ordered map.
#include "format/type_database.h"

#include <new>

#include "base/block_pool.h"
#include "names/name_hash.h"

namespace {

// Type records for every database of the run, 256 to a block, each thread taking them from
// its own free list; the blocks go back to the heap at exit.
constinit CBlockReserve gTypeBlocks{kPoolSlotSize<CCompositeType>, 256};
constinit thread_local CFreeSlots tFreeTypes;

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

bool CCompositeType::IndexFields() const
{
    if (fields.Count() < kIndexedFieldCount || fieldIndex_.Count() != 0) {
        return true;
    }
    if (!fieldIndex_.Reserve(fields.Count())) {
        return false;
    }
    for (uint64_t i = 0; i < fields.Count(); ++i) {
        fieldIndex_.Add(fields[i].nameHash, i);
    }
    fieldIndex_.Sort();
    return true;
}

const CFieldDesc* CCompositeType::FindField(uint32_t hash) const
{
    IndexFields();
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

bool CTypeDatabase::IndexFields() const
{
    bool indexed = true;
    for (uint64_t i = 0; i < Count(); ++i) {
        indexed = TypeAt(i)->IndexFields() && indexed;
    }
    return indexed;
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
    void* slot = tFreeTypes.Allocate(gTypeBlocks);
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
    tFreeTypes.Release(type);
}

void CTypeDatabase::MarkSharedNames()
{
    for (auto& entry : types_) {
        const CCompositeType& type = *entry.value;
        uint32_t hash = NameHash(type.name.Data(), type.name.Length());
        if (hash != type.nameHash) {
            if (CCompositeType* owner = Find(hash)) {
                owner->nameShared = true;
            }
        }
    }
}
