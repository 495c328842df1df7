// Composite type descriptions as the object files carry them, the name hash, and the
// writer of type tables and of the type library image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bit_sink.h"

// h = h x 65599 + signed byte, from 0, modulo 2^32.
uint32_t NameHash(const std::string& name);

constexpr uint32_t kUnboundedCount = 0xFFFFFFFFu;

struct CFieldModel {
    std::string name;
    uint32_t nameHash = 0;
    uint32_t typeHash = 0;
    uint32_t maxCount = 0;  // 0 a single value, kUnboundedCount any length, N at most N
    uint32_t encoding = 0;
    int32_t intMinimum = 0;  // encoding 1
    uint32_t intMaximum = 0;
    uint32_t intStep = 0;
    float floatMinimum = 0.0f;  // encoding 2
    float floatMaximum = 0.0f;
    float floatStep = 0.0f;
};

struct CTypeModel {
    std::string name;
    uint32_t nameHash = 0;
    uint32_t signature = 0;
    std::vector<CFieldModel> fields;
};

// A field of the named built-in or composite type; the hashes follow from the names.
CFieldModel MakeField(const std::string& name, const std::string& typeName, uint32_t maxCount = 0);
CTypeModel MakeType(const std::string& name, uint32_t signature);

// One type entry: name, name hash, signature, field count, field entries.
void WriteTypeEntry(CBitSink& sink, const CTypeModel& type);
// The 32-bit type count, the entries, and zero bits to the next byte boundary.
void WriteTypeTable(CBitSink& sink, const std::vector<const CTypeModel*>& types);

// The two types the tool adds to every library when no scanned file defines them.
std::vector<CTypeModel> SupplementaryTypes();
// "BILT" and the table of the given types followed by the supplementary ones that are
// absent: the library that buildtlib makes from files holding exactly these types.
std::vector<uint8_t> TypeLibraryImage(const std::vector<const CTypeModel*>& types);

// The 8-byte object file header: four zero bytes and "v002".
void WriteObjectFileHeader(CBitSink& sink);
