// The objects of one command by object ID, and the names the dictionary may ask of the
// command's data: composite type names and the types of loaded objects.
#pragma once

#include <cstdint>

#include "base/array.h"
#include "base/hash_map.h"
#include "format/type_database.h"
#include "format/value_node.h"
#include "names/name_dictionary.h"

class CObjectIndex final : public CNameSource {
public:
    explicit CObjectIndex(const CTypeDatabase& database) : database_(database) {}

    // Add for every object of the list, in list order. False when the index cannot grow
    // (the objects before are in it).
    bool Build(const CObjectList& objects);
    // Records an object's type under its ID; a later object with the same ID replaces an
    // earlier one. Only the type is kept, so the object itself may be released. False,
    // index unchanged, when the index cannot grow.
    bool Add(uint32_t objectId, uint32_t typeHash);
    // Add for each pair (object ID << 32 | type hash) in order, in an index made large
    // enough for all of them at once. False when the index cannot be had.
    bool AddFound(const TArray<uint64_t>& found);
    // The type hash of the object with this ID, or null.
    const uint32_t* FindType(uint32_t objectId) const;
    uint64_t Count() const { return typeById_.Count(); }

    const char* TypeName(uint32_t typeHash) const override;
    const char* ObjectTypeName(uint32_t objectId) const override;

private:
    const CTypeDatabase& database_;
    THashMap<uint32_t> typeById_;
};
