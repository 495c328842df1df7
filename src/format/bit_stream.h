// CBitReader and CBitWriter: least-significant-bit-first bit streams over a block of
// bytes, with sticky failure flags, and the plain encodings every file uses (variable-
// width unsigned integers, length-prefixed strings, raw floats). What the fields mean,
// and their quantised forms, belong to the built-in types (types/quantize.h).
//
// Bit i of a stream is bit (i mod 8) of byte (i div 8); an n-bit field holding v puts bit
// k of v at stream bit p + k. Once a reader or writer has failed, every later read yields
// 0 (0.0, an untouched string) and every later write does nothing, so
// a run of operations is tested once, at its end.
#pragma once

#include <cstdint>

#include "base/byte_buffer.h"
#include "base/little_endian.h"
#include "base/string_buffer.h"

// The bit length of v: 0 for 0, otherwise 1 + the index of its highest set bit.
uint32_t BitLength(uint32_t v);

class CBitReader {
public:
    CBitReader(const uint8_t* data, uint64_t size) : data_(data), size_(size), readable_(size) {}

    // n from 0 to 32 bits. Past the end: sets failed, returns 0, the position stays.
    uint32_t ReadBits(uint32_t n)
    {
        // Inside the block, eight bytes hold any field of 1 to 32 bits at any offset (a
        // failed reader has no readable bytes).
        uint64_t index = position_ >> 3;
        if (n - 1u < 32u && index + 8 <= readable_) {
            uint64_t word = LoadLittleEndian64(data_ + index);
            uint32_t shift = static_cast<uint32_t>(position_ & 7);
            position_ += n;
            return static_cast<uint32_t>((word >> shift) & ((uint64_t{1} << n) - 1));
        }
        return ReadBitsNearEnd(n);
    }
    // A 5-bit width w, then w bits (0 when w is 0).
    uint32_t ReadVarUInt()
    {
        uint32_t width = ReadBits(5);
        return width == 0 ? 0 : ReadBits(width);
    }
    // A 5-bit width w, a w-bit length L, then L bytes. The target receives the bytes up
    // to the first zero byte. Fails at once, leaving the target untouched, when the
    // stream cannot hold L bytes.
    void ReadString(CStringBufferA& target);
    // ReadString in two steps: the width and the length L (0, failed, when the stream
    // cannot hold L bytes), then the L bytes as they stand, zeros included, into text
    // (only a length the stream was found to hold; text has room for L + 8 bytes, as the
    // bytes may be moved eight at a time).
    uint64_t ReadStringLength()
    {
        uint32_t width = ReadBits(5);
        uint64_t length = ReadBits(width);
        if (failed_) {
            return 0;
        }
        // A length the stream cannot hold fails before anything is reserved.
        if (length > BitsLeft() / 8) {
            SetFailed();
            ranOut_ = true;
            return 0;
        }
        return length;
    }
    void ReadBytes(char* text, uint64_t length);
    // 32 bits taken as an IEEE-754 single.
    float ReadFloat();

    uint64_t Position() const { return position_; }
    // The caller only moves back to a position it has seen.
    void SetPosition(uint64_t position) { position_ = position; }
    uint64_t BitsLeft() const { return size_ * 8 - position_; }
    bool Failed() const { return failed_; }
    // Whether the reader failed because a read went past the end of the block (rather
    // than through Fail, or for a width over 32).
    bool RanOut() const { return ranOut_; }
    void Fail() { SetFailed(); }

private:
    // ReadBits for the last bytes of the block, widths of 0 and over 32, and a failed
    // reader.
    uint32_t ReadBitsNearEnd(uint32_t n);
    void SetFailed()
    {
        failed_ = true;
        readable_ = 0;
    }

    uint64_t position_ = 0;
    const uint8_t* data_;
    uint64_t size_;
    // size_, or 0 once the reader has failed.
    uint64_t readable_;
    bool failed_ = false;
    bool ranOut_ = false;
};

class CBitWriter {
public:
    // Appends after the bytes the buffer already uses, on a byte boundary.
    explicit CBitWriter(CByteBuffer& buffer) : buffer_(&buffer), position_(buffer.Used() * 8) {}

    // The low n bits of v, n from 0 to 32. Grows the buffer (failed when it cannot) and
    // sets its used size to the bytes the bits written so far touch.
    void WriteBits(uint32_t v, uint32_t n)
    {
        // Inside the block, eight bytes hold the field at any offset, stored at once. The
        // bits after the position are zero, so only the first byte's bits below it are
        // read back: a page the field reaches into is first touched by the store. (A page
        // read before it is written is mapped twice, and the second mapping interrupts
        // every other thread of the process.)
        uint64_t index = position_ >> 3;
        if (!failed_ && n - 1u < 32u && index + 8 <= buffer_->Capacity()) {
            uint32_t shift = static_cast<uint32_t>(position_ & 7);
            uint64_t mask = ((uint64_t{1} << n) - 1) << shift;
            uint64_t field = (static_cast<uint64_t>(v) << shift) & mask;
            uint8_t* bytes = buffer_->Data() + index;
            StoreLittleEndian64(bytes, (bytes[0] & ((1u << shift) - 1u)) | field);
            position_ += n;
            buffer_->SetUsed((position_ + 7) / 8);
            return;
        }
        WriteBitsNearEnd(v, n);
    }
    // The bit length w of v in 5 bits, then v in w bits. v must be below 2^31; a larger
    // value sets failed (its width cannot be written).
    void WriteVarUInt(uint32_t v);
    // The length L as a varuint, then the L bytes. L of 2^31 or more sets failed.
    void WriteString(const char* s);
    void WriteString(const char* s, uint64_t length);
    // The float's 32 bits.
    void WriteFloat(float value);
    // The first count bits of bits (from bit 0 of its first byte on), as WriteBits
    // would write them piece by piece.
    void WriteBitsFrom(const uint8_t* bits, uint64_t count);

    uint64_t Position() const { return position_; }
    bool Failed() const { return failed_; }
    void Fail() { failed_ = true; }
    // Back to a position at or before the current one, as if nothing had been written
    // after it: the bits after it in the buffer's used bytes are cleared, the used size
    // ends with it, and a failure since is forgotten.
    void Truncate(uint64_t position);

private:
    // WriteBits where the block must grow or ends within eight bytes, for widths of 0 and
    // over 32, and for a failed writer.
    void WriteBitsNearEnd(uint32_t v, uint32_t n);

    CByteBuffer* buffer_;
    uint64_t position_;
    bool failed_ = false;
};
