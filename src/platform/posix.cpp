// The platform layer on POSIX systems (Linux): files through open/read/write, folders
// through opendir/readdir, the executable's path from /proc/self/exe, and the output
// write that replaces a file only when it is the tool's to replace.
#include "platform/platform.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace platform {

char PathSeparator()
{
    return '/';
}

bool GetExecutablePath(char* buffer, size_t size)
{
    if (size == 0) {
        return false;
    }
    char resolved[PATH_MAX];
    if (realpath("/proc/self/exe", resolved) == nullptr) {
        buffer[0] = 0;
        return false;
    }
    size_t length = strlen(resolved);
    if (length >= size) {
        buffer[0] = 0;
        return false;
    }
    memcpy(buffer, resolved, length + 1);
    return true;
}

FileHandle OpenForReading(const char* name)
{
    uint64_t size = 0;
    return OpenForReading(name, &size);
}

FileHandle OpenForReading(const char* name, uint64_t* size)
{
    // Non-blocking, so that opening a FIFO without a writer returns at once; only
    // regular files are read (a FIFO or device would block a read or has no size), and
    // on a regular file the flag changes nothing, so it stays.
    int fd = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return kInvalidFile;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return kInvalidFile;
    }
    *size = static_cast<uint64_t>(info.st_size);
    return fd;
}

FileHandle OpenForReadingWide(const char* utf8Name)
{
    // Names are bytes here; UTF-8 needs no conversion.
    return OpenForReading(utf8Name);
}

bool GetFileSize(FileHandle file, uint64_t* size)
{
    struct stat info;
    if (fstat(static_cast<int>(file), &info) != 0) {
        return false;
    }
    *size = static_cast<uint64_t>(info.st_size);
    return true;
}

bool ReadWhole(FileHandle file, void* data, uint64_t size, uint64_t* done)
{
    // read() may deliver less than asked for large requests; keep going until the
    // whole request is in or the file ends.
    uint64_t total = 0;
    char* target = static_cast<char*>(data);
    while (total < size) {
        ssize_t got = read(static_cast<int>(file), target + total, size - total);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            *done = total;
            return false;
        }
        if (got == 0) {
            break;
        }
        total += static_cast<uint64_t>(got);
    }
    *done = total;
    return true;
}

void CloseFile(FileHandle file)
{
    if (file != kInvalidFile) {
        close(static_cast<int>(file));
    }
}

// ---- Mapped files cut short ----------------------------------------------------------

// A mapped file that another program cuts short makes every read of the lost pages raise
// SIGBUS. The views in use are kept here (start and end addresses, 0 when the slot is
// free); the handler maps a page of zeros over the lost page that was read, marks the
// view, and the read is done again and gets zeros. A fault outside every view gets the
// signal's previous action. More views than slots are not mapped (the caller reads).
struct CMappedView {
    std::atomic<uintptr_t> start{0};
    std::atomic<uintptr_t> end{0};
    std::atomic<bool> cut{false};
};
constexpr int kMaxMappedViews = 16;
static CMappedView g_mappedViews[kMaxMappedViews];
static uintptr_t g_pageSize = 0;
static struct sigaction g_previousBusAction;

static void ReplaceLostPage(int signal, siginfo_t* info, void*)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
    for (auto& view : g_mappedViews) {
        uintptr_t start = view.start.load();
        if (start == 0 || address < start || address >= view.end.load()) {
            continue;
        }
        void* page = reinterpret_cast<void*>(address & ~(g_pageSize - 1));
        if (mmap(page, g_pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            view.cut.store(true);
            return;
        }
        break;
    }
    // Not a lost page of a view: returning with the previous action in place repeats
    // the fault under it.
    sigaction(signal, &g_previousBusAction, nullptr);
}

static bool InstallLostPageHandler()
{
    static std::once_flag once;
    static bool installed = false;
    std::call_once(once, [] {
        long page = sysconf(_SC_PAGESIZE);
        if (page <= 0) {
            return;
        }
        g_pageSize = static_cast<uintptr_t>(page);
        struct sigaction action;
        memset(&action, 0, sizeof(action));
        action.sa_sigaction = ReplaceLostPage;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        installed = sigaction(SIGBUS, &action, &g_previousBusAction) == 0;
    });
    return installed;
}

