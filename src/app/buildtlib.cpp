// The buildtlib command: merge the type tables of every object file below a folder.
#include <cstdio>

#include "app/commands.h"

int RunBuildTypelib(int argc, char** argv)
{
    (void)argv;
    if (argc < 1) {
        printf("buildtlib - generate typelib\n");
        printf("<Game folder> [output file]\n");
        printf("<Game folder> - Velmora installation folder\n");
        printf("[output file] - Output typelib file, defaults to \"VLM.tl\"\n");
        return kExitUsage;
    }
    // The scan itself is not built yet.
    return kExitFailure;
}
