// The gentext command: one object file to its text form. The file is mapped whole and its
// header and own type table checked; the direct path prints its objects straight from
// the bits, and the reference path (forced by VLM_REFERENCE_PATH, and taken whenever the
// direct one gives up) reads them once to index them by ID and once more to print them
// one at a time. The text is written beside the file (or to the output named), with the
// name dictionary supplying names for hashes.
#include <cstdio>
#include <cstring>

#include "data/object_file.h"
#include "app/commands.h"
#include "app/conversion.h"
#include "app/file_io.h"
#include "base/array.h"
#include "base/text_format.h"
#include "data/object_index.h"
#include "data/object_loader.h"
#include "data/type_library.h"
#include "data/type_table.h"
#include "platform/platform.h"
#include "text/direct_text.h"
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
constexpr uint64_t kTextPieceSize = uint64_t{1} << 20;

// A file is split over threads into parts of about this many bytes: small enough that
// their texts wait in memory only briefly and are written while still in the cache.
constexpr uint64_t kBytesPerPart = uint64_t{256} << 10;
// The most threads "--jobs" asks for that are used.
constexpr unsigned kMaxJobs = 64;

// The header and the type table into the database; the object data's offset in *objects.
// False for an invalid header or table.
bool ReadObjectFileTypes(const CInputFile& file, CTypeDatabase& database, uint64_t* objects)
{
    if (!HasObjectFileHeader(file.Data(), file.Size())) {
        return false;
    }
    const uint8_t* table = file.Data() + kObjectFileHeaderSize;
    uint64_t available = file.Size() - kObjectFileHeaderSize;
    uint64_t tableSize = ReadTypeTable(database, table, available);
    if (tableSize == 0 || tableSize > available) {
        return false;
    }
    *objects = kObjectFileHeaderSize + tableSize;
    return true;
}

// Reads every object (so checks them all) and records each one's ID and type; nothing
// else of the objects is kept. False for any invalid object.
bool IndexObjects(const CInputFile& file, uint64_t offset, const CTypeDatabase& database,
                  const CBuiltinTypeMap& builtinTypes, CObjectIndex& index)
{
    CBitReader reader(file.Data() + offset, file.Size() - offset);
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
    return index.AddFound(found);
}

// Reads the objects again, one at a time, appending each one's text and releasing it;
// the text goes to the output in pieces of about kTextPieceSize bytes, so it never
// stands whole in memory either.
bool WriteObjectsText(const CInputFile& file, uint64_t offset, const CTypeDatabase& database,
                      const CBuiltinTypeMap& builtinTypes, uint64_t maxLength, CFileWriter& output)
{
    CBitReader reader(file.Data() + offset, file.Size() - offset);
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

void WriteToFile(void* context, const char* text, uint64_t length)
{
    static_cast<CFileWriter*>(context)->Write(text, length);
}

// Says on standard error that another program cut the input short while it was read.
void ReportInputCut(const char* input, CConversionLines& lines)
{
    CStringBufferA line;
    line.Format("\"%s\" was cut short while it was read.\n", input);
    lines.Error(line.Data());
}

// The end of a conversion whose text is complete: the input released (the output may
// replace it), the output replaced, and the result line.
int FinishOutput(CInputFile& file, CFileWriter& outputFile, const char* output, CConversionLines& lines)
{
    if (!file.Release()) {
        // Another program cut the input short while it was read: the text was made of
        // bytes that are not the file's, and the output is left as it was.
        lines.Out("Failed to load \"%s\".\r\n", file.Name());
        ReportInputCut(file.Name(), lines);
        return kExitFailure;
    }
    if (!outputFile.Finish()) {
        lines.Out("Failed to write \"%s\".\r\n", output);
        lines.OutputFailure(output, outputFile.Failure());
        return kExitFailure;
    }
    lines.Out("Successfully wrote \"%s\".\r\n", output);
    return kExitSuccess;
}

// What one conversion reads the file with: the file's types, the built-in types, the
// objects' types by ID and the names, which ask the index for them. Members are released
// in the reverse order: the names first (withdrawing their lookup), then the index and
// the database.
struct CConversion {
    explicit CConversion(const CConversionSetup& setup)
        : ready(setup.BuiltinTypesReady()), builtinTypes(setup.BuiltinTypes()), names(setup.Dictionary(), objectsById)
    {
    }

    // False when the built-in type map could not be had.
    bool ready;
    CTypeDatabase database;
    const CBuiltinTypeMap& builtinTypes;
    CObjectIndex objectsById{database};
    CNameScope names;
};

// The direct conversion: the objects' bits straight to text, with an index pass first
// only when a name dictionary may ask for the types of referenced objects. It prints
// nothing and writes no file unless it succeeds all through, and then gives true with the
// command's exit status in *status. False when it gave up: the reference conversion,
// starting afresh, decides the messages.
bool ConvertDirect(CInputFile& file, const char* output, bool lossless, unsigned jobs, const CConversionSetup& setup,
                   CConversionLines& lines, int* status)
{
    CConversion conversion(setup);
    uint64_t objects = 0;
    if (!conversion.ready || !ReadObjectFileTypes(file, conversion.database, &objects)) {
        return false;
    }
    CDirectTextWriter writer(conversion.database, conversion.builtinTypes);
    const uint8_t* data = file.Data() + objects;
    uint64_t size = file.Size() - objects;
    if (conversion.names.IsInstalled()) {
        TArray<uint64_t> found;
        if (!writer.GatherObjects(data, size, found) || !conversion.objectsById.AddFound(found)) {
            return false;
        }
    }
    if (!AddSupplementaryTypes(conversion.database)) {
        return false;
    }
    uint64_t maxLength = kTextLimitBase + kTextLimitPerInputByte * file.Size();
    CFloatTextModeScope floatMode(lossless);
    // With several threads first; when the split itself failed, once more with one.
    bool startAgain = false;
    {
        CFileWriter outputFile(output, OutputKind::kText);
        if (writer.WriteTextInParts(data, size, maxLength, kTextPieceSize, WriteToFile, &outputFile, jobs,
                                    kBytesPerPart, &startAgain)) {
            *status = FinishOutput(file, outputFile, output, lines);
            return true;
        }
    }
    if (startAgain) {
        CFileWriter outputFile(output, OutputKind::kText);
        if (writer.WriteText(data, size, maxLength, kTextPieceSize, WriteToFile, &outputFile)) {
            *status = FinishOutput(file, outputFile, output, lines);
            return true;
        }
    }
    return false;
}

// The reference conversion: every object loaded as value nodes once to check and index
// them, then again one at a time to print.
int ConvertReference(CInputFile& file, const char* output, bool lossless, const CConversionSetup& setup,
                     CConversionLines& lines)
{
    CConversion conversion(setup);
    CTypeDatabase& database = conversion.database;
    // The text of one object may name the type of any other (a pointer's comment), so
    // every object is read once for the index before the first is printed.
    uint64_t objects = 0;
    if (!conversion.ready || !ReadObjectFileTypes(file, database, &objects) ||
        !IndexObjects(file, objects, database, conversion.builtinTypes, conversion.objectsById)) {
        lines.Out("Failed to load objects.\r\n");
        if (!conversion.ready) {
            lines.Error(kOutOfMemoryMessage);
        }
        return kExitFailure;
    }
    if (!AddSupplementaryTypes(database)) {
        printf("Failed to generate text.\r\n");
        ReportOutOfMemory();
        return kExitFailure;
    }
    // A failed write is reported only once the text is complete: a failure to generate
    // it comes first, as when the text is written out whole at the end.
    CFileWriter outputFile(output, OutputKind::kText);
    bool generated = false;
    {
        CFloatTextModeScope floatMode(lossless);
        generated = WriteObjectsText(file, objects, database, conversion.builtinTypes,
                                     kTextLimitBase + kTextLimitPerInputByte * file.Size(), outputFile);
    }
    if (!generated) {
        lines.Out("Failed to generate text.\r\n");
        return kExitFailure;
    }
    return FinishOutput(file, outputFile, output, lines);
}

}  // namespace