// Takes a free slot for a view (its end first; the start makes it live); null when all
// are taken.
static CMappedView* TakeViewSlot()
{
    for (auto& view : g_mappedViews) {
        uintptr_t free = 0;
        if (view.end.compare_exchange_strong(free, 1)) {
            return &view;
        }
    }
    return nullptr;
}

static void MakeViewLive(CMappedView* slot, const void* view, uint64_t size)
{
    slot->cut.store(false);
    slot->end.store(reinterpret_cast<uintptr_t>(view) + static_cast<uintptr_t>(size));
    slot->start.store(reinterpret_cast<uintptr_t>(view));
}

// Frees the view's slot; whether the view was cut short.
static bool FreeViewSlot(const void* view)
{
    for (auto& slot : g_mappedViews) {
        if (slot.start.load() == reinterpret_cast<uintptr_t>(view)) {
            slot.start.store(0);
            bool cut = slot.cut.load();
            slot.end.store(0);
            return cut;
        }
    }
    return false;
}

const void* MapFile(FileHandle file, uint64_t size)
{
    if (size == 0 || size > SIZE_MAX || !InstallLostPageHandler()) {
        return nullptr;
    }
    CMappedView* slot = TakeViewSlot();
    if (slot == nullptr) {
        return nullptr;
    }
    void* view = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, static_cast<int>(file), 0);
    if (view == MAP_FAILED) {
        slot->end.store(0);
        return nullptr;
    }
    MakeViewLive(slot, view, size);
    return view;
}

bool UnmapFile(const void* view, uint64_t size)
{
    if (view == nullptr) {
        return true;
    }
    bool cut = FreeViewSlot(view);
    munmap(const_cast<void*>(view), static_cast<size_t>(size));
    return !cut;
}

static uint64_t PageSize()
{
    long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<uint64_t>(size) : 4096;
}

// The bytes of the reservation behind a text view: the file and its terminator, in
// whole pages.
static uint64_t TextViewSize(uint64_t size)
{
    uint64_t page = PageSize();
    return (size / page + 1) * page;
}

const void* MapTextFile(FileHandle file, uint64_t size)
{
    if (size == 0 || size >= SIZE_MAX - PageSize()) {
        return nullptr;
    }
    // Zero pages first, then the file over their start: the rest of the file's last page
    // reads as zeros, and so does the page after it when the file fills its last page.
    size_t whole = static_cast<size_t>(TextViewSize(size));
    void* base = mmap(nullptr, whole, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) {
        return nullptr;
    }
    // The file's part is guarded as MapFile's views are; no slot, no view (it is read).
    CMappedView* slot = InstallLostPageHandler() ? TakeViewSlot() : nullptr;
    if (slot == nullptr) {
        munmap(base, whole);
        return nullptr;
    }
    void* view = mmap(base, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE | MAP_FIXED, static_cast<int>(file), 0);
    if (view == MAP_FAILED) {
        slot->end.store(0);
        munmap(base, whole);
        return nullptr;
    }
    MakeViewLive(slot, view, size);
    return view;
}

bool UnmapTextFile(const void* view, uint64_t size)
{
    return UnmapFile(view, TextViewSize(size));
}

void DropMappedPages(const void* view, uint64_t offset, uint64_t size)
{
    uint64_t page = PageSize();
    uint64_t start = reinterpret_cast<uintptr_t>(view) + offset;
    uint64_t first = (start + page - 1) / page * page;
    uint64_t last = (start + size) / page * page;
    if (view != nullptr && first < last) {
        madvise(reinterpret_cast<void*>(static_cast<uintptr_t>(first)), static_cast<size_t>(last - first),
                MADV_DONTNEED);
    }
}

bool IsFileOrAbsent(const char* name)
{
    struct stat info;
    if (stat(name, &info) == 0) {
        return S_ISREG(info.st_mode);
    }
    return errno == ENOENT;
}

static bool WriteAll(int fd, const void* data, uint64_t size)
{
    const char* source = static_cast<const char*>(data);
    uint64_t total = 0;
    while (total < size) {
        ssize_t put = write(fd, source + total, size - total);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        total += static_cast<uint64_t>(put);
    }
    return true;
}

// ---- Temporary files and interruption -------------------------------------------------

// The named temporary files in use, for the handler of an interrupting signal: it
// removes them (unlink is safe in a signal handler) and lets the signal end the process.
constexpr int kMaxTemporaries = kMaxTemporaryFiles;
static std::atomic<char*> g_temporaries[kMaxTemporaries];

