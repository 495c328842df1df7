// Files are read with one call into a buffer of their size (or of the part wanted) and
// written through the platform's replacing write, so a failed write never leaves a
// damaged file behind.
#include "app/file_io.h"

#include <cstring>

#include "data/object_file.h"
#include "data/type_library.h"
#include "platform/platform.h"

namespace {

// Reads standard input to its end into buffer, in parts of growing size: a pipe has no
// size to ask for.
bool ReadStandardInput(CByteBuffer& buffer)
{
    platform::FileHandle input = platform::StandardInput();
    if (input == platform::kInvalidFile) {
        return false;
    }
    uint64_t used = 0;
    // Each round grows the buffer by one part and reads into it; parts double from 64 KiB up to 64
    // MiB, then stay that size. A read that returns fewer bytes than asked ends the input: a 64
    // KiB input fills the first part and ends on the second read, which returns nothing.
    for (uint64_t part = 1u << 16;; part = part < (uint64_t{64} << 20) ? part * 2 : part) {
        // The total is kept below kMaxFileSize; input that would reach it fails like input that
        // cannot be held.
        if (part >= kMaxFileSize - used || !buffer.Grow(used + part)) {
            return false;
        }
        uint64_t done = 0;
        bool ok = platform::ReadWhole(input, buffer.Data() + used, part, &done);
        used += done;
        // Used is set before the result is checked, so bytes read before a failure are counted in
        // the buffer.
        buffer.SetUsed(used);
        if (!ok) {
            return false;
        }
        if (done < part) {
            return true;
        }
    }
}

// Opens a file for reading and measures it; kInvalidFile when it cannot be opened or is
// too large for the tool's formats.
platform::FileHandle OpenMeasured(const char* name, uint64_t* size)
{
    *size = 0;
    platform::FileHandle file = platform::OpenForReading(name, size);
    // A file of kMaxFileSize bytes or more is closed here, so no caller gets a handle to it.
    if (file != platform::kInvalidFile && *size >= kMaxFileSize) {
        platform::CloseFile(file);
        return platform::kInvalidFile;
    }
    return file;
}

}  // namespace

bool LoadFile(const char* name, CByteBuffer& buffer)
{
    buffer.ZeroAll();
    if (IsStandardStream(name)) {
        buffer.SetUsed(0);
        return ReadStandardInput(buffer);
    }
    uint64_t size = 0;
    platform::FileHandle file = OpenMeasured(name, &size);
    if (file == platform::kInvalidFile) {
        return false;
    }
    if (!buffer.Grow(size)) {
        platform::CloseFile(file);
        return false;
    }
    buffer.SetUsed(size);
    uint64_t done = 0;
    bool ok = platform::ReadWhole(file, buffer.Data(), size, &done);
    platform::CloseFile(file);
    // A file that shrank between measuring and reading fails, though Used still gives the measured
    // size.
    return ok && done == size;
}

CInputFile::~CInputFile()
{
    Release();
}

bool CInputFile::Release()
{
    // Undoes either way Load holds the data, the mapping or the buffer, and returns what the
    // unmapping reports.
    bool intact = platform::UnmapFile(view_, size_);
    view_ = nullptr;
    buffer_.Release();
    data_ = nullptr;
    size_ = 0;
    return intact;
}

bool CInputFile::Load(const char* name)
{
    // Released first, so loading again into the same object drops the earlier view or bytes before
    // taking new ones.
    Release();
    name_ = name;
    if (IsStandardStream(name)) {
        if (!LoadFile(name, buffer_)) {
            return false;
        }
        data_ = buffer_.Data();
        size_ = buffer_.Used();
        return true;
    }
    uint64_t size = 0;
    platform::FileHandle file = OpenMeasured(name, &size);
    if (file == platform::kInvalidFile) {
        return false;
    }
    // The file is mapped when the platform allows and is read into buffer_ only when mapping
    // fails; data_ and size_ point at whichever holds the bytes.
    view_ = platform::MapFile(file, size);
    if (view_ != nullptr) {
        platform::CloseFile(file);
        data_ = static_cast<const uint8_t*>(view_);
        size_ = size;
        return true;
    }
    uint64_t done = 0;
    bool ok = buffer_.Grow(size) && platform::ReadWhole(file, buffer_.Data(), size, &done) && done == size;
    platform::CloseFile(file);
    if (!ok) {
        return false;
    }
    buffer_.SetUsed(size);
    data_ = buffer_.Data();
    size_ = size;
    return true;
}

