// Command dispatch: command words first, in table order and ignoring case, then the
// extension of the first argument; the switch to the reference path.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/commands.h"
#include "app/file_io.h"
#include "base/text_format.h"

void PrintUsage()
{
    printf("Velmora bin tool\n");
    printf("Supported commands:\n");
    printf("buildtlib - Generate typelib - <Game folder> [output file] - output file defaults to VLM.tl\n");
    printf("gentext - Generate text from bin file - <Input file> [output file] - output file defaults to input file.txt\n");
    printf("genbin - Generate bin from text file - <Input file> [output file] - output file defaults to input file.bin\n");
    printf("dumptypes - Dump typelib info to text file - <Input file> [output file] - output file defaults to input file.txt\n");
}

int Dispatch(int argc, char** argv, const char* exeFolder)
{
    if (argc < 2) {
        PrintUsage();
        return kExitUsage;
    }
    const char* first = argv[1];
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
    TStringBufferA<64> extension;
    SplitPath(first, nullptr, &extension);
    if (AsciiCompareNoCase(extension.Data(), "bin") == 0) {
        return RunGenText(argc - 1, argv + 1, exeFolder);
    }
    if (optionWords == 0 && AsciiCompareNoCase(extension.Data(), "txt") == 0) {
        return RunGenBin(argc - 1, argv + 1, exeFolder);
    }
    PrintUsage();
    return kExitUsage;
}

bool ReferencePathForced()
{
    const char* value = std::getenv(kReferencePathVariable);
    return value != nullptr && value[0] != 0 && std::strcmp(value, "0") != 0;
}
