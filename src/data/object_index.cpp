// Object IDs to the types of top-level objects, and type names through the command's type
// database.
#include "data/object_index.h"

void CObjectIndex::Build(const CObjectList& objects)
{
    for (uint64_t i = 0; i < objects.Count(); ++i) {
        Add(objects[i]->ObjectId(), objects[i]->typeHash);
    }
}

void CObjectIndex::Add(uint32_t objectId, uint32_t typeHash)
{
    typeById_.FindOrInsert(objectId) = typeHash;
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
    const uint32_t* typeHash = FindType(objectId);
    return typeHash != nullptr ? TypeName(*typeHash) : nullptr;
}
