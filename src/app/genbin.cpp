// The genbin command: a text file back to an object file, with the types of VLM.tl, the
// type library beside the executable.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/commands.h"
#include "app/conversion.h"
#include "app/file_io.h"
#include "base/array.h"
#include "base/byte_buffer.h"
#include "base/string_buffer.h"
#include "data/object_index.h"
#include "data/object_writer.h"
#include "format/type_database.h"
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
// amount are passed on.
struct CProgress {
    CInputText* input;
    CConversionLines* lines;
};

void AfterObject(void* context, const char* readUpTo, CStringBufferA& warnings)
{
    const CProgress& progress = *static_cast<const CProgress*>(context);
    progress.input->DropBefore(readUpTo);
    if (warnings.Length() > kHeldWarningBytes) {
        progress.lines->Error(warnings.Data());
        warnings.Clear(false);
    }
}

}  // namespace

int ConvertToObjectFile(const char* input, const char* outputName, unsigned jobs, const CConversionSetup& setup,
                        CConversionLines& lines)
{
    // A missing or damaged library is reported before the input is opened.
    if (setup.Library() == LibraryState::kMissing) {
        lines.Out("Failed to load VLM.tl, make sure it's in the same folder as VLMBinTool.exe.\r\n");
        return kExitFailure;
    }
    if (setup.Library() != LibraryState::kLoaded) {
        lines.Out("Failed to parse VLM.tl, try rebuilding it with -buildtlib <VLM install path>\r\n");
        return kExitFailure;
    }
    // Declared in the order of creation, so that they are released in reverse: the
    // objects before the names that may name them.
    const CTypeDatabase& typeDatabase = setup.LibraryTypes();
    const CBuiltinTypeMap& builtinTypeMap = setup.BuiltinTypes();
    CInputText inputText;
    CByteBuffer output(8192);
    if (!inputText.Load(input)) {
        lines.Out("Failed to load \"%s\".\r\n", input);
        return kExitFailure;
    }
    const CStringBufferA& text = inputText.Text();
    if (!setup.BuiltinTypesReady()) {
        lines.Out("Failed to load objects.\r\n");
        lines.Error(kOutOfMemoryMessage);
        return kExitFailure;
    }
    CObjectIndex objectsById(typeDatabase);
    CNameScope names(setup.Dictionary(), objectsById);

    // Each top-level object (with the inline objects it defines) is serialized as soon
    // as it is read and then released, so the text's objects never all stand in memory.
    // A parse error anywhere is reported before any failure to serialize, as when the
    // whole text is parsed first. Objects in the plain form go straight from the text to
    // their bits; the parser takes every other object, from its start.
    // The image is reserved at the text's size, which it seldom exceeds: it is then never
    // copied to a larger block, and the pages it does not fill are never touched.
    CObjectFileWriter image(typeDatabase, builtinTypeMap,
                            std::max(CObjectFileWriter::kInitialImageSize, text.Length()));
    CTextToObjects conversion(typeDatabase, builtinTypeMap, text, image, !ReferencePathForced());
    CProgress progress{&inputText, &lines};
    conversion.SetProgress(AfterObject, &progress);
    const EParseStep parsed = conversion.Run(jobs);
    if (parsed == EParseStep::kError) {
        lines.Out("Failed to load objects.\r\n");
        lines.Out("%s\r\n", conversion.ParseMessage().Data());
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
        lines.Out("Failed to serialize objects.\r\n");
        if (serializeMessage[0] != 0) {
            lines.Error(serializeMessage);
        }
        return kExitFailure;
    }
    // The text is read: its memory goes before the output's is written. Bytes that another
    // program cut short under the tool read as zeros: nothing made of them is written.
    if (!inputText.Release()) {
        lines.Out("Failed to load \"%s\".\r\n", input);
        CStringBufferA line;
        line.Format("\"%s\" was cut short while it was read.\n", input);
        lines.Error(line.Data());
        return kExitFailure;
    }
    // The header and table, then the objects' bytes as they stand: no copy of the image.
    CFileWriter outputFile(outputName, OutputKind::kObjectFile);
    outputFile.Write(output.Data(), output.Used());
    outputFile.Write(image.ObjectData().Data(), image.ObjectData().Used());
    if (!outputFile.Finish()) {
        lines.Out("Failed to write \"%s\".\r\n", outputName);
        lines.OutputFailure(outputName, outputFile.Failure());
        return kExitFailure;
    }
    if (!conversion.Warnings().IsEmpty()) {
        lines.Error(conversion.Warnings().Data());
    }
    lines.Out("Successfully wrote \"%s\".\r\n", outputName);
    return kExitSuccess;
}

int RunGenBin(int argc, char** argv, const char* exeFolder)
{
    // "--jobs N" before the input: the number of threads a file is converted on, or of
    // files of a folder converted at once.
    unsigned jobs = DefaultJobs();
    if (!TakeConversionOptions(&argc, &argv, nullptr, &jobs) || argc < 1) {
        return PrintHelp(Command::kGenBin);
    }
    const char* input = argv[0];
    if (platform::IsFolder(input)) {
        return RunFolderConversion(FolderConversion::kToObjectFile, false, jobs, input, argc >= 2 ? argv[1] : nullptr,
                                   exeFolder);
    }
    TStringBufferA<260> outputName;
    ChooseOutputName(argc, argv, ".txt", ".bin", outputName);
    PrepareOutput(outputName.Data());
    CConversionSetup setup(exeFolder, true);
    CConversionLines lines(CConversionLines::Mode::kPrint);
    return ConvertToObjectFile(input, outputName.Data(), jobs, setup, lines);
}
