// The objects of one command by object ID, and the names the dictionary may ask of the
// command's data: composite type names and the types of loaded objects.
#pragma once

#include <cstdint>

#include "base/hash_map.h"
#include "data/type_database.h"
#include "data/value_node.h"
#include "names/name_dictionary.h"

class CObjectIndex final : public CNameSource {
public:
    explicit CObjectIndex(const CTypeDatabase& database) : database_(database) {}

    // index[object ID] = object for every object, in list order: a later object with the
    // same ID replaces an earlier one.
    void Build(const CObjectList& objects);
    // The top-level object with this ID, or null.
    CValueNode* Find(uint32_t objectId) const;
    uint64_t Count() const { return byId_.Count(); }

    const char* TypeName(uint32_t typeHash) const override;
    const char* ObjectTypeName(uint32_t objectId) const override;

private:
    const CTypeDatabase& database_;
    THashMap<CValueNode*> byId_;
};
