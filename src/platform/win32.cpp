// The platform layer on Windows: the Win32 file, folder and process calls. Names reach
// the system through its wide interface, in the "\\?\" form when they are too long for
// the plain one, so that paths beyond 260 characters work.
#include "platform/platform.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

namespace platform {

char PathSeparator()
{
    return '\\';
}

bool GetExecutablePath(char* buffer, size_t size)
{
    if (size == 0) {
        return false;
    }
    DWORD capacity = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(size);
    DWORD length = GetModuleFileNameA(nullptr, buffer, capacity);
    if (length == 0 || length >= capacity) {
        buffer[0] = 0;
        return false;
    }
    return true;
}

static FileHandle FromHandle(HANDLE handle)
{
    return handle == INVALID_HANDLE_VALUE ? kInvalidFile : reinterpret_cast<FileHandle>(handle);
}

// Text in the code page to UTF-16 through the system's conversion; a malloc'd block or
// null. Null or empty text gives an empty string.
static wchar_t* Widen(const char* text, UINT codePage)
{
    if (text == nullptr || text[0] == 0) {
        wchar_t* empty = static_cast<wchar_t*>(malloc(sizeof(wchar_t)));
        if (empty != nullptr) {
            empty[0] = 0;
        }
        return empty;
    }
    int units = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    if (units <= 0) {
        return nullptr;
    }
    wchar_t* wide = static_cast<wchar_t*>(malloc((static_cast<size_t>(units) + 1) * sizeof(wchar_t)));
    if (wide == nullptr) {
        return nullptr;
    }
    if (MultiByteToWideChar(codePage, 0, text, -1, wide, units) <= 0) {
        free(wide);
        return nullptr;
    }
    wide[units] = 0;
    return wide;
}

// Plain paths reach up to this many characters; longer ones take the "\\?\" form. The
// margin leaves room for a temporary file's name beside a file, and for folders, whose
// plain limit is lower.
constexpr size_t kPlainPathLimit = 240;

// The path in a form the system accepts at any length: unchanged when it is short or
// already in the "\\?\" form, else made absolute (which also settles "." and ".." and
// turns "/" into "\\") with the prefix "\\?\" (or "\\?\UNC\" for "\\server\share").
// Takes over path; a malloc'd result or null.
static wchar_t* LongForm(wchar_t* path)
{
    if (path == nullptr || wcslen(path) < kPlainPathLimit || wcsncmp(path, L"\\\\?\\", 4) == 0) {
        return path;
    }
    DWORD units = GetFullPathNameW(path, 0, nullptr, nullptr);
    wchar_t* full = units == 0 ? nullptr : static_cast<wchar_t*>(malloc((units + 8) * sizeof(wchar_t)));
    if (full == nullptr) {
        free(path);
        return nullptr;
    }
    bool unc = path[0] == L'\\' && path[1] == L'\\';
    wchar_t* at = full + (unc ? 6 : 4);
    DWORD got = GetFullPathNameW(path, units, at, nullptr);
    free(path);
    if (got == 0 || got >= units) {
        free(full);
        return nullptr;
    }
    if (unc && at[0] == L'\\' && at[1] == L'\\') {
        // "\\server\share\..." becomes "\\?\UNC\server\share\...".
        memmove(full + 8, at + 2, (wcslen(at + 2) + 1) * sizeof(wchar_t));
        memcpy(full, L"\\\\?\\UNC\\", 8 * sizeof(wchar_t));
    } else {
        at = full + 4;
        if (unc) {
            memmove(at, full + 6, (wcslen(full + 6) + 1) * sizeof(wchar_t));
        }
        memcpy(full, L"\\\\?\\", 4 * sizeof(wchar_t));
    }
    return full;
}

// A narrow name (in the process's code page, as the narrow interface takes it) for the
// wide interface.
static wchar_t* SystemName(const char* name, UINT codePage = CP_ACP)
{
    return LongForm(Widen(name, codePage));
}

static HANDLE OpenExistingForReading(const char* name, UINT codePage, DWORD share)
{
    wchar_t* wide = SystemName(name, codePage);
    if (wide == nullptr) {
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = CreateFileW(wide, GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    free(wide);
    return handle;
}

FileHandle OpenForReading(const char* name)
{
    return FromHandle(OpenExistingForReading(name, CP_ACP, FILE_SHARE_READ));
}

FileHandle OpenForReading(const char* name, uint64_t* size)
{
    FileHandle file = OpenForReading(name);
    if (file != kInvalidFile && !GetFileSize(file, size)) {
        CloseFile(file);
        return kInvalidFile;
    }
    return file;
}

FileHandle OpenForReadingWide(const char* utf8Name)
{
    return FromHandle(OpenExistingForReading(utf8Name, CP_UTF8, 0));
}

bool GetFileSize(FileHandle file, uint64_t* size)
{
    LARGE_INTEGER value;
    if (!GetFileSizeEx(reinterpret_cast<HANDLE>(file), &value)) {
        return false;
    }
    *size = static_cast<uint64_t>(value.QuadPart);
    return true;
}

bool ReadWhole(FileHandle file, void* data, uint64_t size, uint64_t* done)
{
    // One call reads at most 4 GiB less a byte, and a pipe delivers what it holds; the
    // reads go on until the request is whole or the file ends (a pipe whose writer closed
    // it reports a broken pipe there).
    *done = 0;
    char* target = static_cast<char*>(data);
    while (*done < size) {
        uint64_t left = size - *done;
        DWORD part = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD got = 0;
        if (!ReadFile(reinterpret_cast<HANDLE>(file), target + *done, part, &got, nullptr)) {
            return GetLastError() == ERROR_BROKEN_PIPE;
        }
        if (got == 0) {
            break;
        }
        *done += got;
    }
    return true;
}

void CloseFile(FileHandle file)
{
    if (file != kInvalidFile) {
        CloseHandle(reinterpret_cast<HANDLE>(file));
    }
}

static bool WriteAll(HANDLE handle, const void* data, uint64_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        DWORD part = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(handle, bytes, part, &written, nullptr) || written == 0) {
            return false;
        }
        bytes += written;
        size -= written;
    }
    return true;
}

// ---- Temporary files and interruption -------------------------------------------------

// The named temporary files in use, for the console control handler: on Ctrl+C, Ctrl+Break
// or the console's closing it removes them (they are open with delete sharing, so they
// go when the process ends) and lets the event end the process.
constexpr int kMaxTemporaries = kMaxTemporaryFiles;
static wchar_t* volatile g_temporaries[kMaxTemporaries];

static BOOL WINAPI RemoveTemporaries(DWORD)
{
    for (int i = 0; i < kMaxTemporaries; ++i) {
        wchar_t* name = g_temporaries[i];
        if (name != nullptr) {
            DeleteFileW(name);
        }
    }
    return FALSE;
}

static void RegisterTemporary(wchar_t* name)
{
    static LONG installed = 0;
    if (InterlockedExchange(&installed, 1) == 0) {
        SetConsoleCtrlHandler(RemoveTemporaries, TRUE);
    }
    for (int i = 0; i < kMaxTemporaries; ++i) {
        if (InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&g_temporaries[i]), name, nullptr) ==
            nullptr) {
            return;
        }
    }
}

