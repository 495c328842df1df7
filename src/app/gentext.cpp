// The gentext command: one object file to its text form.
#include <cstdio>

#include "app/commands.h"

int RunGenText(int argc, char** argv, const char* exeFolder)
{
    (void)argv;
    (void)exeFolder;
    if (argc < 1) {
        printf("Generate text from bin file\n");
        printf("<Input file> [output file]\n");
        printf("<Input file> - Input .bin file\n");
        printf("[output file] - Output text file, defaults to inputfile.txt\n");
        return kExitUsage;
    }
    // The conversion itself is not built yet.
    return kExitFailure;
}
