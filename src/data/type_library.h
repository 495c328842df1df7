// The type library file ("VLM.tl"): the magic "BILT" then one type table holding every
// type merged from a game's object files; and the two composite types the tool supplies
// itself when no table defines them.
#pragma once

#include "base/byte_buffer.h"
#include "format/type_database.h"

// The library's file name: buildtlib's default output, and the file genbin looks for
// beside the executable.
constexpr const char* kTypeLibraryFileName = "VLM.tl";

// The magic, read and written as a little-endian 32-bit value: the bytes "BILT".
constexpr uint32_t kTypeLibraryMagic = 0x544C4942u;

// Whether the file starts with the library's magic.
bool IsTypeLibraryImage(const CByteBuffer& file);

// Reads a whole library file into an empty database. False for fewer than 4 bytes, a
// wrong magic or a table that fails to read.
bool ReadTypeLibrary(CTypeDatabase& database, const CByteBuffer& file);

// Replaces the buffer's content with the library image of the database: the magic, then
// the table. False when the image cannot be built.
bool WriteTypeLibrary(const CTypeDatabase& database, CByteBuffer& buffer);

// Adds cCommandEventPair and cRagdollPartialControllerEntry when their hashes are absent.
// False when they cannot be held.
bool AddSupplementaryTypes(CTypeDatabase& database);