bool LoadFilePrefix(const char* name, uint64_t size, CByteBuffer& buffer, uint64_t* fileSize)
{
    // Emptied before anything can fail, so a failed call leaves no bytes of an earlier file and
    // fileSize stays 0.
    buffer.SetUsed(0);
    *fileSize = 0;
    uint64_t whole = 0;
    platform::FileHandle file = OpenMeasured(name, &whole);
    if (file == platform::kInvalidFile) {
        return false;
    }
    // Example: a 16 KiB part of a 10 KiB file reads 10 KiB, and Used equal to fileSize tells the
    // caller it holds the whole file.
    uint64_t wanted = size < whole ? size : whole;
    if (!buffer.Grow(wanted)) {
        platform::CloseFile(file);
        return false;
    }
    uint64_t done = 0;
    bool ok = platform::ReadWhole(file, buffer.Data(), wanted, &done);
    platform::CloseFile(file);
    if (!ok || done != wanted) {
        return false;
    }
    buffer.SetUsed(wanted);
    *fileSize = whole;
    return true;
}

namespace {

// Opens a text file as LoadTextFile does, with its size.
platform::FileHandle OpenText(const char* name, uint64_t* size)
{
    platform::FileHandle file = platform::OpenForReadingWide(name);
    if (file == platform::kInvalidFile) {
        return file;
    }
    // A size that cannot be had counts as failing to open, as does a size of kMaxFileSize or more.
    if (!platform::GetFileSize(file, size) || *size >= kMaxFileSize) {
        platform::CloseFile(file);
        return platform::kInvalidFile;
    }
    return file;
}

// Reads the open file of size bytes into text and closes it.
bool ReadText(platform::FileHandle file, uint64_t size, CStringBufferA& text)
{
    // One byte more than the file is reserved; on a failed or short read the text is emptied, so
    // no partial file stays in it.
    if (!text.Reserve(size + 1)) {
        platform::CloseFile(file);
        return false;
    }
    uint64_t done = 0;
    bool ok = platform::ReadWhole(file, text.Data(), size, &done);
    platform::CloseFile(file);
    if (!ok || done != size) {
        text.Clear(false);
        return false;
    }
    // The whole file, zero bytes inside it included: what they mean is the reader's to
    // judge (the text parser refuses them rather than stop early).
    text.SetLength(size);
    return true;
}

}  // namespace

bool LoadTextFile(const char* name, CStringBufferA& text)
{
    text.Clear(false);
    if (IsStandardStream(name)) {
        // Standard input goes through a byte buffer, because it is read in parts of unknown total,
        // then is copied into the text.
        CByteBuffer input(8192);
        if (!ReadStandardInput(input)) {
            return false;
        }
        // The whole input, zero bytes included, as for a file.
        if (!text.Reserve(input.Used() + 1)) {
            return false;
        }
        std::memcpy(text.Data(), input.Data(), input.Used());
        text.SetLength(input.Used());
        return true;
    }
    uint64_t size = 0;
    platform::FileHandle file = OpenText(name, &size);
    return file != platform::kInvalidFile && ReadText(file, size, text);
}

CInputText::~CInputText()
{
    Release();
}

void CInputText::Release()
{
    // mapped_ borrows the view, so it is cleared before the view is unmapped.
    mapped_.Clear(true);
    platform::UnmapTextFile(view_, size_);
    view_ = nullptr;
    size_ = 0;
    dropped_ = 0;
    read_.Clear(true);
}

bool CInputText::Load(const char* name)
{
    Release();
    if (IsStandardStream(name)) {
        return LoadTextFile(name, read_);
    }
    uint64_t size = 0;
    platform::FileHandle file = OpenText(name, &size);
    if (file == platform::kInvalidFile) {
        return false;
    }
    view_ = platform::MapTextFile(file, size);
    if (view_ == nullptr) {
        // When mapping fails, the open file is read into read_ instead, and ReadText closes it.
        return ReadText(file, size, read_);
    }
    platform::CloseFile(file);
    size_ = size;
    mapped_.Borrow(static_cast<const char*>(view_), size);
    return true;
}

void CInputText::DropBefore(const char* position)
{
    // In steps of several MB: each step is one system call.
    constexpr uint64_t kDropStep = uint64_t{8} << 20;
    if (view_ == nullptr) {
        return;
    }
    uint64_t offset = static_cast<uint64_t>(position - static_cast<const char*>(view_));
    // Positions past the view's end are ignored. Example: with nothing dropped, a position 5 MB in
    // does nothing, and one 9 MB in drops the first 9 MB and records that offset.
    if (offset > size_ || offset - dropped_ < kDropStep) {
        return;
    }
    platform::DropMappedPages(view_, dropped_, offset - dropped_);
    dropped_ = offset;
}

bool IsStandardStream(const char* name)
{
    // Only the exact name "-" stands for standard input or output.
    return name[0] == '-' && name[1] == 0;
}

