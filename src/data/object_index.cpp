// Object IDs to the types of top-level objects, and type names through the command's type
// database.
#include "data/object_index.h"

bool CObjectIndex::Build(const CObjectList& objects)
{
    for (uint64_t i = 0; i < objects.Count(); ++i) {
        if (!Add(objects[i]->ObjectId(), objects[i]->typeHash)) {
            return false;
        }
    }
    return true;
}

bool CObjectIndex::Add(uint32_t objectId, uint32_t typeHash)
{
    // Writing the slot whether it is new or already held lets a later duplicate ID replace the
    // earlier type.
    uint32_t* type = typeById_.FindOrInsert(objectId);
    if (type == nullptr) {
        return false;
    }
    *type = typeHash;
    return true;
}

bool CObjectIndex::AddFound(const TArray<uint64_t>& found)
{
    // Room for the present count plus every pair is an upper bound, since a pair whose ID is
    // already present adds no entry.
    if (!typeById_.Rehash(typeById_.Count() + found.Count())) {
        return false;
    }
    for (uint64_t pair : found) {
        // The high half is the ID and the low half the type hash, so 0x0000000500000009 records ID
        // 5 with type hash 9.
        if (!Add(static_cast<uint32_t>(pair >> 32), static_cast<uint32_t>(pair))) {
            return false;
        }
    }
    return true;
}

const uint32_t* CObjectIndex::FindType(uint32_t objectId) const
{
    return typeById_.Find(objectId);
}

const char* CObjectIndex::TypeName(uint32_t typeHash) const
{
    const CCompositeType* type = database_.Find(typeHash);
    return type != nullptr ? type->name.Data() : nullptr;
}

const char* CObjectIndex::ObjectTypeName(uint32_t objectId) const
{
    // An unknown ID and an ID whose type hash the database lacks both give null.
    const uint32_t* typeHash = FindType(objectId);
    return typeHash != nullptr ? TypeName(*typeHash) : nullptr;
}
