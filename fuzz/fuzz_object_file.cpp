// Fuzz target: an object file as gentext reads it: the header, its own type table, the
// objects, the supplementary types and the text, with a small name dictionary installed
// (unless the last byte is odd) so that names, escapes and comments are printed too. The
// direct path must print the same bytes as the reference path, or refuse what it refuses,
// on one thread and on three.
#include <cstdint>
#include <cstring>
#include <string>

#include "data/object_file.h"
#include "data/object_index.h"
#include "data/object_loader.h"
#include "data/type_library.h"
#include "data/type_table.h"
#include "fuzz_check.h"
#include "names/name_dictionary.h"
#include "text/direct_text.h"
#include "text/text_writer.h"

namespace {

// Names for small hashes and for the seeds' types and objects, some of them needing
// escapes; string tables whose texts hold line breaks and bytes that are not UTF-8.
const char kNames[] = "Root\r\ncInt_e0\nNode\n'quoted' \\ name\r\n\xff\xfe bad\nRagdollBone\n";

void FillTable(StringTable& table, const char* const* texts, int count)
{
    uint64_t size = 4 + 8 * static_cast<uint64_t>(count);
    for (int i = 0; i < count; ++i) {
        size += std::strlen(texts[i]) + 1;
    }
    CByteBuffer& bytes = table.Bytes();
    FUZZ_CHECK(bytes.Grow(size));
    uint8_t* p = bytes.Data();
    std::memcpy(p, &count, 4);
    uint32_t offset = 4 + 8 * static_cast<uint32_t>(count);
    for (int i = 0; i < count; ++i) {
        uint32_t key = static_cast<uint32_t>(i) + 1;
        if (i >= 8) {
            key = 0x12345u + static_cast<uint32_t>(i - 8);
        }
        std::memcpy(p + 4 + 4 * i, &key, 4);
        std::memcpy(p + 4 + 4 * count + 4 * i, &offset, 4);
        uint32_t length = static_cast<uint32_t>(std::strlen(texts[i])) + 1;
        std::memcpy(p + offset, texts[i], length);
        offset += length;
    }
    bytes.SetUsed(size);
    FUZZ_CHECK(table.Index());
}

const char* const kTexts[] = {"one", "two\nlines", "\xc3\xa9t\xc3\xa9", "bad \xff byte", "", "six", "seven",
                              "eight", "hash 0x12345", "hash 0x12346", "hash 0x12347"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CBuiltinTypeMap builtins;
    if (builtins.Count() == 0) {
        BuildBuiltinTypeMap(builtins);
    }
    if (!HasObjectFileHeader(data, size)) {
        return 0;
    }
    // The text buffer lives across runs: its 128 MiB reservation is made once, not once a
    // run (the sanitizer would poison and unpoison it every time).
    static CStringBufferA text;
    // Declared in gentext's order, so that they are released in the reverse order.
    CTypeDatabase database;
    CObjectIndex objectsById(database);
    NameDictionary dictionary;
    CObjectList objects;

    if ((data[size - 1] & 1) == 0) {
        dictionary.SetNames(kNames);
        FillTable(dictionary.Ids(), kTexts, 11);
        FillTable(dictionary.En(), kTexts + 3, 8);
        dictionary.Install(objectsById, true);
    }

    const uint8_t* table = data + kObjectFileHeaderSize;
    uint64_t available = size - kObjectFileHeaderSize;
    uint64_t tableSize = ReadTypeTable(database, table, available);
    if (tableSize == 0) {
        return 0;
    }
    FUZZ_CHECK(tableSize <= available);
    const uint8_t* objectData = table + tableSize;
    uint64_t objectSize = available - tableSize;
    CDirectTextWriter direct(database, builtins);
    TArray<uint64_t> found;
    bool gathered = direct.GatherObjects(objectData, objectSize, found);
    CBitReader reader(objectData, objectSize);
    if (!LoadObjects(objects, database, builtins, reader)) {
        FUZZ_CHECK(!gathered && direct.LastFailure() != CDirectTextWriter::Failure::kNone);
        return 0;
    }
    FUZZ_CHECK(reader.BitsLeft() < 32);
    if (gathered) {
        FUZZ_CHECK(found.Count() == objects.Count());
        for (uint64_t i = 0; i < objects.Count(); ++i) {
            FUZZ_CHECK(found[i] == (uint64_t{objects[i]->ObjectId()} << 32 | objects[i]->typeHash));
        }
    } else {
        FUZZ_CHECK(direct.LastFailure() == CDirectTextWriter::Failure::kUnsupported);
    }
    AddSupplementaryTypes(database);
    objectsById.Build(objects);
    // A limit that small files may pass, so that both paths stop at it.
    uint64_t maxLength = 64 * size;
    bool printed = GenerateText(objects, database, builtins, text, maxLength);
    FUZZ_CHECK(std::strlen(text.Data()) <= text.Length());
    static std::string directText;
    directText.clear();
    bool written = direct.WriteText(
        objectData, objectSize, maxLength, 4096,
        [](void* context, const char* piece, uint64_t length) { static_cast<std::string*>(context)->append(piece, length); },
        &directText);
    if (written) {
        FUZZ_CHECK(printed && directText.size() == text.Length() &&
                   std::memcmp(directText.data(), text.Data(), text.Length()) == 0);
    } else {
        FUZZ_CHECK(!printed || direct.LastFailure() == CDirectTextWriter::Failure::kUnsupported);
    }
    // On threads, in parts of a size the input chooses: the same text, or a failure that
    // a single pass confirms (or, for the split's own sake, a call to start again).
    CDirectTextWriter parts(direct, true);
    directText.clear();
    bool startAgain = false;
    bool joined = parts.WriteTextInParts(
        objectData, objectSize, maxLength, 4096,
        [](void* context, const char* piece, uint64_t length) { static_cast<std::string*>(context)->append(piece, length); },
        &directText, 3, 1 + data[size - 1] % 256, &startAgain);
    if (joined) {
        FUZZ_CHECK(written && directText.size() == text.Length() &&
                   std::memcmp(directText.data(), text.Data(), text.Length()) == 0);
    } else {
        FUZZ_CHECK(startAgain || !written);
    }
    return 0;
}
