// Command dispatch: command words first, in table order and ignoring case, then the
// extension of the first argument; the switch to the reference path.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/commands.h"
#include "app/file_io.h"
#include "base/text_format.h"
#include "platform/platform.h"
#include "version.h"

void PrintUsage()
{
    printf("Velmora bin tool\n");
    printf("Supported commands:\n");
    printf("buildtlib - Generate typelib - <Game folder> [output file] - output file defaults to VLM.tl\n");
    printf(
        "gentext - Generate text from bin file - <Input file> [output file] - output file defaults to input "
        "file.txt\n");
    printf(
        "genbin - Generate bin from text file - <Input file> [output file] - output file defaults to input file.bin\n");
    printf(
        "dumptypes - Dump typelib info to text file - <Input file> [output file] - output file defaults to input "
        "file.txt\n");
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

void ReportOutputFailure(const char* name, OutputFailure failure)
{
    TStringBufferA<320> line;
    line.Format("\"%s\" was not written: %s.\n", name, DescribeOutputFailure(failure));
    platform::WriteError(line.Data());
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
    if (AsciiCompareNoCase(first, "buildtlib") == 0) {
        return RunBuildTypelib(argc - 2, argv + 2);
    }
    if (AsciiCompareNoCase(first, "gentext") == 0) {
        return RunGenText(argc - 2, argv + 2, exeFolder);
    }
    if (AsciiCompareNoCase(first, "genbin") == 0) {
        return RunGenBin(argc - 2, argv + 2, exeFolder);
    }
    if (AsciiCompareNoCase(first, "dumptypes") == 0) {
        return RunDumpTypes(argc - 2, argv + 2, exeFolder);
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
