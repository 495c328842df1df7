// CBuiltinType: the base of the 48 engine value types that no type table describes, with
// the operations through which every leaf value is read from bits, written to bits,
// printed and parsed; and the registry every built-in type object enters at start-up.
#pragma once

#include <cstdint>

#include "base/hash_map.h"
#include "base/string_buffer.h"
#include "format/type_database.h"

class CBitReader;
class CBitWriter;
class CFlagNameIndex;
class CLexer;
struct CFieldDesc;
struct CValueNode;

// What storing a parsed value changes about what its text says. ParseCheckedText sets
// it when the value a reader gets back (after the field's encoding) is not the value
// written: clamped, rounded beyond the written precision, wrapped, beyond float range,
// a name dropped.
struct CValueChange {
    bool changed = false;
    // The stored value as the text form prints it, and why it is not the written one.
    TStringBufferA<64> stored;
    TStringBufferA<64> reason;
};

class CBuiltinType {
public:
    // Registers the object at the head of the registry.
    explicit CBuiltinType(const char* name);
    CBuiltinType(const CBuiltinType&) = delete;
    CBuiltinType& operator=(const CBuiltinType&) = delete;
    virtual ~CBuiltinType();

    // Appends the value's bits for the field's encoding. False for an encoding the type
    // does not support, a value it cannot encode, or a failed writer.
    virtual bool WriteBinary(CBitWriter& writer, const CFieldDesc& field, const CValueNode& value) const;
    // Fills the value's payload from the bits. False for an unsupported encoding or a
    // failed reader.
    virtual bool ReadBinary(CBitReader& reader, const CFieldDesc& field, CValueNode& value) const;
    // Parses the value from a lexer over the value string's content; true only when the
    // whole text was a valid value (the last token read was <EOF>). ParseCheckedText
    // without a change to fill.
    virtual bool ParseText(CLexer& lexer, CValueNode& value, const CFieldDesc& field) const;
    // ParseText that also tells, when change is not null, whether the value stored for
    // the field will differ from what the text says (change is left alone when not).
    virtual bool ParseCheckedText(CLexer& lexer, CValueNode& value, const CFieldDesc& field,
                                  CValueChange* change) const;
    // Replaces text with the value's text form; may set comment (cleared by the caller).
    virtual bool WriteText(CStringBufferA& text, const CValueNode& value, const CFieldDesc& field,
                           CStringBufferA& comment) const;
    // A type hash whose value node layout this type borrows, or 0 for its own.
    virtual uint32_t GetStorageType() const;
    // A flag type's names and mask width (set in width); null for the other types.
    virtual const CFlagNameIndex* FlagNames(uint32_t* width) const;

    CBuiltinType* Next() const { return next_; }
    uint32_t NameHash() const { return nameHash_; }
    const char* Name() const { return name_.Data(); }

private:
    CBuiltinType* next_;
    uint32_t nameHash_;
    TStringBufferA<32> name_;
};

// The most recently registered built-in type; the list runs from it through Next().
CBuiltinType* BuiltinTypeRegistryHead();

using CBuiltinTypeMap = THashMap<CBuiltinType*>;

// map[name hash] = type for every registered built-in type (48 of them). False when the
// map cannot grow; it then lacks some of them.
bool BuildBuiltinTypeMap(CBuiltinTypeMap& map);

// The built-in type of a type hash, or null.
inline CBuiltinType* FindBuiltinType(const CBuiltinTypeMap& map, uint32_t typeHash)
{
    CBuiltinType* const* found = map.Find(typeHash);
    return found != nullptr ? *found : nullptr;
}

// What a type hash names for a field's values: a built-in type first, else a composite
// type of the database; both null when neither knows it.
struct CFieldType {
    const CBuiltinType* builtin = nullptr;
    const CCompositeType* composite = nullptr;

    bool IsKnown() const { return builtin != nullptr || composite != nullptr; }
};

inline CFieldType FindFieldType(const CBuiltinTypeMap& map, const CTypeDatabase& database, uint32_t typeHash)
{
    CFieldType type;
    type.builtin = FindBuiltinType(map, typeHash);
    if (type.builtin == nullptr) {
        type.composite = database.Find(typeHash);
    }
    return type;
}
