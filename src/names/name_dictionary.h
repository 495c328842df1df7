// The name dictionary: readable names for 32-bit hashes from three optional files beside
// the executable ("Hash.txt" and two string tables), from the converted file's composite
// types and from its loaded objects. A conversion's name scope makes it the name lookup of
// the conversion's thread.
#pragma once

#include <cstdint>

#include "base/byte_buffer.h"
#include "base/hash_map.h"
#include "base/string_buffer.h"
#include "names/name_hash.h"

// What the dictionary reads from the command's data while it is loaded; the command
// keeps it alive (and may fill it) for as long as the dictionary is loaded.
class CNameSource {
public:
    virtual ~CNameSource() = default;
    // The name of the composite type with this name hash, or null.
    virtual const char* TypeName(uint32_t typeHash) const = 0;
    // The type name of the loaded object with this ID, or null when there is no such
    // object or its type is unknown.
    virtual const char* ObjectTypeName(uint32_t objectId) const = 0;
};

// A string table file: a 32-bit count N, N keys, N offsets, then zero-terminated strings
// at those offsets (counted from the start of the file). Strings are handed out in place.
class StringTable {
public:
    StringTable() = default;
    StringTable(const StringTable&) = delete;
    StringTable& operator=(const StringTable&) = delete;

    // The buffer a file is loaded into before Index.
    CByteBuffer& Bytes() { return bytes_; }
    // Indexes the loaded bytes. False, table empty, for fewer than 4 bytes or fewer than
    // 4 + 8 x N; a table of 0 entries is valid.
    bool Index();
    // The string for the hash, or null: also when its offset lies outside the file. A
    // string without a terminator ends at the end of the file.
    const char* Lookup(uint32_t hash) const;
    // Whether the last Index succeeded (and no Clear came after).
    bool IsIndexed() const { return size_ != 0; }
    void Clear();

private:
    THashMap<uint32_t> offsets_;
    // The whole file followed by one zero byte.
    CByteBuffer bytes_{8192};
    uint64_t size_ = 0;
};

class NameDictionary {
public:
    NameDictionary() = default;
    NameDictionary(const NameDictionary&) = delete;
    NameDictionary& operator=(const NameDictionary&) = delete;

    // The name list ("Hash.txt"): one name per line, lines broken by any run of CR and LF
    // bytes; a later name with the same hash replaces an earlier one.
    // False, no names kept, when they cannot be held.
    bool SetNames(const char* text);
    // The two string tables, loaded and indexed by the caller.
    StringTable& Ids() { return ids_; }
    StringTable& En() { return en_; }
    // Whether the name list was set or a table indexed: only then is the dictionary asked.
    bool HasNames() const { return namesSet_ || ids_.IsIndexed() || en_.IsIndexed(); }
    // Frees all.
    void Release();

    // The name for a hash of the kind, with the composite types and loaded objects of the
    // conversion that asks in source (null: none).
    const char* Lookup(uint32_t hash, uint32_t kind, const CNameSource* source) const;

private:
    // A composite type's name, else the name list's name, else null; only a name that
    // hashes to hash.
    const char* NameOf(uint32_t hash, const CNameSource* source) const;

    // The name list's text with every line break turned into zeros; names point into it.
    CStringBufferA namesText_;
    THashMap<uint32_t> names_;
    bool namesSet_ = false;
    StringTable ids_;
    StringTable en_;
};

// One conversion's names: a dictionary, which conversions on several threads may share
// (nothing here changes it), with the conversion's own types and objects as the source.
// While the scope lives it is the calling thread's name lookup, when the dictionary has
// names; the lookup before it comes back at its end. The source must outlive it.
class CNameScope {
public:
    CNameScope(const NameDictionary& dictionary, const CNameSource& source);
    ~CNameScope();
    CNameScope(const CNameScope&) = delete;
    CNameScope& operator=(const CNameScope&) = delete;

    bool IsInstalled() const { return installed_; }
    // The answer LookupName gives for this scope.
    const char* Lookup(uint32_t hash, uint32_t kind) const { return dictionary_.Lookup(hash, kind, &source_); }

private:
    const NameDictionary& dictionary_;
    const CNameSource& source_;
    bool installed_ = false;
    CNameLookup previous_;
};

// The lookup function a scope installs: context is the CNameScope. Kind 4 asks for the
// type name of a referenced object ("NULL" for 0) and kind 3 the en table only: texts for
// comments, given as they are. Every other kind asks for a name that the text will stand
// for, so a candidate counts only when its name hash is the value: the three string-hash
// types' kinds try the ids table first, then, as every other kind, the composite types
// and then the name list.
const char* LookupName(uint32_t hash, uint32_t kind, void* context);
