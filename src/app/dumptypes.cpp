// The dumptypes command: a readable listing of the types of a type library or of an
// object file's own table.
#include <cstdio>
#include <cstring>

#include "data/object_file.h"
#include "app/commands.h"
#include "app/file_io.h"
#include "app/name_files.h"
#include "data/object_index.h"
#include "data/type_library.h"
#include "data/type_table.h"
#include "text/type_dump.h"
#include "types/builtin_type.h"

namespace {

// The types of a library (its magic then a table) or of an object file (its 8-byte header
// then a table); false for anything else or a table that does not read.
bool ReadTypes(const CByteBuffer& file, CTypeDatabase& database)
{
    if (IsTypeLibraryImage(file)) {
        return ReadTypeLibrary(database, file);
    }
    if (HasObjectFileHeader(file.Data(), file.Used())) {
        return ReadTypeTable(database, file.Data() + kObjectFileHeaderSize, file.Used() - kObjectFileHeaderSize) != 0;
    }
    return false;
}

}  // namespace

int RunDumpTypes(int argc, char** argv, const char* exeFolder)
{
    if (argc < 1) {
        return PrintHelp(Command::kDumpTypes);
    }
    const char* input = argv[0];
    CStringBufferA output;
    ChooseOutputName(argc, argv, ".bin", ".txt", output);
    PrepareOutput(output.Data());
    CByteBuffer file(8192);
    if (!LoadFile(input, file)) {
        printf("Failed to load \"%s\".\r\n", input);
        return kExitFailure;
    }
    // Released in reverse: the names (withdrawing their lookup) before what they read.
    CBuiltinTypeMap builtinTypes;
    bool builtinsReady = BuildBuiltinTypeMap(builtinTypes);
    CTypeDatabase database;
    CObjectIndex noObjects(database);
    NameDictionary dictionary;
    if (!builtinsReady || !ReadTypes(file, database)) {
        printf("Failed to load types.\r\n");
        if (!builtinsReady) {
            ReportOutOfMemory();
        }
        return kExitFailure;
    }
    // Hash.txt beside the executable names field types that the table does not hold.
    LoadNameDictionary(dictionary, exeFolder);
    CNameScope names(dictionary, noObjects);
    CStringBufferA text;
    DumpTypes(database, builtinTypes, text);
    if (text.Failed()) {
        printf("Failed to write \"%s\".\r\n", output.Data());
        ReportOutOfMemory();
        return kExitFailure;
    }
    OutputFailure failure = OutputFailure::kNone;
    if (!SaveFile(output.Data(), text.Data(), text.Length(), OutputKind::kText, &failure)) {
        printf("Failed to write \"%s\".\r\n", output.Data());
        ReportOutputFailure(output.Data(), failure);
        return kExitFailure;
    }
    printf("Successfully wrote \"%s\".\r\n", output.Data());
    return kExitSuccess;
}
