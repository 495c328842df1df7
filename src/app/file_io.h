// Whole-file reads and writes, and the two path helpers. Every failure is a false result;
// nothing here prints.
#pragma once

#include <cstdint>

#include "base/byte_buffer.h"
#include "base/string_buffer.h"
#include "platform/platform.h"

// Files of this size or more are refused: sizes in the tool's formats are 32-bit.
constexpr uint64_t kMaxFileSize = 0xFFFFFFFFull;

// Reads the file whole into buffer (no terminator added). The buffer's old bytes are
// zeroed first. Opened through the narrow interface, shared for reading; "-" reads
// standard input to its end.
bool LoadFile(const char* name, CByteBuffer& buffer);

// A whole input file's bytes, mapped into memory where the system allows it (not copied),
// otherwise read. Opened and refused as LoadFile opens and refuses files; "-" reads
// standard input.
class CInputFile {
public:
    CInputFile() = default;
    CInputFile(const CInputFile&) = delete;
    CInputFile& operator=(const CInputFile&) = delete;
    ~CInputFile();

    bool Load(const char* name);
    // Gives the bytes up (the file is empty afterwards). A mapped file cannot be replaced
    // on every system, so a command whose output may replace its input releases the input
    // first. False when the bytes were not the file's all along: another program cut the
    // mapped file short while it was in use (the lost part read as zeros), so whatever
    // was made of them must be thrown away.
    bool Release();
    const uint8_t* Data() const { return data_; }
    uint64_t Size() const { return size_; }
    // The name the file was last loaded by (empty before).
    const char* Name() const { return name_; }

private:
    const char* name_ = "";
    const void* view_ = nullptr;
    const uint8_t* data_ = nullptr;
    uint64_t size_ = 0;
    CByteBuffer buffer_;
};

// A whole text file followed by a zero byte, as LoadTextFile gives it, but mapped into
// memory where the system allows it (not copied), otherwise read. Opened and refused as
// LoadTextFile opens and refuses files; "-" reads standard input.
class CInputText {
public:
    CInputText() = default;
    CInputText(const CInputText&) = delete;
    CInputText& operator=(const CInputText&) = delete;
    ~CInputText();

    bool Load(const char* name);
    // Gives the bytes up (the text is empty afterwards); Text() stays a valid, empty text.
    void Release();
    // The text, read in place; it does not change until Release.
    const CStringBufferA& Text() const { return view_ != nullptr ? mapped_ : read_; }
    // Tells that the text before position (within Text()) is read: the memory of a mapped
    // text's bytes there is given back in large steps. They stay readable (from the file).
    void DropBefore(const char* position);

private:
    const void* view_ = nullptr;
    uint64_t size_ = 0;
    uint64_t dropped_ = 0;
    CBorrowedTextA mapped_;
    CStringBufferA read_;
};

// Reads the first size bytes of the file (the whole file when it is shorter) into buffer,
// whose used size becomes the count read; *fileSize receives the file's whole size. The
// buffer's bytes past those read are not cleared. Opened as LoadFile opens, and files
// LoadFile refuses are refused.
bool LoadFilePrefix(const char* name, uint64_t size, CByteBuffer& buffer, uint64_t* fileSize);

// Reads the file, named in UTF-8 and opened through the wide interface without sharing
// ("-" for standard input), into text followed by a zero byte; the text's length is the file's size, any zero
// bytes within it included. On failure text is empty.
bool LoadTextFile(const char* name, CStringBufferA& text);

// The name "-" stands for standard input as an input and for standard output as an
// output.
bool IsStandardStream(const char* name);

// What a command writes. An output never replaces an existing file of another kind: a
// text replaces no object file or type library, an object file replaces only an object
// file or an empty file, a type library no object file.
enum class OutputKind { kAny, kText, kObjectFile, kTypeLibrary };

