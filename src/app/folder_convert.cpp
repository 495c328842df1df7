// gentext and genbin over a whole folder: every matching file below it converted as a
// run on that file alone would convert it, one result line each in scan order, then a
// line that sums the run up.
#include <chrono>
#include <cinttypes>
#include <cstdio>

#include "app/commands.h"
#include "app/file_io.h"
#include "app/folder_scan.h"
#include "base/string_buffer.h"
#include "platform/platform.h"

namespace {

// The size of the file named, 0 when it cannot be opened.
uint64_t SizeOf(const char* name)
{
    uint64_t size = 0;
    platform::FileHandle file = platform::OpenForReading(name, &size);
    if (file == platform::kInvalidFile) {
        return 0;
    }
    platform::CloseFile(file);
    return size;
}

// Creates every folder on the path up to its last separator, from the byte at start on.
// A folder that cannot be made shows as the output's own write failure.
void CreateFoldersOf(const char* path, uint64_t start)
{
    CStringBufferA folder;
    folder.Assign(path);
    const uint64_t length = folder.Length();
    for (uint64_t i = start; i < length; ++i) {
        char c = path[i];
        if ((c == '/' || c == '\\') && i > 0 && path[i - 1] != '/' && path[i - 1] != '\\') {
            folder.SetLength(i);
            platform::CreateFolder(folder.Data());
            folder.Assign(path);
        }
    }
}

// Replaces the progress line on standard error (only ever shown on a terminal).
class CProgressLine {
public:
    explicit CProgressLine(uint64_t total) : total_(total), shown_(platform::IsErrorTerminal()) {}

    void Clear()
    {
        if (shown_ && width_ > 0) {
            TStringBufferA<128> line;
            line.AppendChar('\r');
            for (uint64_t i = 0; i < width_; ++i) {
                line.AppendChar(' ');
            }
            line.AppendChar('\r');
            platform::WriteError(line.Data());
            width_ = 0;
        }
    }

    void Show(uint64_t done, uint64_t bytes, double seconds)
    {
        if (!shown_) {
            return;
        }
        fflush(stdout);
        TStringBufferA<128> line;
        line.Format("\r%" PRIu64 "/%" PRIu64 " files, %.1f MB/s", done, total_,
                    seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0.0);
        width_ = line.Length() - 1;
        platform::WriteError(line.Data());
    }

private:
    uint64_t total_;
    bool shown_;
    uint64_t width_ = 0;
};

}  // namespace

int RunFolderConversion(FolderConversion conversion, bool lossless, const char* folder, const char* outputFolder,
                        const char* exeFolder)
{
    const bool toText = conversion == FolderConversion::kToText;
    const auto started = std::chrono::steady_clock::now();
    BinFileList files;
    ScanFiles(files, folder, toText ? ".BIN" : ".TXT");
    TStringBufferA<260> inputBase;
    MakeScanBase(folder, inputBase);
    TStringBufferA<260> outputBase;
    if (outputFolder != nullptr) {
        MakeScanBase(outputFolder, outputBase);
        CreateFoldersOf(outputBase.Data(), 0);
    }

    uint64_t converted = 0;
    uint64_t failed = 0;
    uint64_t bytesIn = 0;
    uint64_t bytesOut = 0;
    CProgressLine progress(files.Count());
    CStringBufferA relativeOutput;
    CStringBufferA output;
    for (uint64_t i = 0; i < files.Count(); ++i) {
        const char* input = files.PathAt(i);
        // The output keeps the input's place in the tree, under the output folder when
        // one is given, and takes the name a run on the file alone would give it.
        if (outputFolder != nullptr) {
            DeriveOutputName(input + inputBase.Length(), toText ? ".bin" : ".txt", toText ? ".txt" : ".bin",
                             relativeOutput);
            output.Assign(outputBase.Data());
            output.Append(relativeOutput.Data());
            CreateFoldersOf(output.Data(), outputBase.Length());
        } else {
            DeriveOutputName(input, toText ? ".bin" : ".txt", toText ? ".txt" : ".bin", output);
        }
        progress.Clear();
        char* arguments[3] = {const_cast<char*>(kLosslessOption), const_cast<char*>(input), output.Data()};
        int status = toText ? RunGenText(lossless ? 3 : 2, lossless ? arguments : arguments + 1, exeFolder)
                            : RunGenBin(2, arguments + 1, exeFolder);
        bytesIn += SizeOf(input);
        if (status == kExitSuccess) {
            ++converted;
            bytesOut += SizeOf(output.Data());
        } else {
            ++failed;
            fflush(stdout);
            TStringBufferA<320> line;
            line.Format("\"%s\" was not converted.\n", input);
            platform::WriteError(line.Data());
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
        progress.Show(i + 1, bytesIn, elapsed.count());
    }
    progress.Clear();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    printf("Converted %" PRIu64 " files, %" PRIu64 " failed, %" PRIu64 " bytes in, %" PRIu64 " bytes out, %.2f s.\r\n",
           converted, failed, bytesIn, bytesOut, elapsed.count());
    return failed == 0 ? kExitSuccess : kExitFailure;
}
