// The 32-bit name hash that identifies types, fields, objects and texts, and the two
// global slots through which printing code asks for a readable name.
#pragma once

#include <cstdint>

// h = h x 65599 + (signed) byte, from 0, modulo 2^32. The empty string hashes to 0.
uint32_t NameHash(const char* name);
// The same over count bytes, which need not be terminated.
uint32_t NameHash(const char* name, uint64_t count);

// Kinds of name asked for through NameLookup, besides a type's own name hash.
constexpr uint32_t kLookupObjectName = 0;  // an object ID's display name
constexpr uint32_t kLookupPlainName = 1;   // any name for a hash (a type's, a field's)
constexpr uint32_t kLookupText = 3;        // a localised text for a hash
constexpr uint32_t kLookupObjectType = 4;  // the type name of a referenced object

using NameLookupFunction = const char* (*)(uint32_t hash, uint32_t kind, void* context);

// Null while no dictionary is installed. Installed and withdrawn only by the dictionary.
extern NameLookupFunction NameLookup;
extern void* NameLookupContext;

// Asks the installed lookup; null when none is installed or it has no name.
inline const char* LookupNameFor(uint32_t hash, uint32_t kind)
{
    return NameLookup != nullptr ? NameLookup(hash, kind, NameLookupContext) : nullptr;
}