static void RemoveTemporariesAndDie(int signal)
{
    for (auto& slot : g_temporaries) {
        char* name = slot.load();
        if (name != nullptr) {
            unlink(name);
        }
    }
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
}

static void InstallInterruptHandlers()
{
    static std::atomic<bool> installed{false};
    if (installed.exchange(true)) {
        return;
    }
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction old;
        // A signal the caller chose to ignore (nohup) stays ignored.
        if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action;
        memset(&action, 0, sizeof(action));
        action.sa_handler = RemoveTemporariesAndDie;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

static void RegisterTemporary(char* name)
{
    InstallInterruptHandlers();
    for (auto& slot : g_temporaries) {
        char* expected = nullptr;
        if (slot.compare_exchange_strong(expected, name)) {
            return;
        }
    }
}

static void UnregisterTemporary(char* name)
{
    for (auto& slot : g_temporaries) {
        char* expected = name;
        if (slot.compare_exchange_strong(expected, nullptr)) {
            return;
        }
    }
}

// Creates ".vlm-XXXXXX.tmp" in folder (which ends in '/', or is empty for the current
// folder) exclusively, with the given mode; the file descriptor, or -1 with errno set.
// *name receives the malloc'd name on success.
static int CreateTemporary(const char* folder, mode_t mode, char** name)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::atomic<uint64_t> counter{0};
    size_t folderLength = strlen(folder);
    char* path = static_cast<char*>(malloc(folderLength + 16));
    if (path == nullptr) {
        errno = ENOMEM;
        return -1;
    }
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t seed = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 20) ^
                    (static_cast<uint64_t>(getpid()) << 40);
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint64_t x = seed + counter.fetch_add(1) * 0x9E3779B97F4A7C15ull;
        x ^= x >> 31;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 29;
        char random[7];
        for (int i = 0; i < 6; ++i) {
            random[i] = kLetters[x % 62];
            x /= 62;
        }
        random[6] = 0;
        snprintf(path, folderLength + 16, "%s.vlm-%s.tmp", folder, random);
        int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0) {
            *name = path;
            RegisterTemporary(path);
            return fd;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    int error = errno;
    free(path);
    errno = error;
    return -1;
}

static void RemoveTemporary(char* name)
{
    if (name != nullptr) {
        unlink(name);
        UnregisterTemporary(name);
        free(name);
    }
}

// A file without a name in the system's temporary folder, gone when it is closed: the
// staging file when the target's own folder takes none.
static int CreateAnonymousTemporary()
{
    int fd = open(P_tmpdir, O_RDWR | O_TMPFILE | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        return fd;
    }
    char path[] = P_tmpdir "/.vlm-XXXXXX";
    fd = mkostemp(path, O_CLOEXEC);
    if (fd >= 0) {
        unlink(path);
    }
    return fd;
}

// ---- Names ----------------------------------------------------------------------------