static void UnregisterTemporary(wchar_t* name)
{
    for (int i = 0; i < kMaxTemporaries; ++i) {
        if (InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&g_temporaries[i]), nullptr, name) ==
            name) {
            return;
        }
    }
}

static void RemoveTemporary(wchar_t* name)
{
    if (name != nullptr) {
        DeleteFileW(name);
        UnregisterTemporary(name);
        free(name);
    }
}

// The length of path's folder part, up to and including its last separator.
static size_t FolderLength(const wchar_t* path)
{
    size_t length = wcslen(path);
    while (length > 0 && path[length - 1] != L'\\' && path[length - 1] != L'/' && path[length - 1] != L':') {
        --length;
    }
    return length;
}

// Creates ".vlm-XXXXXX.tmp" exclusively in the folder of path (the first folderLength
// characters); the handle, or INVALID_HANDLE_VALUE with the system's error set. *name
// receives the malloc'd name on success.
static HANDLE CreateTemporary(const wchar_t* path, size_t folderLength, wchar_t** name)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static LONG64 counter = 0;
    wchar_t* folder = static_cast<wchar_t*>(malloc((folderLength + 1) * sizeof(wchar_t)));
    if (folder == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    memcpy(folder, path, folderLength * sizeof(wchar_t));
    folder[folderLength] = 0;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    uint64_t seed = static_cast<uint64_t>(now.QuadPart) ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 40);
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        uint64_t x = seed + static_cast<uint64_t>(InterlockedIncrement64(&counter)) * 0x9E3779B97F4A7C15ull;
        x ^= x >> 31;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 29;
        wchar_t random[7];
        for (int i = 0; i < 6; ++i) {
            random[i] = static_cast<wchar_t>(kLetters[x % 62]);
            x /= 62;
        }
        random[6] = 0;
        size_t units = folderLength + 16;
        wchar_t* candidate = static_cast<wchar_t*>(malloc(units * sizeof(wchar_t)));
        if (candidate == nullptr) {
            break;
        }
        _snwprintf(candidate, units, L"%ls.vlm-%ls.tmp", folder, random);
        candidate[units - 1] = 0;
        candidate = LongForm(candidate);
        if (candidate == nullptr) {
            break;
        }
        handle = CreateFileW(candidate, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            *name = candidate;
            RegisterTemporary(candidate);
            break;
        }
        DWORD error = GetLastError();
        free(candidate);
        SetLastError(error);
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    DWORD error = GetLastError();
    free(folder);
    SetLastError(error);
    return handle;
}

