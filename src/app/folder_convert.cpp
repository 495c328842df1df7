// gentext and genbin over a whole folder: every matching file below it converted as a
// run on that file alone would convert it, several files at once on threads of their
// own, with the setup loaded once; one file's lines each in scan order, then a line that
// sums the run up.
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "app/commands.h"
#include "app/conversion.h"
#include "app/file_io.h"
#include "app/folder_scan.h"
#include "base/array.h"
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

// The most files converted at once: each conversion may have one temporary file, and an
// interruption removes them all.
constexpr unsigned kMaxFolderJobs = platform::kMaxTemporaryFiles / 2;

// One file's conversion: what it printed, kept until the files before it are printed.
struct CFileResult {
    CConversionLines lines{CConversionLines::Mode::kKeep};
    bool converted = false;
    uint64_t bytesIn = 0;
    uint64_t bytesOut = 0;
    // Set (under the run's lock) once the fields above are final.
    bool done = false;
};

// The files of a run and how each is converted.
class CFolderRun {
public:
    CFolderRun(FolderConversion conversion, bool lossless, const char* folder, const char* outputFolder,
               const CConversionSetup& setup)
        : toText_(conversion == FolderConversion::kToText),
          lossless_(lossless),
          outputFolder_(outputFolder),
          setup_(setup)
    {
        ScanFiles(files_, folder, toText_ ? ".BIN" : ".TXT");
        MakeScanBase(folder, inputBase_);
        if (outputFolder != nullptr) {
            MakeScanBase(outputFolder, outputBase_);
            CreateFoldersOf(outputBase_.Data(), 0);
        }
    }

    uint64_t Count() const { return files_.Count(); }
    // Whether the scan could not hold every file it found: those are not converted.
    bool Incomplete() const { return files_.outOfMemory; }

    // Converts the file at index i (on the calling thread alone) into result.
    void Convert(uint64_t i, CFileResult& result) const
    {
        const char* input = files_.PathAt(i);
        // The output keeps the input's place in the tree, under the output folder when
        // one is given, and takes the name a run on the file alone would give it.
        CStringBufferA output;
        if (outputFolder_ != nullptr) {
            CStringBufferA relativeOutput;
            DeriveOutputName(input + inputBase_.Length(), toText_ ? ".bin" : ".txt", toText_ ? ".txt" : ".bin",
                             relativeOutput);
            output.Assign(outputBase_.Data());
            output.Append(relativeOutput.Data());
            CreateFoldersOf(output.Data(), outputBase_.Length());
        } else {
            DeriveOutputName(input, toText_ ? ".bin" : ".txt", toText_ ? ".txt" : ".bin", output);
        }
        int status = toText_ ? ConvertToText(input, output.Data(), lossless_, 1, setup_, result.lines)
                             : ConvertToObjectFile(input, output.Data(), 1, setup_, result.lines);
        result.bytesIn = SizeOf(input);
        result.converted = status == kExitSuccess;
        if (result.converted) {
            result.bytesOut = SizeOf(output.Data());
        } else {
            // The single-file lines of a failure do not name the input.
            TStringBufferA<320> line;
            line.Format("\"%s\" was not converted.\n", input);
            result.lines.Error(line.Data());
        }
    }

private:
    const bool toText_;
    const bool lossless_;
    const char* outputFolder_;
    const CConversionSetup& setup_;
    BinFileList files_;
    TStringBufferA<260> inputBase_;
    TStringBufferA<260> outputBase_;
};

// The threads that convert the files of a run, each taking the next file not yet taken,
// while the caller prints the results in scan order.
class CFolderWorkers {
public:
    CFolderWorkers(const CFolderRun& run, CFileResult* results) : run_(run), results_(results) {}
    CFolderWorkers(const CFolderWorkers&) = delete;
    CFolderWorkers& operator=(const CFolderWorkers&) = delete;
    ~CFolderWorkers()
    {
        // Every file is taken by some thread; each thread ends when none is left.
        for (std::thread* thread : threads_) {
            thread->join();
            delete thread;
        }
    }

    // Starts up to count threads; the number started (0 when the system gives none).
    unsigned Start(unsigned count)
    {
        // Room for every thread first: a thread started must be kept, to be joined.
        if (!threads_.Reserve(count)) {
            return 0;
        }
        for (unsigned k = 0; k < count; ++k) {
            std::thread* thread = nullptr;
            try {
                thread = new (std::nothrow) std::thread([this] { Work(); });
            } catch (const std::system_error&) {
                break;
            }
            if (thread == nullptr) {
                break;
            }
            threads_.Append(thread);
        }
        return static_cast<unsigned>(threads_.Count());
    }

    // Waits until the file at index i is converted.
    void WaitFor(uint64_t i)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return results_[i].done; });
    }

private:
    void Work()
    {
        for (;;) {
            uint64_t i = next_.fetch_add(1);
            if (i >= run_.Count()) {
                return;
            }
            run_.Convert(i, results_[i]);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                results_[i].done = true;
            }
            done_.notify_all();
        }
    }

    const CFolderRun& run_;
    CFileResult* results_;
    std::atomic<uint64_t> next_{0};
    std::mutex mutex_;
    std::condition_variable done_;
    TArray<std::thread*> threads_;
};

}  // namespace

int RunFolderConversion(FolderConversion conversion, bool lossless, unsigned jobs, const char* folder,
                        const char* outputFolder, const char* exeFolder)
{
    const auto started = std::chrono::steady_clock::now();
    // What every file is converted with, loaded once for all of them.
    CConversionSetup setup(exeFolder, conversion == FolderConversion::kToObjectFile);
    CFolderRun run(conversion, lossless, folder, outputFolder, setup);
    const uint64_t count = run.Count();
    std::unique_ptr<CFileResult[]> results(new CFileResult[count == 0 ? 1 : count]);

    // With one job, or a setup that threads cannot share, each file is converted here
    // just before its lines are printed; otherwise by the workers.
    unsigned workers = jobs < kMaxFolderJobs ? jobs : kMaxFolderJobs;
    workers = count < workers ? static_cast<unsigned>(count) : workers;
    CFolderWorkers threads(run, results.get());
    const bool parallel = workers > 1 && setup.Shareable() && threads.Start(workers) > 0;

    uint64_t converted = 0;
    uint64_t failed = 0;
    uint64_t bytesIn = 0;
    uint64_t bytesOut = 0;
    CProgressLine progress(count);
    for (uint64_t i = 0; i < count; ++i) {
        CFileResult& result = results[i];
        if (parallel) {
            threads.WaitFor(i);
        } else {
            run.Convert(i, result);
        }
        progress.Clear();
        result.lines.PrintKept();
        bytesIn += result.bytesIn;
        if (result.converted) {
            ++converted;
            bytesOut += result.bytesOut;
        } else {
            ++failed;
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
        progress.Show(i + 1, bytesIn, elapsed.count());
    }
    progress.Clear();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    printf("Converted %" PRIu64 " files, %" PRIu64 " failed, %" PRIu64 " bytes in, %" PRIu64 " bytes out, %.2f s.\r\n",
           converted, failed, bytesIn, bytesOut, elapsed.count());
    if (run.Incomplete()) {
        fflush(stdout);
        ReportOutOfMemory();
        return kExitFailure;
    }
    return failed == 0 ? kExitSuccess : kExitFailure;
}