// The descriptor a name of the process's own open files stands for ("/dev/stdout",
// "/dev/fd/1", "/proc/self/fd/1" and links to them), or -1 for any other name.
static int OwnDescriptorNamed(const char* path)
{
    static const char* const kPrefixes[] = {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"};
    static const char* const kStreams[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
    for (int i = 0; i < 3; ++i) {
        if (strcmp(path, kStreams[i]) == 0) {
            return i;
        }
    }
    char own[40];
    snprintf(own, sizeof(own), "/proc/%ld/fd/", static_cast<long>(getpid()));
    for (const char* prefix : {kPrefixes[0], kPrefixes[1], kPrefixes[2], static_cast<const char*>(own)}) {
        size_t length = strlen(prefix);
        if (strncmp(path, prefix, length) != 0 || path[length] == 0) {
            continue;
        }
        char* end = nullptr;
        long fd = strtol(path + length, &end, 10);
        if (*end == 0 && fd >= 0 && fd <= INT_MAX && fcntl(static_cast<int>(fd), F_GETFD) != -1) {
            return static_cast<int>(fd);
        }
    }
    return -1;
}

// The name's final target, every symbolic link followed, existing or not: a malloc'd
// path. *descriptor receives the process's own descriptor when a link on the way names
// one (else -1). Null with errno set when the links loop or memory runs out.
static char* FollowLinks(const char* name, int* descriptor)
{
    *descriptor = -1;
    char* path = strdup(name);
    for (int hops = 0; path != nullptr; ++hops) {
        *descriptor = OwnDescriptorNamed(path);
        if (*descriptor >= 0) {
            return path;
        }
        struct stat info;
        if (lstat(path, &info) != 0 || !S_ISLNK(info.st_mode)) {
            return path;
        }
        if (hops == 40) {
            free(path);
            errno = ELOOP;
            return nullptr;
        }
        char link[PATH_MAX];
        ssize_t length = readlink(path, link, sizeof(link) - 1);
        if (length < 0) {
            return path;
        }
        link[length] = 0;
        // A relative link is relative to the folder that holds it.
        const char* slash = strrchr(path, '/');
        size_t folderLength = link[0] == '/' || slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
        char* next = static_cast<char*>(malloc(folderLength + static_cast<size_t>(length) + 1));
        if (next != nullptr) {
            memcpy(next, path, folderLength);
            memcpy(next + folderLength, link, static_cast<size_t>(length) + 1);
        }
        free(path);
        path = next;
    }
    errno = ENOMEM;
    return nullptr;
}

// The folder part of path, up to and including its last '/' ("" without one): malloc'd.
static char* FolderOf(const char* path)
{
    const char* slash = strrchr(path, '/');
    size_t length = slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
    char* folder = static_cast<char*>(malloc(length + 1));
    if (folder != nullptr) {
        memcpy(folder, path, length);
        folder[length] = 0;
    }
    return folder;
}

static WriteFailure FailureOf(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return WriteFailure::kNotWritable;
    case ENOENT:
    case ENOTDIR:
        return WriteFailure::kNoFolder;
    case EISDIR:
        return WriteFailure::kIsFolder;
    default:
        return WriteFailure::kFailed;
    }
}

// ---- The output write -----------------------------------------------------------------

enum class OutputMode {
    kReplace,   // into the temporary file, which is renamed over the target at the end
    kStaged,    // into the temporary file, copied into the open target at the end
    kStraight,  // straight into the open target
};

struct OutputWrite {
    OutputMode mode;
    int fd;      // where the pieces go
    int target;  // the open target (kStaged), or -1
    bool ok;
    bool closeFd;     // false for the process's own standard output
    uint64_t size;    // bytes written so far
    char* temporary;  // the named temporary file, or null
    char* finalName;  // the target's final name (kReplace)
    // Early writeback of the temporary file (kReplace): where the next range starts, where
    // the range handed over before it starts, and whether the device still keeps up.
    uint64_t writtenBack;
    uint64_t handedBefore;
    bool writeBack;
};

static OutputWrite* NewWrite(OutputMode mode, int fd, int target, char* temporary, char* finalName)
{
    OutputWrite* write = static_cast<OutputWrite*>(malloc(sizeof(OutputWrite)));
    if (write != nullptr) {
        *write = OutputWrite{mode, fd, target, true, true, 0, temporary, finalName, 0, 0, mode == OutputMode::kReplace};
    }
    return write;
}

// A large output left to the kernel's own writeback piles up as dirty pages: the kernel
// throttles the writer once they exceed its limit (at several GB its bookkeeping costs
// the writer more than the writing), and renaming the finished file over an existing one
// makes the file system start writing all of it back while the rename waits. So the
// temporary file's pages are handed to the device as they are written, in steps of
// kWritebackStep bytes, without waiting for them. A step that blocks for longer than
// kWritebackPatienceNs means a device much slower than the tool: the rest is left to the
// kernel, so that a slow disk costs the conversion one such wait at most.
constexpr uint64_t kWritebackStep = uint64_t{8} << 20;
constexpr int64_t kWritebackPatienceNs = 250 * 1000 * 1000;
// Past this size an output is streamed through the page cache: the pages of each step
// leave it once the step after it has been handed over (those already on the device;
// the few others stay), so that a file of many GB neither fills the memory nor pushes
// the system's other files out of it. Smaller outputs stay cached for whatever reads
// them next.
constexpr uint64_t kStreamedOutputSize = uint64_t{256} << 20;

static int64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

static void WriteBackEarly(OutputWrite* write)
{
    if (!write->writeBack || write->size - write->writtenBack < kWritebackStep) {
        return;
    }
    const int64_t start = MonotonicNs();
    if (sync_file_range(write->fd, static_cast<off_t>(write->writtenBack),
                        static_cast<off_t>(write->size - write->writtenBack), SYNC_FILE_RANGE_WRITE) != 0 ||
        MonotonicNs() - start > kWritebackPatienceNs) {
        write->writeBack = false;
    }
    if (write->size > kStreamedOutputSize && write->writtenBack > write->handedBefore) {
        posix_fadvise(write->fd, static_cast<off_t>(write->handedBefore),
                      static_cast<off_t>(write->writtenBack - write->handedBefore), POSIX_FADV_DONTNEED);
    }
    write->handedBefore = write->writtenBack;
    write->writtenBack = write->size;
}

// Gathers the pieces for a target that must stay the same file: in a temporary file in
// its own folder when one can be made there, else in one without a name elsewhere.
static OutputWrite* BeginStaged(int target, const char* folder, WriteFailure* failure)
{
    char* temporary = nullptr;
    int fd = CreateTemporary(folder, 0600, &temporary);
    if (fd < 0) {
        fd = CreateAnonymousTemporary();
    }
    OutputWrite* write = fd < 0 ? nullptr : NewWrite(OutputMode::kStaged, fd, target, temporary, nullptr);
    if (write == nullptr) {
        *failure = WriteFailure::kFailed;
        if (fd >= 0) {
            close(fd);
        }
        RemoveTemporary(temporary);
        close(target);
    }
    return write;
}

// Copies the size bytes gathered in from into the open target, from its start, and cuts
// the target to that size.
static bool CopyInto(int from, int target, uint64_t size)
{
    constexpr size_t kBufferSize = size_t{1} << 20;
    char* buffer = static_cast<char*>(malloc(kBufferSize));
    if (buffer == nullptr) {
        return false;
    }
    bool ok = true;
    for (uint64_t done = 0; ok && done < size;) {
        size_t part = size - done < kBufferSize ? static_cast<size_t>(size - done) : kBufferSize;
        ssize_t got = pread(from, buffer, part, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            ok = false;
            break;
        }
        for (ssize_t put = 0; ok && put < got;) {
            ssize_t n = pwrite(target, buffer + put, static_cast<size_t>(got - put), static_cast<off_t>(done) + put);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            ok = n > 0;
            put += n > 0 ? n : 0;
        }
        done += static_cast<uint64_t>(got);
    }
    free(buffer);
    return ok && ftruncate(target, static_cast<off_t>(size)) == 0;
}

// A regular file, or no file yet, at its final name path (which the write takes over,
// or which is released on failure); folder is path's folder part.
static OutputWrite* BeginFileWrite(char* path, const char* folder, WriteFailure* failure)
{
    struct stat info;
    if (stat(path, &info) != 0) {
        int error = errno;
        char* temporary = nullptr;
        int fd = error == ENOENT ? CreateTemporary(folder, 0666, &temporary) : -1;
        OutputWrite* write = fd < 0 ? nullptr : NewWrite(OutputMode::kReplace, fd, -1, temporary, path);
        if (write == nullptr) {
            *failure = fd < 0 ? FailureOf(error == ENOENT ? errno : error) : WriteFailure::kFailed;
            if (fd >= 0) {
                close(fd);
            }
            RemoveTemporary(temporary);
            free(path);
        }
        return write;
    }
    if (S_ISDIR(info.st_mode)) {
        *failure = WriteFailure::kIsFolder;
        free(path);
        return nullptr;
    }
    // The user must be able to open the file for writing, as a shell redirection must.
    int target = open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (target < 0 || fstat(target, &info) != 0) {
        *failure = FailureOf(errno);
        if (target >= 0) {
            close(target);
        }
        free(path);
        return nullptr;
    }
    int flags = fcntl(target, F_GETFL);
    if (flags != -1) {
        fcntl(target, F_SETFL, flags & ~O_NONBLOCK);
    }
    OutputWrite* write = nullptr;
    if (!S_ISREG(info.st_mode)) {
        write = NewWrite(OutputMode::kStraight, target, -1, nullptr, nullptr);
    } else if (info.st_nlink > 1) {
        // Every link must see the new content: the file stays the same file.
        write = BeginStaged(target, folder, failure);
        target = -1;
    } else {
        char* temporary = nullptr;
        int fd = CreateTemporary(folder, 0600, &temporary);
        struct stat made;
        bool same = fd >= 0 && fstat(fd, &made) == 0;
        // The new file gets the old one's owner and permission bits; where the owner
        // cannot be kept, the old file is written into instead.
        if (same && (made.st_uid != info.st_uid || made.st_gid != info.st_gid)) {
            same = fchown(fd, info.st_uid, info.st_gid) == 0;
        }
        same = same && fchmod(fd, info.st_mode & 07777) == 0;
        if (same) {
            write = NewWrite(OutputMode::kReplace, fd, -1, temporary, path);
            path = write == nullptr ? path : nullptr;
        }
        if (write == nullptr) {
            if (fd >= 0) {
                close(fd);
            }
            RemoveTemporary(temporary);
            // A folder that takes no new file (read-only, or another user's file in a
            // folder that forbids replacing it): the file is written into.
            write = BeginStaged(target, folder, failure);
            target = -1;
        }
    }
    if (target >= 0 && write == nullptr) {
        close(target);
    } else if (target >= 0 && write->mode == OutputMode::kReplace) {
        close(target);
    }
    if (write == nullptr && *failure == WriteFailure::kNone) {
        *failure = WriteFailure::kFailed;
    }
    free(path);
    return write;
}

OutputWrite* BeginOutputWrite(const char* name, WriteFailure* failure)
{
    *failure = WriteFailure::kNone;
    if (name == nullptr || name[0] == 0) {
        *failure = WriteFailure::kNoName;
        return nullptr;
    }
    int own = -1;
    char* path = FollowLinks(name, &own);
    if (path == nullptr) {
        *failure = WriteFailure::kFailed;
        return nullptr;
    }
    OutputWrite* write = nullptr;
    struct stat info;
    bool exists = stat(name, &info) == 0;
    if (own >= 0) {
        // One of the process's own open files: written through its descriptor, so that
        // its position and append mode stay as a shell redirection set them.
        int fd = fcntl(own, F_DUPFD_CLOEXEC, 0);
        write = fd < 0 ? nullptr : NewWrite(OutputMode::kStraight, fd, -1, nullptr, nullptr);
    } else if (exists && S_ISDIR(info.st_mode)) {
        *failure = WriteFailure::kIsFolder;
    } else if (exists && !S_ISREG(info.st_mode)) {
        // A device, FIFO or socket is written into, never replaced. Opened by the name
        // given, so that links the system resolves itself work as they do for a shell.
        int fd = open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            *failure = FailureOf(errno);
        } else if ((write = NewWrite(OutputMode::kStraight, fd, -1, nullptr, nullptr)) == nullptr) {
            close(fd);
        }
    } else if (char* folder = FolderOf(path)) {
        write = BeginFileWrite(path, folder, failure);
        path = nullptr;
        free(folder);
    }
    free(path);
    if (write == nullptr && *failure == WriteFailure::kNone) {
        *failure = WriteFailure::kFailed;
    }
    return write;
}

