// The gentext command: one object file to its text form. The file is read whole, its
// header checked, its own type table and objects loaded, and the text written beside it
// (or to the output named), with the name dictionary supplying names for hashes.
#include <cstdio>
#include <cstring>

#include "data/object_file.h"
#include "app/commands.h"
#include "app/file_io.h"
#include "app/name_files.h"
#include "base/text_format.h"
#include "data/object_index.h"
#include "data/object_loader.h"
#include "data/type_library.h"
#include "data/type_table.h"
#include "text/text_writer.h"
#include "types/builtin_type.h"
#include "types/float_text.h"

namespace {


void PrintHelp()
{
    printf("Generate text from bin file\n");
    printf("<Input file> [output file]\n");
    printf("<Input file> - Input .bin file\n");
    printf("[output file] - Output text file, defaults to inputfile.txt\n");
}

// The header, the type table and the objects; false for any invalid file.
bool LoadObjectFile(const CByteBuffer& file, CTypeDatabase& database, const CBuiltinTypeMap& builtinTypes,
                    CObjectList& objects)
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
    CBitReader reader(table + tableSize, available - tableSize);
    return LoadObjects(objects, database, builtinTypes, reader);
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
    // Declared so that they are released in the reverse order: the objects first, then
    // the dictionary (withdrawing its lookup), the index, the maps and the database.
    CStringBufferA output;
    if (argc >= 2) {
        output.Assign(argv[1]);
    } else {
        DeriveOutputName(input, ".bin", ".txt", output);
    }
    CByteBuffer file(8192);
    CStringBufferA text;
    CTypeDatabase database;
    CBuiltinTypeMap builtinTypes;
    CObjectIndex objectsById(database);
    NameDictionary dictionary;
    CObjectList objects;

    if (!LoadFile(input, file)) {
        printf("Failed to load \"%s\".\r\n", input);
        return kExitFailure;
    }
    BuildBuiltinTypeMap(builtinTypes);
    LoadNameDictionary(dictionary, exeFolder, objectsById);
    if (!LoadObjectFile(file, database, builtinTypes, objects)) {
        printf("Failed to load objects.\r\n");
        return kExitFailure;
    }
    AddSupplementaryTypes(database);
    objectsById.Build(objects);
    SetLosslessFloatText(lossless);
    bool generated = GenerateText(objects, database, builtinTypes, text);
    SetLosslessFloatText(false);
    if (!generated) {
        printf("Failed to generate text.\r\n");
        return kExitFailure;
    }
    if (!SaveFile(output.Data(), text.Data(), text.Length())) {
        printf("Failed to write \"%s\".\r\n", output.Data());
        return kExitFailure;
    }
    printf("Successfully wrote \"%s\".\r\n", output.Data());
    return kExitSuccess;
}
