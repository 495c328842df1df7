// Files are read with one call into a buffer of their size (or of the part wanted) and
// written through the platform's replacing write, so a failed write never leaves a
// damaged file behind.
#include "app/file_io.h"

#include <cstring>

#include "platform/platform.h"

bool LoadFile(const char* name, CByteBuffer& buffer)
{
    buffer.ZeroAll();
    platform::FileHandle file = platform::OpenForReading(name);
    if (file == platform::kInvalidFile) {
        return false;
    }
    uint64_t size = 0;
    if (!platform::GetFileSize(file, &size) || size >= kMaxFileSize || !buffer.Grow(size)) {
        platform::CloseFile(file);
        return false;
    }
    buffer.SetUsed(size);
    uint64_t done = 0;
    bool ok = platform::ReadWhole(file, buffer.Data(), size, &done);
    platform::CloseFile(file);
    return ok && done == size;
}

bool LoadFilePrefix(const char* name, uint64_t size, CByteBuffer& buffer, uint64_t* fileSize)
{
    buffer.SetUsed(0);
    *fileSize = 0;
    platform::FileHandle file = platform::OpenForReading(name);
    if (file == platform::kInvalidFile) {
        return false;
    }
    uint64_t whole = 0;
    if (!platform::GetFileSize(file, &whole) || whole >= kMaxFileSize) {
        platform::CloseFile(file);
        return false;
    }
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

bool LoadTextFile(const char* name, CStringBufferA& text)
{
    text.Clear(false);
    platform::FileHandle file = platform::OpenForReadingWide(name);
    if (file == platform::kInvalidFile) {
        return false;
    }
    uint64_t size = 0;
    if (!platform::GetFileSize(file, &size) || size >= kMaxFileSize) {
        platform::CloseFile(file);
        return false;
    }
    text.Reserve(size + 1);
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

bool SaveFile(const char* name, const void* data, uint64_t size)
{
    if (size >= kMaxFileSize) {
        return false;
    }
    return platform::WriteFileReplacing(name, data, size);
}

bool SaveFile(const char* name, const CByteBuffer& buffer)
{
    return SaveFile(name, buffer.Data(), buffer.Used());
}

CFileWriter::CFileWriter(const char* name) : write_(platform::BeginReplacingWrite(name)), ok_(write_ != nullptr) {}

CFileWriter::~CFileWriter() { Abandon(); }

void CFileWriter::Write(const void* data, uint64_t size)
{
    if (!ok_) {
        return;
    }
    if (size >= kMaxFileSize - size_) {
        ok_ = false;
        return;
    }
    size_ += size;
    ok_ = platform::WriteReplacingPiece(write_, data, size);
}

bool CFileWriter::Finish()
{
    if (write_ == nullptr) {
        return false;
    }
    bool replaced = platform::EndReplacingWrite(write_, ok_);
    write_ = nullptr;
    ok_ = false;
    return replaced;
}

void CFileWriter::Abandon()
{
    if (write_ != nullptr) {
        platform::EndReplacingWrite(write_, false);
        write_ = nullptr;
    }
    ok_ = false;
}

void SplitPath(const char* path, CStringBufferA* folder, CStringBufferA* extension)
{
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    const char* separator = slash;
    if (backslash != nullptr && (separator == nullptr || backslash > separator)) {
        separator = backslash;
    }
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
    for (const char* p = source; *p != 0; ++p) {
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
    result.Format("%s%c%s", folder, platform::PathSeparator(), name);
    destination.Assign(result.Data());
}

void DeriveOutputName(const char* input, const char* oldSuffix, const char* newSuffix, CStringBufferA& output)
{
    uint64_t length = std::strlen(input);
    uint64_t suffixLength = std::strlen(oldSuffix);
    if (length >= suffixLength && std::memcmp(input + length - suffixLength, oldSuffix, suffixLength) == 0) {
        length -= suffixLength;
    }
    output.Assign(input, length);
    output.Append(newSuffix);
}