// A file in the system's temporary folder that goes when it is closed: the staging file
// when the target's own folder takes none.
static HANDLE CreateAnonymousTemporary()
{
    wchar_t folder[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) {
        return INVALID_HANDLE_VALUE;
    }
    wchar_t* name = nullptr;
    HANDLE handle = CreateTemporary(folder, length, &name);
    if (handle == INVALID_HANDLE_VALUE) {
        return handle;
    }
    // Marked for deletion at once: nothing of it outlives the handle.
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof(disposition))) {
        DeleteFileW(name);
    }
    UnregisterTemporary(name);
    free(name);
    return handle;
}

static WriteFailure FailureOf(DWORD error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return WriteFailure::kNotWritable;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return WriteFailure::kNoFolder;
    default:
        return WriteFailure::kFailed;
    }
}

// ---- The output write -----------------------------------------------------------------

enum class OutputMode {
    kReplace,   // into the temporary file, which replaces the target at the end
    kStaged,    // into the temporary file, copied into the open target at the end
    kStraight,  // straight into the open target
};

struct OutputWrite {
    OutputMode mode;
    HANDLE handle;  // where the pieces go
    HANDLE target;  // the open target (kStaged), or INVALID_HANDLE_VALUE
    bool ok;
    bool closeHandle;    // false for the process's own standard output
    bool replaces;       // kReplace over an existing file
    DWORD attributes;    // the replaced file's attributes
    uint64_t size;       // bytes written so far
    wchar_t* temporary;  // the named temporary file, or null
    wchar_t* finalName;  // the target's name (kReplace)
};

static OutputWrite* NewWrite(OutputMode mode, HANDLE handle, HANDLE target, wchar_t* temporary, wchar_t* finalName)
{
    OutputWrite* write = static_cast<OutputWrite*>(malloc(sizeof(OutputWrite)));
    if (write != nullptr) {
        *write = OutputWrite{mode, handle, target, true, true, false, 0, 0, temporary, finalName};
    }
    return write;
}

// Gathers the pieces for a target that must stay the same file: in a temporary file in
// its own folder when one can be made there, else in one in the system's temporary folder.
static OutputWrite* BeginStaged(HANDLE target, const wchar_t* path)
{
    wchar_t* temporary = nullptr;
    HANDLE handle = CreateTemporary(path, FolderLength(path), &temporary);
    if (handle == INVALID_HANDLE_VALUE) {
        handle = CreateAnonymousTemporary();
    }
    OutputWrite* write =
        handle == INVALID_HANDLE_VALUE ? nullptr : NewWrite(OutputMode::kStaged, handle, target, temporary, nullptr);
    if (write == nullptr) {
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
        RemoveTemporary(temporary);
        CloseHandle(target);
    }
    return write;
}

