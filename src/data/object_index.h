// The objects of one command by object ID, and the names the dictionary may ask of the
// command's data: composite type names and the types of loaded objects.
#pragma once

#include <cstdint>

#include "base/hash_map.h"
#include "format/type_database.h"
#include "format/value_node.h"
#include "names/name_dictionary.h"

class CObjectIndex final : public CNameSource {
public:
    explicit CObjectIndex(const CTypeDatabase& database) : database_(database) {}

    // Add for every object of the list, in list order.
    void Build(const CObjectList& objects);
    // Records an object's type under its ID; a later object with the same ID replaces an
    // earlier one. Only the type is kept, so the object itself may be released.
    void Add(uint32_t objectId, uint32_t typeHash);
    // Makes room for n objects at once, so that adding them never regrows the index.
    void Reserve(uint64_t n) { typeById_.Rehash(n); }
    // The type hash of the object with this ID, or null.
    const uint32_t* FindType(uint32_t objectId) const;
    uint64_t Count() const { return typeById_.Count(); }

    const char* TypeName(uint32_t typeHash) const override;
    const char* ObjectTypeName(uint32_t objectId) const override;

private:
    const CTypeDatabase& database_;
    THashMap<uint32_t> typeById_;
};
