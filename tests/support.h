// What the unit tests of several layers share: the built-in type map, and composite
// types put together field by field.
#pragma once

#include <cstdint>

#include "format/type_database.h"
#include "names/name_hash.h"
#include "types/builtin_type.h"

// Every built-in type, by name hash; built once.
inline const CBuiltinTypeMap& TestTypeMap()
{
    static CBuiltinTypeMap* map = [] {
        auto* m = new CBuiltinTypeMap;
        BuildBuiltinTypeMap(*m);
        return m;
    }();
    return *map;
}

// A field appended to the type: its name (and name hash), type hash, maximum count (0 a
// single value, kUnboundedCount an array of any length) and encoding.
inline CFieldDesc& AddField(CCompositeType& type, const char* name, uint32_t typeHash, uint32_t maxCount = 0,
                            uint32_t encoding = 0)
{
    CFieldDesc& field = *type.AddField();
    field.name.Assign(name);
    field.nameHash = NameHash(name);
    field.typeHash = typeHash;
    field.maxCount = maxCount;
    field.encoding = encoding;
    return field;
}

inline CFieldDesc* AddField(CCompositeType* type, const char* name, uint32_t typeHash, uint32_t maxCount = 0,
                            uint32_t encoding = 0)
{
    return &AddField(*type, name, typeHash, maxCount, encoding);
}
