// The string buffers' storage rules: heap blocks in multiples of 256 bytes, growing by at
// least half once they exist, so long runs of appends stay linear.
#include "base/string_buffer.h"

#include <cstdio>
#include <cstring>

#include "base/memory.h"

// Shared by every storage-less buffer, with capacity 0, so an empty buffer's Data() is still a
// terminated text.
char gEmptyStringA[1] = {0};

namespace {

uint64_t RoundUp256(uint64_t n)
{
    if (n > UINT64_MAX - 255) {
        return n;  // no block of that size exists; the allocation fails
    }
    return (n + 255) & ~static_cast<uint64_t>(255);
}

// The capacity a heap buffer of capacity `current` gets when it must hold n.
uint64_t GrownCapacity(uint64_t current, uint64_t n)
{
    // Small blocks, and the shared empty text passed as 0, just round up; larger ones grow by at
    // least half: current 1024 and n 1030 give 1536, not 1280.
    uint64_t wanted = RoundUp256(n);
    if (current >= 256) {
        uint64_t geometric = RoundUp256(current + current / 2);
        if (geometric > wanted) {
            wanted = geometric;
        }
    }
    return wanted;
}

}  // namespace

CStringBufferA::~CStringBufferA()
{
    // In a base destructor IsInline resolves to this class's version, so a derived class must
    // detach inline or borrowed text in its own destructor first.
    if (OwnsHeapBlock()) {
        FreeBlock(data_);
    }
    data_ = gEmptyStringA;
    capacity_ = 0;
    length_ = 0;
}

bool CStringBufferA::Reserve(uint64_t n)
{
    if (failed_) {
        return false;
    }
    if (n <= capacity_) {
        return true;
    }
    return ReserveHeap(n);
}

bool CStringBufferA::ReserveHeap(uint64_t n)
{
    if (failed_) {
        return false;
    }
    if (n <= capacity_ && data_ != gEmptyStringA) {
        return true;
    }
    // The shared empty text counts as capacity 0, so the first block is n rounded up to 256.
    uint64_t capacity = GrownCapacity(data_ == gEmptyStringA ? 0 : capacity_, n);
    if (data_ != gEmptyStringA) {
        // The heap may move a large text by remapping it, without a copy.
        char* moved = static_cast<char*>(ReallocateBlock(data_, static_cast<size_t>(capacity)));
        if (moved == nullptr) {
            return Fail();
        }
        data_ = moved;
    } else {
        // (A buffer leaving its inline storage comes here empty and copies its own text.)
        char* block = static_cast<char*>(AllocateBlock(static_cast<size_t>(capacity)));
        if (block == nullptr) {
            return Fail();
        }
        data_ = block;
        // A fresh block holds no text yet; the terminator keeps Data() a valid empty string.
        data_[0] = 0;
    }
    capacity_ = capacity;
    return true;
}

bool CStringBufferA::Fail()
{
    // Clear(true) also resets failed_, so the flag must be set after it.
    Clear(true);
    failed_ = true;
    return false;
}

void CStringBufferA::Clear(bool release)
{
    if (release) {
        if (OwnsHeapBlock()) {
            FreeBlock(data_);
        }
        data_ = gEmptyStringA;
        capacity_ = 0;
        length_ = 0;
        failed_ = false;
        return;
    }
    data_[0] = 0;
    length_ = 0;
}

const char* CStringBufferA::Assign(const char* s)
{
    if (s == nullptr) {
        Clear(false);
        return data_;
    }
    // UINT64_MAX stands for no limit, so the length comes from strlen.
    return Assign(s, UINT64_MAX);
}

