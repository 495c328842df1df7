// The platform layer on POSIX systems (Linux): files through open/read/write, folders
// through opendir/readdir, the executable's path from /proc/self/exe.
#include "platform/platform.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>

namespace platform {

char PathSeparator() { return '/'; }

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
    // Non-blocking, so that opening a FIFO without a writer returns at once; only
    // regular files are read (a FIFO or device would block a read or has no size).
    int fd = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return kInvalidFile;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return kInvalidFile;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags != -1) {
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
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

const void* MapFile(FileHandle file, uint64_t size)
{
    if (size == 0 || size > SIZE_MAX) {
        return nullptr;
    }
    void* view = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, static_cast<int>(file), 0);
    return view == MAP_FAILED ? nullptr : view;
}

void UnmapFile(const void* view, uint64_t size)
{
    if (view != nullptr) {
        munmap(const_cast<void*>(view), static_cast<size_t>(size));
    }
}

static bool WriteAll(int fd, const void* data, uint64_t size)
{
    const char* source = static_cast<const char*>(data);
    uint64_t total = 0;
    while (total < size) {
        ssize_t put = write(fd, source + total, size - total);
        if (put <= 0) {
            return false;
        }
        total += static_cast<uint64_t>(put);
    }
    return true;
}

struct ReplacingWrite {
    int fd;
    bool ok;
    char* target;     // the name to replace, links resolved
    char* temporary;  // the file the pieces go to
};

ReplacingWrite* BeginReplacingWrite(const char* name)
{
    if (name == nullptr || name[0] == 0) {
        return nullptr;
    }
    // A target that is a symbolic link keeps its link: the file it points to receives the
    // new content, as an ordinary write through the link would give it.
    char resolved[PATH_MAX];
    struct stat info;
    if (lstat(name, &info) == 0 && S_ISLNK(info.st_mode) && realpath(name, resolved) != nullptr) {
        name = resolved;
    }
    // A target that is a folder can never be replaced by a file.
    bool existed = stat(name, &info) == 0;
    if (existed && S_ISDIR(info.st_mode)) {
        return nullptr;
    }
    static std::atomic<unsigned> counter{0};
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
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        snprintf(temporary, nameLength + 64, "%s.%ld.%u.vlmtmp", name, static_cast<long>(getpid()),
                 counter.fetch_add(1));
        fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existed ? (info.st_mode & 07777) : 0666);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        free(write);
        free(target);
        free(temporary);
        return nullptr;
    }
    *write = ReplacingWrite{fd, true, target, temporary};
    return write;
}

bool WriteReplacingPiece(ReplacingWrite* write, const void* data, uint64_t size)
{
    if (write->ok && !WriteAll(write->fd, data, size)) {
        write->ok = false;
    }
    return write->ok;
}

bool EndReplacingWrite(ReplacingWrite* write, bool ok)
{
    ok = ok && write->ok;
    if (close(write->fd) != 0) {
        ok = false;
    }
    if (ok && rename(write->temporary, write->target) != 0) {
        ok = false;
    }
    if (!ok) {
        unlink(write->temporary);
    }
    free(write->target);
    free(write->temporary);
    free(write);
    return ok;
}

bool WriteFileReplacing(const char* name, const void* data, uint64_t size)
{
    ReplacingWrite* write = BeginReplacingWrite(name);
    if (write == nullptr) {
        return false;
    }
    return EndReplacingWrite(write, WriteReplacingPiece(write, data, size));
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
        if (lstat(path, &info) == 0) {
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

bool IsErrorTerminal() { return isatty(STDERR_FILENO) == 1; }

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