// Standard output as it was before KeepStandardOutputForData pointed it elsewhere.
static int g_dataOutput = STDOUT_FILENO;

OutputWrite* BeginStandardOutputWrite()
{
    OutputWrite* write = NewWrite(OutputMode::kStraight, g_dataOutput, -1, nullptr, nullptr);
    if (write != nullptr) {
        write->closeFd = false;
    }
    return write;
}

void KeepStandardOutputForData()
{
    if (g_dataOutput != STDOUT_FILENO) {
        return;
    }
    fflush(stdout);
    int kept = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (kept >= 0 && dup2(STDERR_FILENO, STDOUT_FILENO) >= 0) {
        g_dataOutput = kept;
    } else if (kept >= 0) {
        close(kept);
    }
}

FileHandle StandardInput()
{
    return fcntl(STDIN_FILENO, F_GETFD) == -1 ? kInvalidFile : STDIN_FILENO;
}

bool WriteOutputPiece(OutputWrite* write, const void* data, uint64_t size)
{
    if (write->ok && !WriteAll(write->fd, data, size)) {
        write->ok = false;
    }
    write->size += size;
    if (write->ok) {
        WriteBackEarly(write);
    }
    return write->ok;
}

bool EndOutputWrite(OutputWrite* write, bool ok, WriteFailure* failure)
{
    WriteFailure why = ok && !write->ok ? WriteFailure::kFailed : WriteFailure::kNone;
    ok = ok && write->ok;
    switch (write->mode) {
    case OutputMode::kReplace:
        if (close(write->fd) != 0 && ok) {
            ok = false;
            why = WriteFailure::kFailed;
        }
        if (ok && rename(write->temporary, write->finalName) != 0) {
            ok = false;
            why = FailureOf(errno);
        }
        if (ok) {
            UnregisterTemporary(write->temporary);
            free(write->temporary);
        } else {
            RemoveTemporary(write->temporary);
        }
        break;
    case OutputMode::kStaged:
        if (ok && !CopyInto(write->fd, write->target, write->size)) {
            ok = false;
            why = WriteFailure::kFailed;
        }
        if (close(write->target) != 0 && ok) {
            ok = false;
            why = WriteFailure::kFailed;
        }
        close(write->fd);
        RemoveTemporary(write->temporary);
        break;
    case OutputMode::kStraight:
        if (write->closeFd && close(write->fd) != 0 && ok) {
            ok = false;
            why = WriteFailure::kFailed;
        }
        break;
    }
    if (failure != nullptr) {
        *failure = why;
    }
    free(write->finalName);
    free(write);
    return ok;
}

