// Command dispatch: the table of commands (their words, usage lines and help texts), the
// command words first, in table order and ignoring case, then the extension of the first
// argument; the switch to the reference path.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/commands.h"
#include "app/conversion.h"
#include "app/file_io.h"
#include "base/text_format.h"
#include "platform/platform.h"
#include "version.h"

namespace {

// A row of the table of commands: the command word, the texts of its usage line and of
// its help, and its handler.
struct CCommand {
    const char* name;           // the command word, matched ignoring case
    const char* description;    // what the usage line says it does
    const char* helpTitle;      // the first line of its help
    const char* input;          // its first argument, as "<Input file>"
    const char* inputMeaning;   // what the help says the first argument is
    const char* outputMeaning;  // what the help says the output file is
    const char* usageDefault;   // the default output, as the usage line names it
    const char* helpDefault;    // the default output, as the help names it
    int (*run)(int argc, char** argv, const char* exeFolder);
};

// The commands in the order the usage lists them and dispatch tries their words. Each
// row holds what the usage line and the command's own help say about it.
const CCommand kCommands[] = {
    {"buildtlib", "Generate typelib", "buildtlib - generate typelib", "<Game folder>", "Velmora installation folder",
     "Output typelib file", "VLM.tl", "\"VLM.tl\"", RunBuildTypelib},
    {"gentext", "Generate text from bin file", "Generate text from bin file", "<Input file>", "Input .bin file",
     "Output text file", "input file.txt", "inputfile.txt", RunGenText},
    {"genbin", "Generate bin from text file", "Generate bin from text file", "<Input file>", "Input .txt file",
     "Output bin file", "input file.bin", "inputfile.bin", RunGenBin},
    {"dumptypes", "Dump typelib info to text file", "Dump typelib info to text file", "<Input file>",
     "Input typelib or .bin file", "Output text file", "input file.txt", "inputfile.txt", RunDumpTypes},
};
static_assert(sizeof(kCommands) / sizeof(kCommands[0]) == static_cast<size_t>(Command::kDumpTypes) + 1,
              "one row a command, in the order of Command");

}  // namespace

void PrintUsage()
{
    printf("Velmora bin tool\n");
    printf("Supported commands:\n");
    for (const CCommand& command : kCommands) {
        printf("%s - %s - %s [output file] - output file defaults to %s\n", command.name, command.description,
               command.input, command.usageDefault);
    }
}

int PrintHelp(Command which)
{
    const CCommand& command = kCommands[static_cast<int>(which)];
    printf("%s\n", command.helpTitle);
    printf("%s [output file]\n", command.input);
    printf("%s - %s\n", command.input, command.inputMeaning);
    printf("[output file] - %s, defaults to %s\n", command.outputMeaning, command.helpDefault);
    return kExitUsage;
}

namespace {

// What the extension form makes of a file by its extension ("bin" or "txt", in any case).
enum class InputKind { kObjectFile, kText, kOther };

InputKind KindOf(const char* file)
{
    TStringBufferA<64> extension;
    SplitPath(file, nullptr, &extension);
    if (AsciiCompareNoCase(extension.Data(), "bin") == 0) {
        return InputKind::kObjectFile;
    }
    if (AsciiCompareNoCase(extension.Data(), "txt") == 0) {
        return InputKind::kText;
    }
    return InputKind::kOther;
}

// Files dropped on the executable together arrive as its arguments. Two files are an
// input and its output unless the second has the first one's extension (a level.bin is
// never the text of another); three or more are inputs all.
bool AreDroppedFiles(int count, char** files)
{
    if (count < 2) {
        return false;
    }
    if (count >= 3) {
        return true;
    }
    TStringBufferA<64> first;
    TStringBufferA<64> second;
    SplitPath(files[0], nullptr, &first);
    SplitPath(files[1], nullptr, &second);
    return AsciiCompareNoCase(first.Data(), second.Data()) == 0;
}

// Converts each file in turn to its default output, by its own extension; one result
// line each. A file of neither extension gets the usage text. The status is a failure
// when any conversion failed; the others are done all the same.
int ConvertDroppedFiles(bool lossless, int count, char** files, const char* exeFolder)
{
    int status = kExitSuccess;
    for (int i = 0; i < count; ++i) {
        char* arguments[2] = {const_cast<char*>(kLosslessOption), files[i]};
        int result = kExitFailure;
        switch (KindOf(files[i])) {
        case InputKind::kObjectFile:
            result = lossless ? RunGenText(2, arguments, exeFolder) : RunGenText(1, files + i, exeFolder);
            break;
        case InputKind::kText:
            result = RunGenBin(1, files + i, exeFolder);
            break;
        case InputKind::kOther:
            PrintUsage();
            break;
        }
        if (result != kExitSuccess) {
            status = kExitFailure;
        }
    }
    return status;
}

}  // namespace

void ReportOutOfMemory()
{
    platform::WriteError(kOutOfMemoryMessage);
}

void ReportOutputFailure(const char* name, OutputFailure failure)
{
    CConversionLines lines(CConversionLines::Mode::kPrint);
    lines.OutputFailure(name, failure);
}

int Dispatch(int argc, char** argv, const char* exeFolder)
{
    if (argc < 2) {
        PrintUsage();
        return kExitUsage;
    }
    const char* first = argv[1];
    if (std::strcmp(first, "--version") == 0) {
        // The version, and the commit the tool was built from when it was built from a
        // checkout.
        if (VLM_COMMIT[0] != 0) {
            printf("VLMBinTool %s (commit %s)\n", VLM_VERSION, VLM_COMMIT);
        } else {
            printf("VLMBinTool %s\n", VLM_VERSION);
        }
        return kExitSuccess;
    }
    for (const CCommand& command : kCommands) {
        if (AsciiCompareNoCase(first, command.name) == 0) {
            return command.run(argc - 2, argv + 2, exeFolder);
        }
    }
    // In the extension form gentext's option may stand before the input file.
    int optionWords = 0;
    if (AsciiCompareNoCase(first, kLosslessOption) == 0 && argc >= 3) {
        optionWords = 1;
        first = argv[2];
    }
    char** files = argv + 1 + optionWords;
    int fileCount = argc - 1 - optionWords;
    if (AreDroppedFiles(fileCount, files)) {
        return ConvertDroppedFiles(optionWords == 1, fileCount, files, exeFolder);
    }
    switch (KindOf(first)) {
    case InputKind::kObjectFile:
        return RunGenText(argc - 1, argv + 1, exeFolder);
    case InputKind::kText:
        if (optionWords == 0) {
            return RunGenBin(argc - 1, argv + 1, exeFolder);
        }
        break;
    case InputKind::kOther:
        break;
    }
    PrintUsage();
    return kExitUsage;
}

bool ReferencePathForced()
{
    const char* value = std::getenv(kReferencePathVariable);
    return value != nullptr && value[0] != 0 && std::strcmp(value, "0") != 0;
}
