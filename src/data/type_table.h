// The type table format shared by object files (after their 8-byte header) and the type
// library (after its magic): a 32-bit type count, then type entries, each a name, name
// hash, signature, field count and field entries; padded to a whole byte.
#pragma once

#include <cstdint>

#include "base/byte_buffer.h"
#include "format/bit_stream.h"
#include "format/type_database.h"

// Why a table was refused; the user sees one line for all of them.
enum class ETableFailure : uint8_t {
    kNone,
    kTooShort,              // fewer than the 4 bytes of the type count
    kEntryBeyondData,       // an entry, or a name in it, runs past the data
    kFieldCountBeyondData,  // a field count the remaining data cannot hold
    kTableTooLong,          // the table passes 2^32 bits
    kNoMemory,              // no memory for a type record, its fields or its place
};

// Merges the table at data (size bytes available, possibly more than the table) into
// the database: the first definition of a name hash wins, later entries with a known
// hash are parsed for well-formedness and dropped. Returns the bytes the table occupies,
// or 0 on failure (types inserted before the failing entry stay in the database), the
// reason then in *failure when given.
uint64_t ReadTypeTable(CTypeDatabase& database, const uint8_t* data, uint64_t size, ETableFailure* failure = nullptr);

// The reason's name, for messages in tests.
const char* TableFailureName(ETableFailure failure);

// Appends a table of every type, in insertion order, at the buffer's used size. Returns
// the buffer's used size afterwards, or 0 on failure.
uint64_t WriteTypeTable(const CTypeDatabase& database, CByteBuffer& buffer);

// One type entry and one field entry, written and read.
bool WriteTypeEntry(const CCompositeType& type, CBitWriter& writer);
bool WriteFieldEntry(const CFieldDesc& field, CBitWriter& writer);
// ReadTypeEntry fails with the reader still good when the fields cannot be had, and
// with the name that could not be held failed (Failed()) when a name cannot.
bool ReadTypeEntry(CCompositeType& type, CBitReader& reader);
bool ReadFieldEntry(CFieldDesc& field, CBitReader& reader);
