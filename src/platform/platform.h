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
// share it. kInvalidFile on failure. The second form also gives the file's size, learned
// while opening it (one system call less than asking for it after).
FileHandle OpenForReading(const char* name);
FileHandle OpenForReading(const char* name, uint64_t* size);

// Opens an existing file for reading by a UTF-8 name through the wide interface,
// without sharing. kInvalidFile on failure.
FileHandle OpenForReadingWide(const char* utf8Name);

// The file's size in bytes.
bool GetFileSize(FileHandle file, uint64_t* size);

// Reads size bytes into data, in as many reads as it takes; *done receives the count
// delivered, less than size only when the file (or stream) ended. False on an error.
bool ReadWhole(FileHandle file, void* data, uint64_t size, uint64_t* done);

void CloseFile(FileHandle file);

// A read-only view of the first size bytes (the whole file) of a regular file opened for
// reading, so that its bytes are used where the system keeps them rather than copied;
// the view stays valid after the file is closed, until UnmapFile. Null when it cannot be
// had (size 0 among other reasons): the caller then reads the file. Should another
// program cut the file short while the view is in use, the lost part reads as zeros
// (instead of ending the process) and UnmapFile returns false: the bytes read were not
// the file's. UnmapFile of a null view returns true.
const void* MapFile(FileHandle file, uint64_t size);
bool UnmapFile(const void* view, uint64_t size);

// The same view with at least one zero byte after the file's last, for text read up to a
// terminator; released with UnmapTextFile and the same size. Null where the system cannot
// give the zero byte without a copy: the caller then reads the file.
const void* MapTextFile(FileHandle file, uint64_t size);
void UnmapTextFile(const void* view, uint64_t size);

// Gives back the memory that the whole pages of [offset, offset + size) within a view of
// MapFile or MapTextFile take: read again, they come back from the file. Only a hint; the
// bytes stay as they were.
void DropMappedPages(const void* view, uint64_t offset, uint64_t size);

// True when name is a file on disk or names nothing yet: an output write there goes
// through a temporary file, so a write given up leaves no trace. False for devices, pipes,
// folders and names that cannot be looked at.
bool IsFileOrAbsent(const char* name);

// Why an output could not be written.
enum class WriteFailure {
    kNone,
    kNoName,       // the name is empty
    kIsFolder,     // the name is a folder
    kNoFolder,     // the folder the file would go in does not exist
    kNotWritable,  // the user may not write the file, or create one in its folder
    kUnreachable,  // something stands at the name that cannot be opened (a broken link)
    kFailed,       // the system refused a write, a close or the replacement
};

// An output written in pieces, as its content is produced. What happens to the target
// depends on what it is:
// - a regular file, or no file yet: the pieces go to a temporary file beside it (a short
//   hidden name, ".vlm-XXXXXX.tmp", created exclusively), which replaces the target only
//   once every piece is written. The new file keeps the old one's permission bits and,
//   where the process may set it, its owner. A symbolic link is followed to its final
//   target, which is created when it does not exist.
// - a regular file that must stay the same file (it has more than one link, its owner
//   could not be kept, its folder does not let a file be created): the pieces are
//   gathered in a temporary file first and copied into the target at the end.
// - anything else (a device, a FIFO, a socket, the process's own standard output named
//   by a path): the pieces are written straight into it as they come.
// A target the user could not open for writing is refused. Until the end, a failure or
// an interruption (the temporary file is removed then) leaves an existing target exactly
// as it was, except for targets written straight.
struct OutputWrite;

// How many output writes may be under way at once with an interruption still removing
// every one's temporary file; threads that write files at once stay below it.
constexpr int kMaxTemporaryFiles = 64;

// Starts writing the file name; null (and *failure set) when it cannot be started.
OutputWrite* BeginOutputWrite(const char* name, WriteFailure* failure);
// Starts writing the process's standard output, straight (see KeepStandardOutputForData).
OutputWrite* BeginStandardOutputWrite();
// Appends size bytes; false when they could not all be written.
bool WriteOutputPiece(OutputWrite* write, const void* data, uint64_t size);
// Completes the output, or (when ok is false) abandons it; either way the write is
// over. True when the target received every byte; otherwise *failure (may be null) says
// why, kNone when the caller's ok was false.
bool EndOutputWrite(OutputWrite* write, bool ok, WriteFailure* failure);

// Keeps standard output for data and points it at standard error, so that whatever is
// printed from here on goes to standard error. Writes begun by BeginStandardOutputWrite
// still reach the original standard output.
void KeepStandardOutputForData();

// Standard input, for ReadWhole; kInvalidFile when there is none. Never closed.
FileHandle StandardInput();

// One entry of a folder listing.
struct FolderEntry {
    const char* name;  // the entry's name, without the folder
    bool isDirectory;
    bool isLink;  // a symbolic link, junction or other reparse point
};

using FolderEntryCallback = void (*)(void* context, const FolderEntry& entry);

// Calls back once for each entry of the folder (without "." and ".."), in the order the
// system lists them. False when the folder cannot be listed.
bool ListFolder(const char* folder, FolderEntryCallback callback, void* context);

// An identity of the folder that stays the same however the folder is reached (device
// and inode, volume and file index). False when it cannot be had.
bool GetFolderIdentity(const char* folder, uint64_t identity[2]);

// True when the name is a folder (or a link to one).
bool IsFolder(const char* name);

// Creates the folder (its parent must exist). True when it was created or a folder
// already stands at the name.
bool CreateFolder(const char* name);

// The calling thread's id, never 0.
uint32_t CurrentThreadId();

// Puts standard output in binary mode, so that "\r\n" reaches it unchanged.
void InitConsole();

// Makes the heap hand out every large block as fresh pages from the system, however many
// large blocks were freed before: a zeroed block then costs no clearing and no memory
// until it is written, in the thousandth conversion of a run as in the first.
void InitHeap();

// True when standard error is an interactive terminal.
bool IsErrorTerminal();

// Writes text to standard error, unformatted.
void WriteError(const char* text);

}  // namespace platform
