// The type library file: the magic and one type table; and the two composite types the
// tool supplies when no table defines them.
#include "data/type_library.h"

#include "base/little_endian.h"
#include "data/type_table.h"
#include "names/name_hash.h"
#include "format/type_hashes.h"

namespace {

constexpr uint32_t kCommandEventPairSignature = 0x59BB8F5Du;
constexpr uint32_t kRagdollPartialControllerEntrySignature = 0xFAC1E6B6u;

// A single cPointer field named name, appended to the type; false when it cannot grow.
bool AddPointerField(CCompositeType& type, const char* name)
{
    CFieldDesc* field = type.AddField();
    if (field == nullptr) {
        return false;
    }
    field->name.Assign(name);
    field->nameHash = NameHash(name);
    field->typeHash = kHashCPointer;
    field->maxCount = 0;
    return !field->name.Failed();
}

// The type with two cPointer fields, when its hash is absent; false when it cannot be
// held.
bool AddPairType(CTypeDatabase& database, const char* name, uint32_t signature, const char* first, const char* second)
{
    if (database.Find(NameHash(name)) != nullptr) {
        return true;
    }
    CCompositeType* type = database.CreateTypeIfAbsent(name, signature);
    return type != nullptr && AddPointerField(*type, first) && AddPointerField(*type, second);
}

}  // namespace

bool IsTypeLibraryImage(const CByteBuffer& file)
{
    return file.Used() >= 4 && LoadLittleEndian32(file.Data()) == kTypeLibraryMagic;
}

bool ReadTypeLibrary(CTypeDatabase& database, const CByteBuffer& file)
{
    if (!IsTypeLibraryImage(file)) {
        return false;
    }
    return ReadTypeTable(database, file.Data() + 4, file.Used() - 4) != 0;
}

bool WriteTypeLibrary(const CTypeDatabase& database, CByteBuffer& buffer)
{
    // The bit writer keeps the bits around each field as they are: the buffer starts out
    // zero, and grows zero.
    buffer.ZeroAll();
    if (!buffer.Grow(4)) {
        return false;
    }
    buffer.SetUsed(4);
    StoreLittleEndian32(buffer.Data(), kTypeLibraryMagic);
    return WriteTypeTable(database, buffer) != 0;
}

bool AddSupplementaryTypes(CTypeDatabase& database)
{
    return AddPairType(database, "cCommandEventPair", kCommandEventPairSignature, "Logic", "EventToFire") &&
           AddPairType(database, "cRagdollPartialControllerEntry", kRagdollPartialControllerEntrySignature,
                       "RagdollPartialController", "RagdollBone");
}
