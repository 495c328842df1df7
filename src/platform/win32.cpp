// The platform layer on Windows: the Win32 file, folder and process calls.
#include "platform/platform.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace platform {

char PathSeparator() { return '\\'; }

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

FileHandle OpenForReading(const char* name)
{
    return FromHandle(CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
}

// UTF-8 to UTF-16 through the system's conversion; a malloc'd block or null.
static wchar_t* WidenUtf8(const char* text)
{
    if (text == nullptr || text[0] == 0) {
        wchar_t* empty = static_cast<wchar_t*>(malloc(sizeof(wchar_t)));
        if (empty != nullptr) {
            empty[0] = 0;
        }
        return empty;
    }
    int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (units <= 0) {
        return nullptr;
    }
    wchar_t* wide = static_cast<wchar_t*>(malloc((static_cast<size_t>(units) + 1) * sizeof(wchar_t)));
    if (wide == nullptr) {
        return nullptr;
    }
    if (MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, units) <= 0) {
        free(wide);
        return nullptr;
    }
    wide[units] = 0;
    return wide;
}

FileHandle OpenForReadingWide(const char* utf8Name)
{
    wchar_t* wide = WidenUtf8(utf8Name);
    if (wide == nullptr) {
        return kInvalidFile;
    }
    HANDLE handle = CreateFileW(wide, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    free(wide);
    return FromHandle(handle);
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
    *done = 0;
    if (size > 0xFFFFFFFFu) {
        return false;
    }
    if (size == 0) {
        return true;  // an empty buffer may have no storage to hand to the system
    }
    DWORD got = 0;
    BOOL ok = ReadFile(reinterpret_cast<HANDLE>(file), data, static_cast<DWORD>(size), &got, nullptr);
    *done = got;
    return ok != 0;
}

void CloseFile(FileHandle file)
{
    if (file != kInvalidFile) {
        CloseHandle(reinterpret_cast<HANDLE>(file));
    }
}

struct ReplacingWrite {
    HANDLE handle;
    bool ok;
    char* target;     // the name to replace
    char* temporary;  // the file the pieces go to
};

ReplacingWrite* BeginReplacingWrite(const char* name)
{
    if (name == nullptr || name[0] == 0) {
        return nullptr;
    }
    DWORD attributes = GetFileAttributesA(name);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return nullptr;
    }
    static LONG counter = 0;
    size_t nameLength = strlen(name);
    ReplacingWrite* write = static_cast<ReplacingWrite*>(malloc(sizeof(ReplacingWrite)));
    char* target = static_cast<char*>(malloc(nameLength + 1));
    char* temporary = static_cast<char*>(malloc(nameLength + 64));
    if (write == nullptr || target == nullptr || temporary == nullptr) {
        free(write);
        free(target);
        free(temporary);
        return nullptr;
    }
    memcpy(target, name, nameLength + 1);
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        snprintf(temporary, nameLength + 64, "%s.%lu.%ld.vlmtmp", name, GetCurrentProcessId(),
                 InterlockedIncrement(&counter));
        handle = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    if (handle == INVALID_HANDLE_VALUE) {
        free(write);
        free(target);
        free(temporary);
        return nullptr;
    }
    *write = ReplacingWrite{handle, true, target, temporary};
    return write;
}

bool WriteReplacingPiece(ReplacingWrite* write, const void* data, uint64_t size)
{
    // One call writes at most 4 GiB less a byte; larger pieces go in parts.
    const char* bytes = static_cast<const char*>(data);
    while (write->ok && size > 0) {
        DWORD part = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(write->handle, bytes, part, &written, nullptr) || written != part) {
            write->ok = false;
        }
        bytes += part;
        size -= part;
    }
    return write->ok;
}

bool EndReplacingWrite(ReplacingWrite* write, bool ok)
{
    ok = ok && write->ok;
    if (!CloseHandle(write->handle)) {
        ok = false;
    }
    if (ok && !MoveFileExA(write->temporary, write->target, MOVEFILE_REPLACE_EXISTING)) {
        ok = false;
    }
    if (!ok) {
        DeleteFileA(write->temporary);
    }
    free(write->target);
    free(write->temporary);
    free(write);
    return ok;
}

bool WriteFileReplacing(const char* name, const void* data, uint64_t size)
{
    if (size > 0xFFFFFFFFu) {
        return false;
    }
    ReplacingWrite* write = BeginReplacingWrite(name);
    if (write == nullptr) {
        return false;
    }
    return EndReplacingWrite(write, WriteReplacingPiece(write, data, size));
}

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
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(pattern, &found);
    free(pattern);
    if (find == INVALID_HANDLE_VALUE) {
        // A folder without entries (a drive's empty root has not even "." and "..") is
        // listed; a missing folder or a file gives another error.
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    do {
        if (strcmp(found.cFileName, ".") == 0 || strcmp(found.cFileName, "..") == 0) {
            continue;
        }
        FolderEntry item{found.cFileName, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                         (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0};
        callback(context, item);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return true;
}

bool GetFolderIdentity(const char* folder, uint64_t identity[2])
{
    HANDLE handle = CreateFileA(folder[0] ? folder : ".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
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

uint32_t CurrentThreadId() { return static_cast<uint32_t>(GetCurrentThreadId()); }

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
