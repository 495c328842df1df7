// The process entry point: find the executable's folder, dispatch one command, return
// its exit status.
#include <cstdio>

#include "app/commands.h"
#include "app/file_io.h"
#include "platform/platform.h"

int main(int argc, char** argv)
{
    platform::InitConsole();
    platform::InitHeap();
    char modulePath[1024];
    if (!platform::GetExecutablePath(modulePath, sizeof(modulePath))) {
        // Without its own path the tool still runs; side files are then looked for in
        // the root folder, where they are normally absent.
        modulePath[0] = 0;
    }
    TStringBufferA<261> folder;
    SplitPath(modulePath, &folder, nullptr);
    TStringBufferA<261> exeFolder;
    NormalizePath(folder.Data(), exeFolder);
    int status = Dispatch(argc, argv, exeFolder.Data());
    fflush(stdout);
    return status;
}
