// Fuzz target: an object file as gentext reads it: the header, its own type table, the
// objects, the supplementary types and the text, with a small name dictionary installed
// so that names, escapes and comments are printed too. The objects are read both whole
// (a list, then its text) and as gentext streams them (a pass that keeps nothing, then
// one object at a time, printed and released): both must refuse the same data for the
// same reason, and accept the rest with the same objects and the same text. The direct
// path (bits straight to text, on one thread and on three) must print the same bytes or
// refuse what they refuse. The dictionary is left out when the input's last byte is odd.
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

const char* const kTexts[] = {"one",   "two\nlines",   "\xc3\xa9t\xc3\xa9", "bad \xff byte", "", "six", "seven",
                              "eight", "hash 0x12345", "hash 0x12346",      "hash 0x12347"};

// The streamed pass that keeps nothing agrees with the whole list: the same IDs and types
// up to the same end, and the same refusal.
void CheckSkipPass(const uint8_t* data, uint64_t size, const CTypeDatabase& database, const CBuiltinTypeMap& builtins,
                   const CObjectList& objects, ELoadFailure failure)
{
    CBitReader reader(data, size);
    CObjectReader skipping(database, builtins, reader);
    uint64_t count = 0;
    uint32_t id = 0;
    uint32_t type = 0;
    while (skipping.Skip(&id, &type)) {
        FUZZ_CHECK(count < objects.Count());
        FUZZ_CHECK(objects[count]->ObjectId() == id && objects[count]->typeHash == type);
        ++count;
    }
    FUZZ_CHECK(skipping.Failure() == failure);
    FUZZ_CHECK(count == objects.Count());
}

// The text of the objects read again one at a time, each released once printed.
bool StreamText(const uint8_t* data, uint64_t size, const CTypeDatabase& database, const CBuiltinTypeMap& builtins,
                uint64_t maxLength, CStringBufferA& out)
{
    CBitReader reader(data, size);
    CObjectReader objects(database, builtins, reader);
    CTextWriter writer(database, builtins, out, maxLength);
    while (CValueNode* object = objects.Next()) {
        bool written = writer.WriteObject(*object);
        DestroyNode(object);
        if (!written) {
            return false;
        }
    }
    return !objects.Failed();
}

void AppendPiece(void* context, const char* piece, uint64_t length)
{
    static_cast<std::string*>(context)->append(piece, length);
}

// The direct path's text: the same bytes as the reference path's, or a failure where the
// reference path fails (or where it leaves the file to it); on threads, in parts of a size
// the input chooses, the same text or a failure one pass confirms or a call to start again.
void CheckDirectText(CDirectTextWriter& direct, const uint8_t* data, uint64_t size, uint64_t maxLength, bool printed,
                     const CStringBufferA& text, uint8_t choice)
{
    static std::string directText;
    directText.clear();
    bool written = direct.WriteText(data, size, maxLength, 4096, AppendPiece, &directText);
    if (written) {
        FUZZ_CHECK(printed && directText.size() == text.Length() &&
                   std::memcmp(directText.data(), text.Data(), text.Length()) == 0);
    } else {
        FUZZ_CHECK(!printed || direct.LastFailure() == CDirectTextWriter::Failure::kUnsupported);
    }
    CDirectTextWriter parts(direct, true);
    directText.clear();
    bool startAgain = false;
    // From 3 to 24 parts, on 3 threads.
    uint64_t bytesPerPart = 1 + size * (1 + choice % 8) / 24;
    bool joined =
        parts.WriteTextInParts(data, size, maxLength, 4096, AppendPiece, &directText, 3, bytesPerPart, &startAgain);
    if (joined) {
        FUZZ_CHECK(written && directText.size() == text.Length() &&
                   std::memcmp(directText.data(), text.Data(), text.Length()) == 0);
    } else {
        FUZZ_CHECK(startAgain || !written);
    }
}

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
    static CStringBufferA streamed;
    // Declared in gentext's order, so that they are released in the reverse order.
    CTypeDatabase database;
    CObjectIndex objectsById(database);
    NameDictionary dictionary;
    // The dictionary has names unless the input's last byte is odd, so that the direct
    // path's writers for plain numbers are compared too.
    if ((data[size - 1] & 1) == 0) {
        dictionary.SetNames(kNames);
        FillTable(dictionary.Ids(), kTexts, 11);
        FillTable(dictionary.En(), kTexts + 3, 8);
    }
    CNameScope names(dictionary, objectsById);
    CObjectList objects;

    const uint8_t* table = data + kObjectFileHeaderSize;
    uint64_t available = size - kObjectFileHeaderSize;
    uint64_t tableSize = ReadTypeTable(database, table, available);
    if (tableSize == 0) {
        return 0;
    }
    FUZZ_CHECK(tableSize <= available);
    const uint8_t* objectData = table + tableSize;
    uint64_t objectSize = available - tableSize;
    // The direct path resolves types as the file's table gives them, before the
    // supplementary types are added.
    CDirectTextWriter direct(database, builtins);
    TArray<uint64_t> found;
    bool gathered = direct.GatherObjects(objectData, objectSize, found);
    CBitReader reader(objectData, objectSize);
    ELoadFailure failure = ELoadFailure::kNone;
    bool loaded = LoadObjects(objects, database, builtins, reader, &failure);
    CheckSkipPass(objectData, objectSize, database, builtins, objects, failure);
    if (!loaded) {
        FUZZ_CHECK(!gathered && direct.LastFailure() != CDirectTextWriter::Failure::kNone);
        return 0;
    }
    if (gathered) {
        FUZZ_CHECK(found.Count() == objects.Count());
        for (uint64_t i = 0; i < objects.Count(); ++i) {
            FUZZ_CHECK(found[i] == (uint64_t{objects[i]->ObjectId()} << 32 | objects[i]->typeHash));
        }
    } else {
        FUZZ_CHECK(direct.LastFailure() == CDirectTextWriter::Failure::kUnsupported);
    }
    FUZZ_CHECK(reader.BitsLeft() < 32);
    AddSupplementaryTypes(database);
    objectsById.Build(objects);
    // A limit that small files may pass, so that both paths stop at it (and a few bytes
    // that print megabytes stay quick), where they must stop alike.
    uint64_t maxLength = 64 * size;
    bool printed = GenerateText(objects, database, builtins, text, maxLength);
    FUZZ_CHECK(std::strlen(text.Data()) <= text.Length());
    bool streamedOk = StreamText(objectData, objectSize, database, builtins, maxLength, streamed);
    FUZZ_CHECK(streamedOk == printed);
    FUZZ_CHECK(streamed.Length() == text.Length() && std::memcmp(streamed.Data(), text.Data(), text.Length()) == 0);
    CheckDirectText(direct, objectData, objectSize, maxLength, printed, text, data[size - 1]);
    return 0;
}