bool ListFolder(const char* folder, FolderEntryCallback callback, void* context)
{
    DIR* dir = opendir(folder[0] ? folder : ".");
    if (dir == nullptr) {
        return false;
    }
    size_t folderLength = strlen(folder);
    char* path = static_cast<char*>(malloc(folderLength + NAME_MAX + 2));
    if (path == nullptr) {
        closedir(dir);
        return false;
    }
    memcpy(path, folder, folderLength);
    bool needSeparator = folderLength > 0 && folder[folderLength - 1] != '/';
    if (needSeparator) {
        path[folderLength++] = '/';
    }
    while (struct dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) {
            continue;
        }
        size_t nameLength = strlen(name);
        memcpy(path + folderLength, name, nameLength + 1);
        struct stat info;
        FolderEntry item{name, false, false};
        // The listing gives most entries' kind; only links (for their target) and
        // entries of an unknown kind cost a call more.
        unsigned char kind = entry->d_type;
        if (kind == DT_REG) {
            item.isDirectory = false;
        } else if (kind == DT_DIR) {
            item.isDirectory = true;
        } else if (kind == DT_LNK) {
            item.isLink = true;
            item.isDirectory = stat(path, &info) == 0 && S_ISDIR(info.st_mode);
        } else if (kind == DT_UNKNOWN && lstat(path, &info) == 0) {
            if (S_ISLNK(info.st_mode)) {
                item.isLink = true;
                struct stat target;
                item.isDirectory = stat(path, &target) == 0 && S_ISDIR(target.st_mode);
            } else {
                item.isDirectory = S_ISDIR(info.st_mode);
            }
        }
        callback(context, item);
    }
    free(path);
    closedir(dir);
    return true;
}