const char* CStringBufferA::Assign(const char* s, uint64_t max)
{
    if (s == nullptr) {
        Clear(false);
        return data_;
    }
    uint64_t length = max == UINT64_MAX ? std::strlen(s) : strnlen(s, max);
    // s inside our own storage: the text already fits and overlaps its destination, hence memmove
    // and no Reserve, which could move or free it.
    if (s >= data_ && s < data_ + capacity_) {
        // Assigning part of our own text: it only moves down.
        std::memmove(data_, s, length);
    } else {
        // length + 1 leaves room for the terminator; on failure the buffer has failed and its
        // empty text is returned.
        if (!Reserve(length + 1)) {
            return data_;
        }
        std::memcpy(data_, s, length);
    }
    data_[length] = 0;
    length_ = length;
    return data_;
}

uint64_t CStringBufferA::Append(const char* s)
{
    return Append(s, std::strlen(s));
}

uint64_t CStringBufferA::AppendGrowing(const char* s, uint64_t count)
{
    if (count == 0) {
        return length_;
    }
    // The text may be our own: growing would free it, so find it again afterwards.
    bool own = s >= data_ && s < data_ + capacity_;
    // The offset survives a move of the block: bytes taken from offset 2 are read again from data_
    // + 2 after growth.
    uint64_t offset = own ? static_cast<uint64_t>(s - data_) : 0;
    if (!Reserve(length_ + 1 + count)) {
        return length_;
    }
    if (own) {
        s = data_ + offset;
    }
    // memmove, since the bytes may come from this buffer.
    std::memmove(data_ + length_, s, count);
    length_ += count;
    data_[length_] = 0;
    return length_;
}

uint64_t CStringBufferA::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    uint64_t result = FormatV(format, args);
    va_end(args);
    return result;
}

uint64_t CStringBufferA::FormatV(const char* format, va_list args)
{
    va_list measure;
    // vsnprintf consumes a va_list, so the measuring pass uses a copy and args stays fresh for the
    // write.
    va_copy(measure, args);
    int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // A format error (negative) or empty output both leave the text empty.
    if (needed <= 0) {
        Clear(false);
        return length_;
    }
    uint64_t length = static_cast<uint64_t>(needed);
    if (!Reserve(length + 1)) {
        return length_;
    }
    // Room for length characters and the terminator, so the output is never cut.
    std::vsnprintf(data_, length + 1, format, args);
    length_ = length;
    return length;
}

uint64_t CStringBufferA::AppendFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    uint64_t result = AppendFormatV(format, args);
    va_end(args);
    return result;
}

uint64_t CStringBufferA::AppendFormatV(const char* format, va_list args)
{
    va_list measure;
    va_copy(measure, args);
    int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // Error or empty output appends nothing; the existing text stays.
    if (needed <= 0) {
        return length_;
    }
    uint64_t length = static_cast<uint64_t>(needed);
    if (!Reserve(length_ + 1 + length)) {
        return length_;
    }
    std::vsnprintf(data_ + length_, length + 1, format, args);
    length_ += length;
    return length_;
}

uint64_t CStringBufferA::AppendCodePoint(int32_t c)
{
    char bytes[4];
    int count;
    // 0 would end the text early, so it is not appended.
    if (c == 0) {
        return length_;
    }
    if (c <= 0x7F) {
        bytes[0] = static_cast<char>(c & 0xFF);
        count = 1;
    } else if (c <= 0x7FF) {
        // E.g. 0xE9 gives 0xC3 0xA9: the bits above the low six, then the low six.
        bytes[0] = static_cast<char>(0xC0 | ((c >> 6) & 0x1F));
        bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
        count = 2;
    } else if (c <= 0xFFFF) {
        // E.g. 0x20AC gives 0xE2 0x82 0xAC.
        bytes[0] = static_cast<char>(0xE0 | ((c >> 12) & 0x0F));
        bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
        count = 3;
    } else if (c <= 0x10FFFF) {
        bytes[0] = static_cast<char>(0xF0 | ((c >> 18) & 0x07));
        bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
        count = 4;
    } else {
        return length_;
    }
    return Append(bytes, static_cast<uint64_t>(count));
}