// The final name of the open file, links followed, in the "\\?\" form; null when the
// system cannot tell.
static wchar_t* FinalName(HANDLE handle)
{
    DWORD units = GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    wchar_t* name = units == 0 ? nullptr : static_cast<wchar_t*>(malloc((units + 1) * sizeof(wchar_t)));
    if (name != nullptr) {
        DWORD got = GetFinalPathNameByHandleW(handle, name, units + 1, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (got == 0 || got > units) {
            free(name);
            name = nullptr;
        }
    }
    return name;
}

// The attributes a replaced file passes on to its successor.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// An existing file on disk, open for writing as target (which the write takes over).
// path is its name as given (taken over too).
static OutputWrite* BeginExistingFileWrite(HANDLE target, wchar_t* path, WriteFailure* failure)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(target, &info)) {
        info.dwFileAttributes = 0;
        info.nNumberOfLinks = 1;
    }
    if (info.nNumberOfLinks > 1) {
        // Every link must see the new content: the file stays the same file.
        OutputWrite* write = BeginStaged(target, path);
        free(path);
        *failure = write == nullptr ? WriteFailure::kFailed : WriteFailure::kNone;
        return write;
    }
    // A link is followed: its final target is the file replaced.
    if (wchar_t* final = FinalName(target)) {
        free(path);
        path = final;
    }
    wchar_t* temporary = nullptr;
    HANDLE handle = CreateTemporary(path, FolderLength(path), &temporary);
    OutputWrite* write = nullptr;
    if (handle != INVALID_HANDLE_VALUE) {
        write = NewWrite(OutputMode::kReplace, handle, INVALID_HANDLE_VALUE, temporary, path);
        if (write == nullptr) {
            CloseHandle(handle);
            RemoveTemporary(temporary);
        }
    }
    if (write != nullptr) {
        write->replaces = true;
        write->attributes = info.dwFileAttributes & kKeptAttributes;
        CloseHandle(target);
        return write;
    }
    // A folder that takes no new file: the file is written into.
    write = BeginStaged(target, path);
    free(path);
    *failure = write == nullptr ? WriteFailure::kFailed : WriteFailure::kNone;
    return write;
}

const void* MapFile(FileHandle file, uint64_t size)
{
    if (size == 0 || size > SIZE_MAX) {
        return nullptr;
    }
    HANDLE mapping = CreateFileMappingW(reinterpret_cast<HANDLE>(file), nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping == nullptr) {
        return nullptr;
    }
    // The view keeps the mapping alive once its handle is closed.
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(size));
    CloseHandle(mapping);
    return view;
}

bool UnmapFile(const void* view, uint64_t)
{
    // A file with a view cannot be cut short (the system refuses it while the view
    // exists), so the bytes read were the file's.
    if (view != nullptr) {
        UnmapViewOfFile(view);
    }
    return true;
}

static uint64_t PageSize()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize != 0 ? info.dwPageSize : 4096;
}

const void* MapTextFile(FileHandle file, uint64_t size)
{
    // A view ends with the file's last page, whose bytes after the file are zeros: a
    // file that fills its last page has no zero after it, and is read instead.
    if (size % PageSize() == 0) {
        return nullptr;
    }
    return MapFile(file, size);
}

void UnmapTextFile(const void* view, uint64_t size)
{
    UnmapFile(view, size);
}

void DropMappedPages(const void* view, uint64_t offset, uint64_t size)
{
    uint64_t page = PageSize();
    uint64_t start = reinterpret_cast<uintptr_t>(view) + offset;
    uint64_t first = (start + page - 1) / page * page;
    uint64_t last = (start + size) / page * page;
    if (view != nullptr && first < last) {
        // Unlocking pages that are not locked takes them out of the working set.
        VirtualUnlock(reinterpret_cast<void*>(static_cast<uintptr_t>(first)), static_cast<SIZE_T>(last - first));
    }
}

bool IsFileOrAbsent(const char* name)
{
    wchar_t* path = SystemName(name);
    if (path == nullptr) {
        return false;
    }
    // Opened for its attributes only: a file on disk, not a device ("NUL", "CON") or pipe.
    HANDLE handle = CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    bool result;
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        result = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    } else {
        BY_HANDLE_FILE_INFORMATION info;
        result = GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
                 (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        CloseHandle(handle);
    }
    free(path);
    return result;
}