bool GetFolderIdentity(const char* folder, uint64_t identity[2])
{
    struct stat info;
    if (stat(folder[0] ? folder : ".", &info) != 0) {
        return false;
    }
    identity[0] = static_cast<uint64_t>(info.st_dev);
    identity[1] = static_cast<uint64_t>(info.st_ino);
    return true;
}

bool IsFolder(const char* name)
{
    struct stat info;
    return stat(name[0] ? name : ".", &info) == 0 && S_ISDIR(info.st_mode);
}

bool CreateFolder(const char* name)
{
    if (mkdir(name, 0777) == 0) {
        return true;
    }
    return errno == EEXIST && IsFolder(name);
}

uint32_t CurrentThreadId()
{
    // Asking the kernel is a system call; a thread's id never changes while it runs, so
    // each thread asks once. (The tool never forks, which would give a thread a new id.)
    static thread_local uint32_t id = 0;
    if (id == 0) {
        id = static_cast<uint32_t>(syscall(SYS_gettid));
    }
    return id;
}

void InitConsole() {}

void InitHeap()
{
#ifdef __GLIBC__
    // glibc raises the size from which it maps blocks to the largest block freed so far;
    // a fixed size keeps blocks of a few MB mapped afresh each time.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
#endif
}

bool IsErrorTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

void WriteError(const char* text)
{
    size_t length = strlen(text);
    while (length > 0) {
        ssize_t put = write(STDERR_FILENO, text, length);
        if (put <= 0) {
            return;
        }
        text += put;
        length -= static_cast<size_t>(put);
    }
}

}  // namespace platform