namespace {

OutputFailure FromPlatform(platform::WriteFailure failure)
{
    switch (failure) {
    case platform::WriteFailure::kNone:
        return OutputFailure::kNone;
    case platform::WriteFailure::kNoName:
        return OutputFailure::kNoName;
    case platform::WriteFailure::kIsFolder:
        return OutputFailure::kIsFolder;
    case platform::WriteFailure::kNoFolder:
        return OutputFailure::kNoFolder;
    case platform::WriteFailure::kNotWritable:
        return OutputFailure::kNotWritable;
    case platform::WriteFailure::kUnreachable:
        return OutputFailure::kUnreachable;
    case platform::WriteFailure::kFailed:
        break;
    }
    // kFailed and any value outside the listed cases map to kFailed.
    return OutputFailure::kFailed;
}

}  // namespace

OutputFailure CheckOutputTarget(const char* name, OutputKind kind)
{
    // kAny writes over anything, and standard output is never checked.
    if (kind == OutputKind::kAny || IsStandardStream(name)) {
        return OutputFailure::kNone;
    }
    // Only a regular file that can be read is looked at: a missing file, a device or a
    // FIFO is no file of another kind.
    CByteBuffer start(64);
    uint64_t size = 0;
    if (!LoadFilePrefix(name, kObjectFileHeaderSize, start, &size)) {
        return OutputFailure::kNone;
    }
    bool objectFile = HasObjectFileHeader(start.Data(), start.Used());
    bool typeLibrary = IsTypeLibraryImage(start);
    // Text output refuses to replace an object file or a type library. Object file output refuses
    // any non-empty file without the object header, so an empty file may be filled. Type library
    // output refuses only an object file.
    switch (kind) {
    case OutputKind::kText:
        return objectFile    ? OutputFailure::kIsObjectFile
               : typeLibrary ? OutputFailure::kIsTypeLibrary
                             : OutputFailure::kNone;
    case OutputKind::kObjectFile:
        return size > 0 && !objectFile ? OutputFailure::kNotObjectFile : OutputFailure::kNone;
    case OutputKind::kTypeLibrary:
        return objectFile ? OutputFailure::kIsObjectFile : OutputFailure::kNone;
    case OutputKind::kAny:
        break;
    }
    return OutputFailure::kNone;
}

void PrepareOutput(const char* name)
{
    if (IsStandardStream(name)) {
        platform::KeepStandardOutputForData();
    }
}

bool SaveFile(const char* name, const void* data, uint64_t size, OutputKind kind, OutputFailure* failure)
{
    // A refused target never opens a write, so Write does nothing and Finish returns false with
    // the refusal as the failure.
    CFileWriter writer(name, kind);
    writer.Write(data, size);
    bool ok = writer.Finish();
    if (failure != nullptr) {
        *failure = writer.Failure();
    }
    return ok;
}

bool SaveFile(const char* name, const CByteBuffer& buffer, OutputKind kind, OutputFailure* failure)
{
    return SaveFile(name, buffer.Data(), buffer.Used(), kind, failure);
}

CFileWriter::CFileWriter(const char* name, OutputKind kind)
{
    failure_ = CheckOutputTarget(name, kind);
    if (failure_ != OutputFailure::kNone) {
        return;
    }
    platform::WriteFailure failure = platform::WriteFailure::kNone;
    write_ = IsStandardStream(name) ? platform::BeginStandardOutputWrite() : platform::BeginOutputWrite(name, &failure);
    ok_ = write_ != nullptr;
    if (!ok_) {
        // A failed begin that names no reason is reported as kFailed rather than kNone.
        failure_ = failure == platform::WriteFailure::kNone ? OutputFailure::kFailed : FromPlatform(failure);
    }
}

CFileWriter::~CFileWriter()
{
    Abandon();
}

void CFileWriter::Write(const void* data, uint64_t size)
{
    if (!ok_) {
        return;
    }
    // The running total must stay below kMaxFileSize; once a piece is refused or fails, ok_ stays
    // false and later pieces are skipped.
    if (size >= kMaxFileSize - size_) {
        ok_ = false;
        failure_ = OutputFailure::kTooLarge;
        return;
    }
    size_ += size;
    ok_ = platform::WriteOutputPiece(write_, data, size);
}

bool CFileWriter::Finish()
{
    if (write_ == nullptr) {
        return false;
    }
    platform::WriteFailure failure = platform::WriteFailure::kNone;
    // ok_ tells EndOutputWrite whether every piece went through. A failure already set, such as
    // kTooLarge, is kept over the platform's reason.
    bool done = platform::EndOutputWrite(write_, ok_, &failure);
    if (!done && failure_ == OutputFailure::kNone) {
        failure_ = FromPlatform(failure == platform::WriteFailure::kNone ? platform::WriteFailure::kFailed : failure);
    }
    write_ = nullptr;
    ok_ = false;
    return done;
}

