// The operating system behind one small interface: the executable's path, whole-file
// reads and writes, folder listing, the thread id and the console. win32.cpp and
// posix.cpp implement it; nothing else in the tool knows which system it runs on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

using FileHandle = intptr_t;
constexpr FileHandle kInvalidFile = -1;

// The separator the tool writes when it builds a path: '\\' on Windows, '/' elsewhere.
char PathSeparator();

// Full path of the running executable (its real path), zero-terminated. False when it
// cannot be had or does not fit.
bool GetExecutablePath(char* buffer, size_t size);

// Opens an existing file for reading through the narrow interface; other readers may
// share it. kInvalidFile on failure.
FileHandle OpenForReading(const char* name);

// Opens an existing file for reading by a UTF-8 name through the wide interface,
// without sharing. kInvalidFile on failure.
FileHandle OpenForReadingWide(const char* utf8Name);

// The file's size in bytes.
bool GetFileSize(FileHandle file, uint64_t* size);

// Reads size bytes into data; *done receives the count delivered. False on an error.
bool ReadWhole(FileHandle file, void* data, uint64_t size, uint64_t* done);

void CloseFile(FileHandle file);

// A read-only view of the first size bytes (the whole file) of a regular file opened for
// reading, so that its bytes are used where the system keeps them rather than copied;
// the view stays valid after the file is closed, until UnmapFile. Null when it cannot be
// had (size 0 among other reasons): the caller then reads the file.
const void* MapFile(FileHandle file, uint64_t size);
void UnmapFile(const void* view, uint64_t size);

// Writes size bytes as the whole new content of the file name. The bytes go to a
// temporary file beside the target, which replaces the target only once every byte is
// written; on any failure the temporary file is removed and an existing target is left
// exactly as it was.
bool WriteFileReplacing(const char* name, const void* data, uint64_t size);

// A replacing write in pieces, for content produced a part at a time: the pieces go to a
// temporary file beside the target as they come, and the commit replaces the target with
// it, as WriteFileReplacing does. Abandoning, or committing after a failed piece, removes
// the temporary file and leaves an existing target exactly as it was.
struct ReplacingWrite;

// Starts a replacing write of the file name; null when it cannot be started (no name, a
// folder, no temporary file).
ReplacingWrite* BeginReplacingWrite(const char* name);
// Appends size bytes; false when they could not all be written.
bool WriteReplacingPiece(ReplacingWrite* write, const void* data, uint64_t size);
// Replaces the target, or (when ok is false, or the replacement fails) abandons the
// write; either way the write is over. True when the target was replaced.
bool EndReplacingWrite(ReplacingWrite* write, bool ok);

// One entry of a folder listing.
struct FolderEntry {
    const char* name;   // the entry's name, without the folder
    bool isDirectory;
    bool isLink;        // a symbolic link or reparse point; never descended into
};

using FolderEntryCallback = void (*)(void* context, const FolderEntry& entry);

// Calls back once for each entry of the folder (without "." and ".."), in the order the
// system lists them. False when the folder cannot be listed.
bool ListFolder(const char* folder, FolderEntryCallback callback, void* context);

// An identity of the folder that stays the same however the folder is reached (device
// and inode, volume and file index). False when it cannot be had.
bool GetFolderIdentity(const char* folder, uint64_t identity[2]);

// The calling thread's id, never 0; cheap enough to ask for every lock taken.
uint32_t CurrentThreadId();

// Puts standard output in binary mode, so that "\r\n" reaches it unchanged.
void InitConsole();

// True when standard error is an interactive terminal.
bool IsErrorTerminal();

// Writes text to standard error, unformatted.
void WriteError(const char* text);

}  // namespace platform