// Why an output was not written.
enum class OutputFailure {
    kNone,
    kNoName,         // the name is empty
    kIsFolder,       // the name is a folder
    kNoFolder,       // the folder it would go in does not exist
    kNotWritable,    // the user may not write the file, or create one in its folder
    kUnreachable,    // something stands at the name that cannot be opened (a broken link)
    kFailed,         // the system refused a write, a close or the replacement
    kTooLarge,       // the content reached kMaxFileSize bytes
    kIsObjectFile,   // the existing file is an object file, the output is not
    kIsTypeLibrary,  // the existing file is a type library, the output is text
    kNotObjectFile,  // the output is an object file, the existing file is something else
};

// Whether an output of the kind may replace what stands at name now; kNone when it may
// (no file, a device or FIFO, a file of the same kind).
OutputFailure CheckOutputTarget(const char* name, OutputKind kind);

// Readies the output named before anything is printed: for "-", standard output is kept
// for the data and every line printed from here on goes to standard error.
void PrepareOutput(const char* name);

// Writes size bytes as the file's whole content, as CFileWriter does; *failure (may be
// null) receives the reason of a failure.
bool SaveFile(const char* name, const void* data, uint64_t size, OutputKind kind = OutputKind::kAny,
              OutputFailure* failure = nullptr);
bool SaveFile(const char* name, const CByteBuffer& buffer, OutputKind kind = OutputKind::kAny,
              OutputFailure* failure = nullptr);

// A file written in pieces through the platform's output write: an existing file is
// replaced (or written into, where it must stay the same file) only at Finish, and a
// failure anywhere before leaves it as it was; devices, FIFOs and standard output ("-")
// receive the pieces as they come. A failure is remembered and reported by Finish, so
// the caller can go on producing the content and report a failure of its own first;
// pieces after a failure are dropped.
class CFileWriter {
public:
    explicit CFileWriter(const char* name, OutputKind kind = OutputKind::kAny);
    CFileWriter(const CFileWriter&) = delete;
    CFileWriter& operator=(const CFileWriter&) = delete;
    // Abandons the write unless Finish was called.
    ~CFileWriter();

    void Write(const void* data, uint64_t size);
    // Completes the file. False when it could not be started, a piece failed, the whole
    // reached kMaxFileSize bytes (as SaveFile refuses it) or the replacement failed.
    bool Finish();
    // Gives the write up; the target stays as it was.
    void Abandon();
    // Why the write failed (kNone while it has not, or when it was abandoned).
    OutputFailure Failure() const { return failure_; }

private:
    platform::OutputWrite* write_ = nullptr;
    uint64_t size_ = 0;
    bool ok_ = false;
    OutputFailure failure_ = OutputFailure::kNone;
};

// The reason of a failed write in a few words ("it is a folder").
const char* DescribeOutputFailure(OutputFailure failure);

// Takes a path apart at its last "/" or "\\": folder receives the path up to and
// including that separator (empty without one), extension the text after the file
// name's last dot (empty without one). Either may be null.
void SplitPath(const char* path, CStringBufferA* folder, CStringBufferA* extension);

// Copies source to destination with every run of "/" and "\\" turned into one separator
// of the platform and separators at the end dropped; two separators at the start (a
// network share, "\\server\share") stay two. destination may hold source.
void NormalizePath(const char* source, CStringBufferA& destination);

// The default output name: input with its last four bytes replaced by newSuffix when they
// are exactly oldSuffix (case matters), otherwise input with newSuffix appended; "-"
// (standard input) gives "-" (standard output).
void DeriveOutputName(const char* input, const char* oldSuffix, const char* newSuffix, CStringBufferA& output);
// The output of a command whose arguments start with the input: the argument after it when
// there is one, else the default output name.
void ChooseOutputName(int argc, char** argv, const char* oldSuffix, const char* newSuffix, CStringBufferA& output);

// destination = folder, the platform's separator, name.
void JoinPath(const char* folder, const char* name, CStringBufferA& destination);