OutputWrite* BeginOutputWrite(const char* name, WriteFailure* failure)
{
    *failure = WriteFailure::kNone;
    if (name == nullptr || name[0] == 0) {
        *failure = WriteFailure::kNoName;
        return nullptr;
    }
    wchar_t* path = SystemName(name);
    if (path == nullptr) {
        *failure = WriteFailure::kFailed;
        return nullptr;
    }
    DWORD attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        free(path);
        *failure = WriteFailure::kIsFolder;
        return nullptr;
    }
    // Opening the target for writing checks that the user may write it, and tells a file
    // on disk from a device ("NUL", "CON") or a pipe, which are written into.
    HANDLE target = CreateFileW(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (target == INVALID_HANDLE_VALUE) {
        // The console ("CON") is opened for output only when writing is all that is asked.
        target = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (target != INVALID_HANDLE_VALUE) {
        if (GetFileType(target) != FILE_TYPE_DISK) {
            free(path);
            OutputWrite* write = NewWrite(OutputMode::kStraight, target, INVALID_HANDLE_VALUE, nullptr, nullptr);
            if (write == nullptr) {
                CloseHandle(target);
                *failure = WriteFailure::kFailed;
            }
            return write;
        }
        return BeginExistingFileWrite(target, path, failure);
    }
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) {
        free(path);
        *failure = FailureOf(error);
        return nullptr;
    }
    // No file yet: a new one, under the name given. The name must be free: a link to a
    // file that does not exist (which the system may not even show) is not replaced.
    HANDLE probe = attributes != INVALID_FILE_ATTRIBUTES
                       ? INVALID_HANDLE_VALUE
                       : CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        error = attributes != INVALID_FILE_ATTRIBUTES ? ERROR_FILE_EXISTS : GetLastError();
        *failure =
            error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? WriteFailure::kUnreachable : FailureOf(error);
        free(path);
        return nullptr;
    }
    CloseHandle(probe);
    wchar_t* temporary = nullptr;
    HANDLE handle = CreateTemporary(path, FolderLength(path), &temporary);
    if (handle == INVALID_HANDLE_VALUE) {
        *failure = FailureOf(GetLastError());
        free(path);
        return nullptr;
    }
    OutputWrite* write = NewWrite(OutputMode::kReplace, handle, INVALID_HANDLE_VALUE, temporary, path);
    if (write == nullptr) {
        CloseHandle(handle);
        RemoveTemporary(temporary);
        free(path);
        *failure = WriteFailure::kFailed;
    }
    return write;
}

// Standard output as it was before KeepStandardOutputForData pointed it elsewhere.
static HANDLE g_dataOutput = INVALID_HANDLE_VALUE;

OutputWrite* BeginStandardOutputWrite()
{
    HANDLE output = g_dataOutput != INVALID_HANDLE_VALUE ? g_dataOutput : GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == INVALID_HANDLE_VALUE || output == nullptr) {
        return nullptr;
    }
    OutputWrite* write = NewWrite(OutputMode::kStraight, output, INVALID_HANDLE_VALUE, nullptr, nullptr);
    if (write != nullptr) {
        write->closeHandle = false;
    }
    return write;
}

void KeepStandardOutputForData()
{
    if (g_dataOutput != INVALID_HANDLE_VALUE) {
        return;
    }
    fflush(stdout);
    HANDLE process = GetCurrentProcess();
    HANDLE kept = INVALID_HANDLE_VALUE;
    if (!DuplicateHandle(process, GetStdHandle(STD_OUTPUT_HANDLE), process, &kept, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        return;
    }
    g_dataOutput = kept;
    _dup2(_fileno(stderr), _fileno(stdout));
    // The copy takes standard error's text mode; the result lines carry their own "\r\n".
    _setmode(_fileno(stdout), _O_BINARY);
    SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
}

FileHandle StandardInput()
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    return input == nullptr ? kInvalidFile : FromHandle(input);
}

bool WriteOutputPiece(OutputWrite* write, const void* data, uint64_t size)
{
    if (write->ok && !WriteAll(write->handle, data, size)) {
        write->ok = false;
    }
    write->size += size;
    return write->ok;
}

// Copies the size bytes gathered in from into the open target, from its start, and cuts
// the target to that size.
static bool CopyInto(HANDLE from, HANDLE target, uint64_t size)
{
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(from, start, nullptr, FILE_BEGIN) || !SetFilePointerEx(target, start, nullptr, FILE_BEGIN)) {
        return false;
    }
    constexpr DWORD kBufferSize = 1u << 20;
    char* buffer = static_cast<char*>(malloc(kBufferSize));
    if (buffer == nullptr) {
        return false;
    }
    bool ok = true;
    for (uint64_t done = 0; ok && done < size;) {
        DWORD part = size - done < kBufferSize ? static_cast<DWORD>(size - done) : kBufferSize;
        DWORD got = 0;
        ok = ReadFile(from, buffer, part, &got, nullptr) && got > 0 && WriteAll(target, buffer, got);
        done += got;
    }
    free(buffer);
    return ok && SetEndOfFile(target);
}

