// Fuzz target: a type library file through ReadTypeLibrary; whatever reads is written
// back by WriteTypeLibrary and read again, and must give the same types; written once
// more, it must give the same bytes.
#include <cstdint>
#include <cstring>

#include "data/type_library.h"
#include "data/type_table.h"
#include "fuzz_check.h"

namespace {

bool SameFloat(float a, float b)
{
    // Compares bit patterns rather than using ==, so a NaN range matches itself after the round
    // trip, while 0.0 and -0.0 count as different.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameField(const CFieldDesc& a, const CFieldDesc& b)
{
    // Each stored property of a field must survive the round trip, including the name text beside
    // its hash and the unsigned flag.
    return std::strcmp(a.name.Data(), b.name.Data()) == 0 && a.nameHash == b.nameHash && a.typeHash == b.typeHash &&
           a.maxCount == b.maxCount && a.encoding == b.encoding && a.isUnsigned == b.isUnsigned &&
           a.intRange.minimum == b.intRange.minimum && a.intRange.maximum == b.intRange.maximum &&
           a.intRange.step == b.intRange.step && SameFloat(a.floatRange.minimum, b.floatRange.minimum) &&
           SameFloat(a.floatRange.maximum, b.floatRange.maximum) && SameFloat(a.floatRange.step, b.floatRange.step);
}

bool SameType(const CCompositeType& a, const CCompositeType& b)
{
    if (std::strcmp(a.name.Data(), b.name.Data()) != 0 || a.nameHash != b.nameHash || a.signature != b.signature ||
        a.FieldCount() != b.FieldCount()) {
        return false;
    }
    for (uint64_t i = 0; i < a.FieldCount(); ++i) {
        if (!SameField(a.fields[i], b.fields[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CByteBuffer file;
    // An empty input skips Grow, but SetUsed(0) still hands ReadTypeLibrary an empty file to
    // judge.
    if (size != 0) {
        FUZZ_CHECK(file.Grow(size));
        std::memcpy(file.Data(), data, size);
    }
    file.SetUsed(size);
    CTypeDatabase database;
    if (!ReadTypeLibrary(database, file)) {
        return 0;
    }
    // The supplementary types join whatever was read, so the written image and every comparison
    // below cover them too.
    AddSupplementaryTypes(database);

    CByteBuffer image;
    FUZZ_CHECK(WriteTypeLibrary(database, image));
    FUZZ_CHECK(IsTypeLibraryImage(image));

    CTypeDatabase again;
    FUZZ_CHECK(ReadTypeLibrary(again, image));
    FUZZ_CHECK(again.Count() == database.Count());
    // Types are paired by index, so writing and reading back must also keep their order.
    for (uint64_t i = 0; i < database.Count(); ++i) {
        FUZZ_CHECK(SameType(*database.TypeAt(i), *again.TypeAt(i)));
    }
    CByteBuffer second;
    FUZZ_CHECK(WriteTypeLibrary(again, second));
    // A database that compares equal must write to exactly the same bytes.
    FUZZ_CHECK(second.Used() == image.Used() && std::memcmp(second.Data(), image.Data(), image.Used()) == 0);
    return 0;
}