int ConvertToText(const char* input, const char* output, bool lossless, unsigned jobs, const CConversionSetup& setup,
                  CConversionLines& lines)
{
    CInputFile file;
    if (!file.Load(input)) {
        lines.Out("Failed to load \"%s\".\r\n", input);
        return kExitFailure;
    }
    // The direct path may give up after part of its text is out: it writes only where the
    // output goes through a temporary file (a file on disk, or none yet), never straight
    // into standard output, a device or a pipe.
    int result = kExitFailure;
    bool converted = !ReferencePathForced() && !IsStandardStream(output) && platform::IsFileOrAbsent(output) &&
                     ConvertDirect(file, output, lossless, jobs, setup, lines, &result);
    if (!converted) {
        result = ConvertReference(file, output, lossless, setup, lines);
    }
    // A failure met in bytes that were cut short under the tool: the reason goes with it.
    if (result != kExitSuccess && !file.Release()) {
        ReportInputCut(file.Name(), lines);
    }
    return result;
}

int RunGenText(int argc, char** argv, const char* exeFolder)
{
    // Options before the input: "--lossless" prints every float with as many digits as
    // it needs to read back to the same bits; "--jobs N" converts on N threads (1: on
    // this one alone; by default as many as the machine has cores): one file split in
    // parts, or the files of a folder N at once.
    bool lossless = false;
    unsigned jobs = DefaultJobs();
    if (!TakeConversionOptions(&argc, &argv, &lossless, &jobs)) {
        return PrintHelp(Command::kGenText);
    }
    if (argc < 1) {
        return PrintHelp(Command::kGenText);
    }
    const char* input = argv[0];
    if (platform::IsFolder(input)) {
        return RunFolderConversion(FolderConversion::kToText, lossless, jobs, input, argc >= 2 ? argv[1] : nullptr,
                                   exeFolder);
    }
    CStringBufferA output;
    ChooseOutputName(argc, argv, ".bin", ".txt", output);
    PrepareOutput(output.Data());
    CConversionSetup setup(exeFolder, false);
    CConversionLines lines(CConversionLines::Mode::kPrint);
    return ConvertToText(input, output.Data(), lossless, jobs > kMaxJobs ? kMaxJobs : jobs, setup, lines);
}
