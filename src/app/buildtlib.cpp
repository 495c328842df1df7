// The buildtlib command: merge the type tables of every object file below a folder into
// one type library file, with a progress line on standard error when it is a terminal.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "data/object_file.h"
#include "app/commands.h"
#include "app/file_io.h"
#include "app/folder_scan.h"
#include "format/type_database.h"
#include "data/type_library.h"
#include "data/type_table.h"
#include "platform/platform.h"

namespace {

// Only a file's header and type table are used, so a file is read from its start in
// parts of growing size until its table is whole: most tables fit the first part, and
// the object data after them, most of a game folder's bytes, is never read.
constexpr uint64_t kFirstPartSize = 16u << 10;
constexpr uint64_t kPartGrowth = 4;

// A buffer left large by one big table is given back after use; below this capacity one
// buffer serves every file.
constexpr uint64_t kKeptBufferCapacity = 1u << 20;

// Merges the type table of the object file at path into the database, as reading the
// whole file would: a table cut short by the part read adds its complete entries (those
// a whole read adds too) and is read again from a larger part, which skips the types
// already known; only a table that fails within the whole file is broken. Skipped when
// the file could not be read or is no object file (lacks the header); out of memory when
// the part or a type could not be held, which no later file makes good.
enum class MergeResult { kMerged, kSkipped, kOutOfMemory };

MergeResult MergeTypeTable(const char* path, CTypeDatabase& database, CByteBuffer& file)
{
    uint64_t part = kFirstPartSize;
    for (;;) {
        // The room for the part first, so that a read that fails is the file's doing.
        if (!file.Grow(part)) {
            return MergeResult::kOutOfMemory;
        }
        uint64_t fileSize = 0;
        if (!LoadFilePrefix(path, part, file, &fileSize) || !HasObjectFileHeader(file.Data(), file.Used())) {
            return MergeResult::kSkipped;
        }
        ETableFailure failure = ETableFailure::kNone;
        uint64_t tableSize = ReadTypeTable(database, file.Data() + kObjectFileHeaderSize,
                                           file.Used() - kObjectFileHeaderSize, &failure);
        if (failure == ETableFailure::kNoMemory) {
            return MergeResult::kOutOfMemory;
        }
        if (tableSize != 0 || file.Used() == fileSize) {
            return MergeResult::kMerged;
        }
        part = part > fileSize / kPartGrowth ? fileSize : part * kPartGrowth;
    }
}

// A one-line count of the work done, redrawn in place a few times a second on a
// terminal and erased before the result line. Silent when standard error is no terminal
// and for runs that end before the first redraw is due.
class CProgressLine {
public:
    CProgressLine() : enabled_(platform::IsErrorTerminal()), last_(std::chrono::steady_clock::now()) {}

    void Show(uint64_t folders, uint64_t files, uint64_t types)
    {
        if (!enabled_) {
            return;
        }
        auto now = std::chrono::steady_clock::now();
        if (now - last_ < kInterval) {
            return;
        }
        last_ = now;
        char line[160];
        int length = snprintf(line, sizeof(line), "\r%llu folders, %llu files read, %llu types",
                              static_cast<unsigned long long>(folders), static_cast<unsigned long long>(files),
                              static_cast<unsigned long long>(types));
        if (length <= 0) {
            return;
        }
        uint64_t width =
            static_cast<uint64_t>(length) < sizeof(line) ? static_cast<uint64_t>(length) - 1 : sizeof(line) - 2;
        if (width > width_) {
            width_ = width;
        }
        platform::WriteError(line);
    }

    void Erase()
    {
        if (width_ == 0) {
            return;
        }
        char blank[160];
        blank[0] = '\r';
        std::memset(blank + 1, ' ', width_);
        blank[width_ + 1] = '\r';
        blank[width_ + 2] = 0;
        platform::WriteError(blank);
        width_ = 0;
    }

private:
    static constexpr std::chrono::milliseconds kInterval{250};

    bool enabled_;
    uint64_t width_ = 0;  // the widest line shown, without its carriage return
    std::chrono::steady_clock::time_point last_;
};

struct CBuildProgress {
    CProgressLine line;
    uint64_t folders = 0;
};

void ShowScanProgress(void* context, uint64_t foldersListed)
{
    CBuildProgress& progress = *static_cast<CBuildProgress*>(context);
    progress.folders = foldersListed;
    progress.line.Show(foldersListed, 0, 0);
}

void WarnNoObjectFiles(const char* gameFolder)
{
    platform::WriteError("Warning: no object files found in \"");
    platform::WriteError(gameFolder);
    platform::WriteError("\".\n");
}

}  // namespace

int RunBuildTypelib(int argc, char** argv, const char* /*exeFolder*/)
{
    if (argc < 1) {
        return PrintHelp(Command::kBuildTypelib);
    }
    const char* gameFolder = argv[0];
    const char* outputName = argc >= 2 ? argv[1] : kTypeLibraryFileName;
    PrepareOutput(outputName);

    CBuildProgress progress;
    BinFileList files;
    if (!ScanBinFiles(files, gameFolder, ShowScanProgress, &progress)) {
        // A mistyped folder must not replace a good library with an empty one.
        progress.line.Erase();
        printf("Failed to open game folder \"%s\".\n", gameFolder);
        return kExitFailure;
    }

    // The first definition of a type wins, so the scan's order decides the library. A
    // file that cannot be read, lacks the header or holds a broken table adds what it
    // can and the scan goes on.
    CTypeDatabase database;
    CByteBuffer file;
    uint64_t filesRead = 0;
    uint64_t objectFiles = 0;
    bool outOfMemory = files.outOfMemory;
    while (const char* path = files.Next()) {
        MergeResult merged = outOfMemory ? MergeResult::kOutOfMemory : MergeTypeTable(path, database, file);
        if (merged == MergeResult::kOutOfMemory) {
            outOfMemory = true;
            break;
        }
        if (merged == MergeResult::kMerged) {
            ++objectFiles;
        }
        if (file.Capacity() > kKeptBufferCapacity) {
            file.Release();
        }
        ++filesRead;
        progress.line.Show(progress.folders, filesRead, database.Count());
    }
    progress.line.Erase();
    // A library without the types that memory could not hold would pass for the whole.
    if (outOfMemory || !AddSupplementaryTypes(database)) {
        printf("Failed to generate typelib data.\n");
        ReportOutOfMemory();
        return kExitFailure;
    }
    if (objectFiles == 0) {
        // Still written (it holds the supplementary types), but most likely not the
        // folder meant.
        WarnNoObjectFiles(gameFolder);
    }

    if (!WriteTypeLibrary(database, file)) {
        printf("Failed to generate typelib data.\n");
        return kExitFailure;
    }
    OutputFailure failure = OutputFailure::kNone;
    if (!SaveFile(outputName, file, OutputKind::kTypeLibrary, &failure)) {
        printf("Failed to write \"%s\".\n", outputName);
        ReportOutputFailure(outputName, failure);
        return kExitFailure;
    }
    printf("Successfully generated \"%s\".\n", outputName);
    return kExitSuccess;
}
