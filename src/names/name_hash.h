// The 32-bit name hash that identifies types, fields, objects and texts, and the slot of
// each thread through which printing code asks for a readable name.
#pragma once

#include <cstdint>

// h = h x 65599 + (signed) byte, from 0, modulo 2^32. The empty string hashes to 0.
uint32_t NameHash(const char* name);
// The same over count bytes, which need not be terminated.
uint32_t NameHash(const char* name, uint64_t count);

// Kinds of name asked for through a name lookup, besides a type's own name hash.
constexpr uint32_t kLookupObjectName = 0;  // an object ID's display name
constexpr uint32_t kLookupPlainName = 1;   // any name for a hash (a type's, a field's)
constexpr uint32_t kLookupText = 3;        // a localised text for a hash
constexpr uint32_t kLookupObjectType = 4;  // the type name of a referenced object

using NameLookupFunction = const char* (*)(uint32_t hash, uint32_t kind, void* context);

// What printing code asks for names: a function and its context. Each thread has one of
// its own, empty until a dictionary is installed on that thread, so that conversions on
// different threads each ask their own.
struct CNameLookup {
    NameLookupFunction function = nullptr;
    void* context = nullptr;
};

// The calling thread's lookup.
CNameLookup CurrentNameLookup();
// Installs the lookup on the calling thread; returns the one it replaces.
CNameLookup SetNameLookup(CNameLookup lookup);

// Installs a lookup on the calling thread while it lives, then puts back the one before:
// how a thread that prints part of a conversion asks what the conversion's thread asks.
class CNameLookupScope {
public:
    explicit CNameLookupScope(CNameLookup lookup) : previous_(SetNameLookup(lookup)) {}
    ~CNameLookupScope() { SetNameLookup(previous_); }
    CNameLookupScope(const CNameLookupScope&) = delete;
    CNameLookupScope& operator=(const CNameLookupScope&) = delete;

private:
    CNameLookup previous_;
};

// Asks the calling thread's lookup; null when none is installed or it has no name.
const char* LookupNameFor(uint32_t hash, uint32_t kind);
