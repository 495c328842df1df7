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
// zeroed first. Opened through the narrow interface, shared for reading.
bool LoadFile(const char* name, CByteBuffer& buffer);

// Reads the first size bytes of the file (the whole file when it is shorter) into buffer,
// whose used size becomes the count read; *fileSize receives the file's whole size. The
// buffer's bytes past those read are not cleared. Opened as LoadFile opens, and files
// LoadFile refuses are refused.
bool LoadFilePrefix(const char* name, uint64_t size, CByteBuffer& buffer, uint64_t* fileSize);

// Reads the file, named in UTF-8 and opened through the wide interface without sharing,
// into text followed by a zero byte; the text's length is the file's size, any zero
// bytes within it included. On failure text is empty.
bool LoadTextFile(const char* name, CStringBufferA& text);

// Writes size bytes as the file's whole content. An existing file is replaced only after
// every byte was written; on failure it stays exactly as it was.
bool SaveFile(const char* name, const void* data, uint64_t size);
bool SaveFile(const char* name, const CByteBuffer& buffer);

// A file written in pieces, with SaveFile's guarantees: nothing replaces the target
// before Finish, and a failure anywhere leaves it as it was. A failure is remembered and
// reported by Finish, so the caller can go on producing the content and report a failure
// of its own first; pieces after a failure are dropped.
class CFileWriter {
public:
    explicit CFileWriter(const char* name);
    CFileWriter(const CFileWriter&) = delete;
    CFileWriter& operator=(const CFileWriter&) = delete;
    // Abandons the write unless Finish was called.
    ~CFileWriter();

    void Write(const void* data, uint64_t size);
    // Replaces the target. False when it could not be started, a piece failed, the whole
    // reached kMaxFileSize bytes (as SaveFile refuses it) or the replacement failed.
    bool Finish();
    // Gives the write up; the target stays as it was.
    void Abandon();

private:
    platform::ReplacingWrite* write_;
    uint64_t size_ = 0;
    bool ok_;
};

// Takes a path apart at its last "/" or "\\": folder receives the path up to and
// including that separator (empty without one), extension the text after the file
// name's last dot (empty without one). Either may be null.
void SplitPath(const char* path, CStringBufferA* folder, CStringBufferA* extension);

// Copies source to destination with every run of "/" and "\\" turned into one separator
// of the platform and separators at the end dropped. destination may hold source.
void NormalizePath(const char* source, CStringBufferA& destination);

// The default output name: input with its last four bytes replaced by newSuffix when they
// are exactly oldSuffix (case matters), otherwise input with newSuffix appended.
void DeriveOutputName(const char* input, const char* oldSuffix, const char* newSuffix, CStringBufferA& output);

// destination = folder, the platform's separator, name.
void JoinPath(const char* folder, const char* name, CStringBufferA& destination);
