// The gentext command: one object file to its text form. The file is read whole, its
// header and its own type table checked, its objects read once to index them by ID and
// once more to print them one at a time, and the text written beside it (or to the
// output named), with the name dictionary supplying names for hashes.
#include <cstdio>
#include <cstring>

#include "data/object_file.h"
#include "app/commands.h"
#include "app/file_io.h"
#include "app/name_files.h"
#include "base/array.h"
#include "base/text_format.h"
#include "data/object_index.h"
#include "data/object_loader.h"
#include "data/type_library.h"
#include "data/type_table.h"
#include "platform/platform.h"
#include "text/text_writer.h"
#include "types/builtin_type.h"
#include "types/float_text.h"

namespace {

// The text may grow to this many bytes plus this many for each byte of the file. Real
// files print far below that; a file built so that bits print as text many times over
// (elements that take no bits, lines indented by hundreds of levels) is refused instead
// of filling memory. The base leaves every small file room to spare.
constexpr uint64_t kTextLimitBase = uint64_t{32} << 20;
constexpr uint64_t kTextLimitPerInputByte = 1024;

// The text is written out whenever this much of it has been generated.
constexpr uint64_t kTextPieceSize = uint64_t{8} << 20;

void PrintHelp()
{
    printf("Generate text from bin file\n");
    printf("<Input file> [output file]\n");
    printf("<Input file> - Input .bin file\n");
    printf("[output file] - Output text file, defaults to inputfile.txt\n");
}

// The header and the type table into the database; the object data's offset in *objects.
// False for an invalid header or table.
bool ReadObjectFileTypes(const CByteBuffer& file, CTypeDatabase& database, uint64_t* objects)
{
    if (!HasObjectFileHeader(file.Data(), file.Used())) {
        return false;
    }
    const uint8_t* table = file.Data() + kObjectFileHeaderSize;
    uint64_t available = file.Used() - kObjectFileHeaderSize;
    uint64_t tableSize = ReadTypeTable(database, table, available);
    if (tableSize == 0 || tableSize > available) {
        return false;
    }
    *objects = kObjectFileHeaderSize + tableSize;
    return true;
}

// Reads every object (so checks them all) and records each one's ID and type; nothing
// else of the objects is kept. False for any invalid object.
bool IndexObjects(const CByteBuffer& file, uint64_t offset, const CTypeDatabase& database,
                  const CBuiltinTypeMap& builtinTypes, CObjectIndex& index)
{
    CBitReader reader(file.Data() + offset, file.Used() - offset);
    CObjectReader objects(database, builtinTypes, reader);
    // The IDs and types are gathered first and indexed in one go, in an index made large
    // enough for all of them at once.
    TArray<uint64_t> found;
    uint32_t objectId = 0;
    uint32_t typeHash = 0;
    while (objects.Skip(&objectId, &typeHash)) {
        if (!found.Append(uint64_t{objectId} << 32 | typeHash)) {
            return false;
        }
    }
    if (objects.Failed()) {
        return false;
    }
    index.Reserve(found.Count());
    for (uint64_t pair : found) {
        index.Add(static_cast<uint32_t>(pair >> 32), static_cast<uint32_t>(pair));
    }
    return true;
}

// Reads the objects again, one at a time, appending each one's text and releasing it;
// the text goes to the output in pieces of about kTextPieceSize bytes, so it never
// stands whole in memory either.
bool WriteObjectsText(const CByteBuffer& file, uint64_t offset, const CTypeDatabase& database,
                      const CBuiltinTypeMap& builtinTypes, uint64_t maxLength, CFileWriter& output)
{
    CNodePoolHold hold;
    CBitReader reader(file.Data() + offset, file.Used() - offset);
    CObjectReader objects(database, builtinTypes, reader);
    CStringBufferA text;
    CTextWriter writer(database, builtinTypes, text, maxLength);
    while (CValueNode* object = objects.Next()) {
        bool written = writer.WriteObject(*object);
        DestroyNode(object);
        if (!written) {
            return false;
        }
        if (text.Length() >= kTextPieceSize) {
            output.Write(text.Data(), text.Length());
            writer.TakeText();
        }
    }
    output.Write(text.Data(), text.Length());
    return !objects.Failed();
}

}  // namespace

int RunGenText(int argc, char** argv, const char* exeFolder)
{
    // "--lossless" before the input prints every float with as many digits as it needs
    // to read back to the same bits.
    bool lossless = argc >= 1 && AsciiCompareNoCase(argv[0], kLosslessOption) == 0;
    if (lossless) {
        --argc;
        ++argv;
    }
    if (argc < 1) {
        PrintHelp();
        return kExitUsage;
    }
    const char* input = argv[0];
    if (platform::IsFolder(input)) {
        return RunFolderConversion(FolderConversion::kToText, lossless, input, argc >= 2 ? argv[1] : nullptr,
                                   exeFolder);
    }
    // Declared so that they are released in the reverse order: the dictionary first
    // (withdrawing its lookup), then the index, the maps and the database.
    CStringBufferA output;
    if (argc >= 2) {
        output.Assign(argv[1]);
    } else {
        DeriveOutputName(input, ".bin", ".txt", output);
    }
    PrepareOutput(output.Data());
    CByteBuffer file(8192);
    CTypeDatabase database;
    CBuiltinTypeMap builtinTypes;
    CObjectIndex objectsById(database);
    NameDictionary dictionary;

    if (!LoadFile(input, file)) {
        printf("Failed to load \"%s\".\r\n", input);
        return kExitFailure;
    }
    BuildBuiltinTypeMap(builtinTypes);
    LoadNameDictionary(dictionary, exeFolder, objectsById);
    // The text of one object may name the type of any other (a pointer's comment), so
    // every object is read once for the index before the first is printed.
    uint64_t objects = 0;
    if (!ReadObjectFileTypes(file, database, &objects) ||
        !IndexObjects(file, objects, database, builtinTypes, objectsById)) {
        printf("Failed to load objects.\r\n");
        return kExitFailure;
    }
    AddSupplementaryTypes(database);
    // A failed write is reported only once the text is complete: a failure to generate
    // it comes first, as when the text is written out whole at the end.
    CFileWriter outputFile(output.Data(), OutputKind::kText);
    SetLosslessFloatText(lossless);
    bool generated = WriteObjectsText(file, objects, database, builtinTypes,
                                      kTextLimitBase + kTextLimitPerInputByte * file.Used(), outputFile);
    SetLosslessFloatText(false);
    if (!generated) {
        printf("Failed to generate text.\r\n");
        return kExitFailure;
    }
    if (!outputFile.Finish()) {
        printf("Failed to write \"%s\".\r\n", output.Data());
        ReportOutputFailure(output.Data(), outputFile.Failure());
        return kExitFailure;
    }
    printf("Successfully wrote \"%s\".\r\n", output.Data());
    return kExitSuccess;
}
