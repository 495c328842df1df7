// The genbin command: a text file back to an object file, with the types of VLM.tl.
#include <cstdio>

#include "app/commands.h"

int RunGenBin(int argc, char** argv, const char* exeFolder)
{
    (void)argv;
    (void)exeFolder;
    if (argc < 1) {
        printf("Generate bin from text file\n");
        printf("<Input file> [output file]\n");
        printf("<Input file> - Input .txt file\n");
        printf("[output file] - Output bin file, defaults to inputfile.bin\n");
        return kExitUsage;
    }
    // The conversion itself is not built yet.
    return kExitFailure;
}
