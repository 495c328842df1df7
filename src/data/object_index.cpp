// Object IDs to top-level nodes, and type names through the command's type database.
#include "data/object_index.h"

void CObjectIndex::Build(const CObjectList& objects)
{
    for (uint64_t i = 0; i < objects.Count(); ++i) {
        CValueNode* object = objects[i];
        byId_.FindOrInsert(object->ObjectId()) = object;
    }
}

CValueNode* CObjectIndex::Find(uint32_t objectId) const
{
    CValueNode* const* found = byId_.Find(objectId);
    return found != nullptr ? *found : nullptr;
}

const char* CObjectIndex::TypeName(uint32_t typeHash) const
{
    const CCompositeType* type = database_.Find(typeHash);
    return type != nullptr ? type->name.Data() : nullptr;
}

const char* CObjectIndex::ObjectTypeName(uint32_t objectId) const
{
    const CValueNode* object = Find(objectId);
    return object != nullptr ? TypeName(object->typeHash) : nullptr;
}
