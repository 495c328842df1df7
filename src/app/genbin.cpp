// The genbin command: a text file back to an object file, with the types of VLM.tl, the
// type library beside the executable.
#include <cstdio>
#include <cstring>

#include "app/commands.h"
#include "app/file_io.h"
#include "app/name_files.h"
#include "base/array.h"
#include "base/byte_buffer.h"
#include "base/string_buffer.h"
#include "base/text_format.h"
#include "data/object_index.h"
#include "data/object_writer.h"
#include "format/type_database.h"
#include "data/type_library.h"
#include "format/value_node.h"
#include "names/name_dictionary.h"
#include "platform/platform.h"
#include "text/text_to_objects.h"
#include "types/builtin_type.h"

namespace {

// Warnings are kept until the run succeeds, unless there are so many that they are
// better written as they come.
constexpr uint64_t kHeldWarningBytes = 16 * 1024 * 1024;

// After each object: the memory of the text read goes, and warnings beyond the held
// amount are written.
void AfterObject(void* context, const char* readUpTo, CStringBufferA& warnings)
{
    static_cast<CInputText*>(context)->DropBefore(readUpTo);
    if (warnings.Length() > kHeldWarningBytes) {
        platform::WriteError(warnings.Data());
        warnings.Clear(false);
    }
}

}  // namespace

int RunGenBin(int argc, char** argv, const char* exeFolder)
{
    // "--jobs N" before the input converts on N threads (1: on this one alone; by default
    // as many as the machine has cores).
    unsigned jobs = DefaultJobs();
    if (argc >= 1 && AsciiCompareNoCase(argv[0], kJobsOption) == 0) {
        if (argc < 2 || !ParseJobs(argv[1], &jobs)) {
            return PrintHelp(Command::kGenBin);
        }
        argc -= 2;
        argv += 2;
    }
    if (argc < 1) {
        return PrintHelp(Command::kGenBin);
    }
    const char* inputName = argv[0];
    if (platform::IsFolder(inputName)) {
        return RunFolderConversion(FolderConversion::kToObjectFile, false, inputName, argc >= 2 ? argv[1] : nullptr,
                                   exeFolder);
    }

    // Declared in the order of creation, so that they are released in reverse: the
    // objects before the dictionary that may name them, everything before the types.
    TStringBufferA<260> outputName;
    ChooseOutputName(argc, argv, ".txt", ".bin", outputName);
    PrepareOutput(outputName.Data());
    CStringBufferA libraryName;
    CInputText input;
    CByteBuffer output(8192);
    CByteBuffer library(8192);
    CTypeDatabase typeDatabase;

    // The library is looked for beside the executable only, and a missing or damaged one
    // is reported before the input is opened.
    JoinPath(exeFolder, kTypeLibraryFileName, libraryName);
    if (!LoadFile(libraryName.Data(), library)) {
        printf("Failed to load VLM.tl, make sure it's in the same folder as VLMBinTool.exe.\r\n");
        return kExitFailure;
    }
    if (!ReadTypeLibrary(typeDatabase, library)) {
        printf("Failed to parse VLM.tl, try rebuilding it with -buildtlib <VLM install path>\r\n");
        return kExitFailure;
    }
    if (!input.Load(inputName)) {
        printf("Failed to load \"%s\".\r\n", inputName);
        return kExitFailure;
    }
    const CStringBufferA& text = input.Text();

    CBuiltinTypeMap builtinTypeMap;
    if (!BuildBuiltinTypeMap(builtinTypeMap)) {
        printf("Failed to load objects.\r\n");
        ReportOutOfMemory();
        return kExitFailure;
    }
    CObjectIndex objectsById(typeDatabase);
    NameDictionary dictionary;
    LoadNameDictionary(dictionary, exeFolder, objectsById);

    // Each top-level object (with the inline objects it defines) is serialized as soon
    // as it is read and then released, so the text's objects never all stand in memory.
    // A parse error anywhere is reported before any failure to serialize, as when the
    // whole text is parsed first. Objects in the plain form go straight from the text to
    // their bits; the parser takes every other object, from its start.
    CObjectFileWriter image(typeDatabase, builtinTypeMap);
    CTextToObjects conversion(typeDatabase, builtinTypeMap, text, image, !ReferencePathForced());
    conversion.SetProgress(AfterObject, &input);
    const EParseStep parsed = conversion.Run(jobs);
    if (parsed == EParseStep::kError) {
        printf("Failed to load objects.\r\n");
        printf("%s\r\n", conversion.ParseMessage().Data());
        return kExitFailure;
    }
    // The objects' IDs and types, gathered as they came, are indexed in one go, in an
    // index made large enough for all of them at once.
    bool serialized = conversion.Serialized();
    const char* serializeMessage = conversion.SerializeMessage().Data();
    if (serialized && !objectsById.AddFound(conversion.Found())) {
        serialized = false;
        serializeMessage = kOutOfMemoryMessage;
    }
    if (!serialized || !image.FinishHead(output)) {
        printf("Failed to serialize objects.\r\n");
        fflush(stdout);
        if (serializeMessage[0] != 0) {
            platform::WriteError(serializeMessage);
        }
        return kExitFailure;
    }
    // The text is read: its memory goes before the output's is written.
    input.Release();
    // The header and table, then the objects' bytes as they stand: no copy of the image.
    CFileWriter outputFile(outputName.Data(), OutputKind::kObjectFile);
    outputFile.Write(output.Data(), output.Used());
    outputFile.Write(image.ObjectData().Data(), image.ObjectData().Used());
    if (!outputFile.Finish()) {
        printf("Failed to write \"%s\".\r\n", outputName.Data());
        ReportOutputFailure(outputName.Data(), outputFile.Failure());
        return kExitFailure;
    }
    if (!conversion.Warnings().IsEmpty()) {
        platform::WriteError(conversion.Warnings().Data());
    }
    printf("Successfully wrote \"%s\".\r\n", outputName.Data());
    return kExitSuccess;
}