void CFileWriter::Abandon()
{
    // After Finish, write_ is null, so the destructor ends nothing twice.
    if (write_ != nullptr) {
        platform::EndOutputWrite(write_, false, nullptr);
        write_ = nullptr;
    }
    ok_ = false;
}

const char* DescribeOutputFailure(OutputFailure failure)
{
    switch (failure) {
    case OutputFailure::kNone:
        return "";
    case OutputFailure::kNoName:
        return "the name is empty";
    case OutputFailure::kIsFolder:
        return "it is a folder";
    case OutputFailure::kNoFolder:
        return "its folder does not exist";
    case OutputFailure::kNotWritable:
        return "permission denied";
    case OutputFailure::kUnreachable:
        return "something that cannot be opened (a broken link?) has that name";
    case OutputFailure::kFailed:
        return "the system refused the write";
    case OutputFailure::kTooLarge:
        return "the content reached 4 GiB";
    case OutputFailure::kIsObjectFile:
        return "it is an object file, which this command does not replace";
    case OutputFailure::kIsTypeLibrary:
        return "it is a type library, which this command does not replace";
    case OutputFailure::kNotObjectFile:
        return "it is not an object file, and only an object file or an empty file is replaced by one";
    }
    return "";
}

void SplitPath(const char* path, CStringBufferA* folder, CStringBufferA* extension)
{
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    // The later of the two separators wins, so mixed paths split at their last separator of either
    // kind.
    const char* separator = slash;
    if (backslash != nullptr && (separator == nullptr || backslash > separator)) {
        separator = backslash;
    }
    // The folder keeps its trailing separator, and the extension is taken after the last dot of
    // the file name only, without the dot. Example: "a.d/b.tar.gz" gives folder "a.d/" and
    // extension "gz"; "a.d/b" gives an empty extension.
    if (folder != nullptr) {
        if (separator != nullptr) {
            folder->Assign(path, static_cast<uint64_t>(separator - path) + 1);
        } else {
            folder->Assign("");
        }
    }
    if (extension != nullptr) {
        const char* fileName = separator != nullptr ? separator + 1 : path;
        const char* dot = std::strrchr(fileName, '.');
        extension->Assign(dot != nullptr ? dot + 1 : "");
    }
}

void NormalizePath(const char* source, CStringBufferA& destination)
{
    const char separator = platform::PathSeparator();
    TStringBufferA<261> result;
    bool pending = false;
    const char* p = source;
    // A path that starts with two separators names a network share ("\\server\share"):
    // its two stay.
    if ((p[0] == '/' || p[0] == '\\') && (p[1] == '/' || p[1] == '\\')) {
        result.AppendChar(separator);
        pending = true;
        p += 2;
    }
    // Runs of either separator become one platform separator, written only before the next other
    // character, so trailing separators are dropped. Example: "a//b\c/" becomes a, b and c joined
    // by single separators.
    for (; *p != 0; ++p) {
        if (*p == '/' || *p == '\\') {
            pending = true;
            continue;
        }
        if (pending) {
            result.AppendChar(separator);
            pending = false;
        }
        result.AppendChar(*p);
    }
    destination.Assign(result.Data());
}

void JoinPath(const char* folder, const char* name, CStringBufferA& destination)
{
    TStringBufferA<261> result;
    // One separator is always put between the two, even when folder already ends with one.
    result.Format("%s%c%s", folder, platform::PathSeparator(), name);
    destination.Assign(result.Data());
}

void DeriveOutputName(const char* input, const char* oldSuffix, const char* newSuffix, CStringBufferA& output)
{
    if (IsStandardStream(input)) {
        output.Assign(input);
        return;
    }
    uint64_t length = std::strlen(input);
    uint64_t suffixLength = std::strlen(oldSuffix);
    // The old suffix is matched exactly, case included: "lv.bin" becomes "lv.txt", "lv.BIN"
    // becomes "lv.BIN.txt" and "lv" becomes "lv.txt".
    if (length >= suffixLength && std::memcmp(input + length - suffixLength, oldSuffix, suffixLength) == 0) {
        length -= suffixLength;
    }
    output.Assign(input, length);
    output.Append(newSuffix);
}

void ChooseOutputName(int argc, char** argv, const char* oldSuffix, const char* newSuffix, CStringBufferA& output)
{
    // argv[0] must exist; a second argument is taken as the output name as it stands.
    if (argc >= 2) {
        output.Assign(argv[1]);
    } else {
        DeriveOutputName(argv[0], oldSuffix, newSuffix, output);
    }
}
