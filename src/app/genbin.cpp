// The genbin command: a text file back to an object file, with the types of VLM.tl, the
// type library beside the executable.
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
#include "text/direct_parser.h"
#include "text/text_parser.h"
#include "types/builtin_type.h"

namespace {

// Warnings are kept until the run succeeds, unless there are so many that they are
// better written as they come.
constexpr uint64_t kHeldWarningBytes = 16 * 1024 * 1024;

// "(line) Error: ..." for an object that could not be serialized: where it starts in the
// text, its ID and type, the field and why.
void DescribeSerializeFailure(CStringBufferA& out, const CValueNode& object, const CTypeDatabase& typeDatabase,
                              uint64_t line, const CSerializeFailure& failure)
{
    const CCompositeType* type = typeDatabase.Find(object.typeHash);
    out.AppendFormat("(%u) Error: Failed to serialize object %u of type %s", static_cast<uint32_t>(line),
                     object.ObjectId(), type != nullptr ? type->name.Data() : "?");
    if (failure.field != nullptr) {
        out.AppendFormat(", field %s::%s", failure.type->name.Data(), failure.field->name.Data());
    }
    out.AppendFormat(": %s.\n", failure.reason != nullptr ? failure.reason : "it cannot be written");
}

}  // namespace

int ConvertToObjectFile(const char* input, const char* outputName, const CConversionSetup& setup,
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
    CStringBufferA text;
    CByteBuffer output(8192);
    if (!LoadTextFile(input, text)) {
        lines.Out("Failed to load \"%s\".\r\n", input);
        return kExitFailure;
    }
    if (!setup.BuiltinTypesReady()) {
        lines.Out("Failed to load objects.\r\n");
        lines.Error(kOutOfMemoryMessage);
        return kExitFailure;
    }
    CObjectIndex objectsById(typeDatabase);
    CNameScope names(setup.Dictionary(), objectsById);
    CObjectList objects;
    CStringBufferA parseMessage;

    // Each top-level object (with the inline objects it defines) is serialized as soon
    // as it is parsed and then released, so the text's objects never all stand in
    // memory. A parse error anywhere is reported before any failure to serialize, as
    // when the whole text is parsed first.
    CObjectParser parser(typeDatabase, builtinTypeMap, text);
    CObjectFileWriter image(typeDatabase, builtinTypeMap);
    // The objects' IDs and types are gathered as they come and indexed in one go at the
    // end, in an index made large enough for all of them at once.
    TArray<uint64_t> found;
    bool serialized = true;
    // What went wrong with the first object that could not be serialized, and the changes
    // made to what the text says, both for standard error.
    CStringBufferA serializeMessage;
    CStringBufferA warnings;
    // Objects in the plain form go straight from the text to their bits; the parser
    // takes every other object, from its start. The plain form changes nothing the text
    // says, so those objects have no warnings.
    CDirectObjectParser direct(typeDatabase, builtinTypeMap);
    const bool tryDirect = !ReferencePathForced();
    EParseStep parsed;
    for (;;) {
        uint32_t id = 0;
        uint32_t typeHash = 0;
        if (tryDirect && serialized && direct.Next(parser, image, &id, &typeHash)) {
            serialized = found.Append(uint64_t{id} << 32 | typeHash);
            continue;
        }
        if ((parsed = parser.Next(objects, parseMessage)) != EParseStep::kObject) {
            break;
        }
        for (uint64_t i = 0; i < objects.Count() && serialized; ++i) {
            serialized = found.Append(uint64_t{objects[i]->ObjectId()} << 32 | objects[i]->typeHash);
            if (serialized && !image.Add(*objects[i])) {
                serialized = false;
                DescribeSerializeFailure(serializeMessage, *objects[i], typeDatabase, parser.ObjectLines()[i],
                                         image.Failure());
            }
        }
        objects.Clear();
        parser.TakeWarnings(warnings);
        if (warnings.Length() > kHeldWarningBytes) {
            lines.Error(warnings.Data());
            warnings.Clear(false);
        }
    }
    if (parsed == EParseStep::kError) {
        lines.Out("Failed to load objects.\r\n");
        lines.Out("%s\r\n", parseMessage.Data());
        return kExitFailure;
    }
    if (serialized && !objectsById.AddFound(found)) {
        serialized = false;
        serializeMessage.Assign(kOutOfMemoryMessage);
    }
    if (!serialized || !image.FinishHead(output)) {
        lines.Out("Failed to serialize objects.\r\n");
        if (!serializeMessage.IsEmpty()) {
            lines.Error(serializeMessage.Data());
        }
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
    if (!warnings.IsEmpty()) {
        lines.Error(warnings.Data());
    }
    lines.Out("Successfully wrote \"%s\".\r\n", outputName);
    return kExitSuccess;
}

int RunGenBin(int argc, char** argv, const char* exeFolder)
{
    // "--jobs N" before the input: the number of files of a folder converted at once.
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
    return ConvertToObjectFile(input, outputName.Data(), setup, lines);
}