bool EndOutputWrite(OutputWrite* write, bool ok, WriteFailure* failure)
{
    WriteFailure why = ok && !write->ok ? WriteFailure::kFailed : WriteFailure::kNone;
    ok = ok && write->ok;
    switch (write->mode) {
    case OutputMode::kReplace:
        if (!CloseHandle(write->handle) && ok) {
            ok = false;
            why = WriteFailure::kFailed;
        }
        if (ok) {
            // Replacing keeps the old file's attributes and security; a new file is
            // only moved into place, never over a file that appeared meanwhile.
            bool replaced = write->replaces && ReplaceFileW(write->finalName, write->temporary, nullptr,
                                                            REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
            if (!replaced &&
                !MoveFileExW(write->temporary, write->finalName, write->replaces ? MOVEFILE_REPLACE_EXISTING : 0)) {
                ok = false;
                why = FailureOf(GetLastError());
            }
            if (ok && write->replaces && write->attributes != 0) {
                SetFileAttributesW(write->finalName, write->attributes);
            }
        }
        if (ok) {
            UnregisterTemporary(write->temporary);
            free(write->temporary);
        } else {
            RemoveTemporary(write->temporary);
        }
        break;
    case OutputMode::kStaged:
        if (ok && !CopyInto(write->handle, write->target, write->size)) {
            ok = false;
            why = WriteFailure::kFailed;
        }
        if (!CloseHandle(write->target) && ok) {
            ok = false;
            why = WriteFailure::kFailed;
        }
        CloseHandle(write->handle);
        RemoveTemporary(write->temporary);
        break;
    case OutputMode::kStraight:
        if (write->closeHandle && !CloseHandle(write->handle) && ok) {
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

// ---- Folders --------------------------------------------------------------------------

bool ListFolder(const char* folder, FolderEntryCallback callback, void* context)
{
    size_t folderLength = strlen(folder);
    char* pattern = static_cast<char*>(malloc(folderLength + 3));
    if (pattern == nullptr) {
        return false;
    }
    memcpy(pattern, folder, folderLength);
    size_t at = folderLength;
    if (at > 0 && folder[at - 1] != '\\' && folder[at - 1] != '/') {
        pattern[at++] = '\\';
    }
    pattern[at++] = '*';
    pattern[at] = 0;
    wchar_t* widePattern = SystemName(pattern);
    free(pattern);
    if (widePattern == nullptr) {
        return false;
    }
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(widePattern, &found);
    free(widePattern);
    if (find == INVALID_HANDLE_VALUE) {
        // A folder without entries (a drive's empty root has not even "." and "..") is
        // listed; a missing folder or a file gives another error.
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    char name[MAX_PATH * 4];
    do {
        if (wcscmp(found.cFileName, L".") == 0 || wcscmp(found.cFileName, L"..") == 0) {
            continue;
        }
        if (WideCharToMultiByte(CP_ACP, 0, found.cFileName, -1, name, sizeof(name), nullptr, nullptr) <= 0) {
            continue;
        }
        FolderEntry item{name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                         (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0};
        callback(context, item);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return true;
}

bool GetFolderIdentity(const char* folder, uint64_t identity[2])
{
    wchar_t* wide = SystemName(folder[0] ? folder : ".");
    if (wide == nullptr) {
        return false;
    }
    HANDLE handle = CreateFileW(wide, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    free(wide);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    BOOL ok = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!ok) {
        return false;
    }
    identity[0] = info.dwVolumeSerialNumber;
    identity[1] = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

bool IsFolder(const char* name)
{
    wchar_t* wide = SystemName(name[0] ? name : ".");
    if (wide == nullptr) {
        return false;
    }
    DWORD attributes = GetFileAttributesW(wide);
    free(wide);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool CreateFolder(const char* name)
{
    wchar_t* wide = SystemName(name);
    if (wide == nullptr) {
        return false;
    }
    BOOL created = CreateDirectoryW(wide, nullptr);
    DWORD error = created ? ERROR_SUCCESS : GetLastError();
    free(wide);
    return created || (error == ERROR_ALREADY_EXISTS && IsFolder(name));
}

uint32_t CurrentThreadId()
{
    return static_cast<uint32_t>(GetCurrentThreadId());
}

void InitHeap()
{
    // The process heap already takes large blocks straight from the system.
}

void InitConsole()
{
    _setmode(_fileno(stdout), _O_BINARY);
}

bool IsErrorTerminal()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void WriteError(const char* text)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(strlen(text)), &written, nullptr);
}

}  // namespace platform
