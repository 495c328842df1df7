// The bit streams: raw fields moved through one eight-byte word where the block holds one
// (a byte at a time at its end), and the plain encodings (varuint, strings, raw floats).
#include "format/bit_stream.h"

#include <bit>
#include <cstring>

namespace {

// The largest width of a varuint or string length: its bit length must fit 5 bits.
constexpr uint32_t kVarUIntLimit = 0x80000000u;

float FloatFromBits(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}
uint32_t BitsFromFloat(float value)
{
    return std::bit_cast<uint32_t>(value);
}

}  // namespace

uint32_t BitLength(uint32_t v)
{
    return static_cast<uint32_t>(std::bit_width(v));
}

uint32_t CBitReader::ReadBitsNearEnd(uint32_t n)
{
    if (failed_ || n == 0) {
        return 0;
    }
    if (n > 32 || n > BitsLeft()) {
        SetFailed();
        ranOut_ = n <= 32;
        return 0;
    }
    // The first byte gives its bits from the position up; whole bytes follow above them.
    uint64_t index = position_ >> 3;
    uint32_t shift = static_cast<uint32_t>(position_ & 7);
    uint64_t bits = static_cast<uint64_t>(data_[index]) >> shift;
    uint32_t have = 8 - shift;
    while (have < n) {
        bits |= static_cast<uint64_t>(data_[++index]) << have;
        have += 8;
    }
    position_ += n;
    return static_cast<uint32_t>(bits & ((uint64_t{1} << n) - 1));
}

void CBitReader::ReadBytes(char* text, uint64_t length)
{
    // Eight bytes at a time from the nine that hold them (the ninth shifted in only off a
    // byte boundary), while those lie inside the block; the last word may pass the length.
    // Then a byte at a time.
    uint64_t i = 0;
    const uint8_t* source = data_ + (position_ >> 3);
    uint32_t shift = static_cast<uint32_t>(position_ & 7);
    uint64_t inBlock = size_ - (position_ >> 3);
    for (; i < length && i + 9 <= inBlock; i += 8) {
        uint64_t word = LoadLittleEndian64(source + i) >> shift | uint64_t{source[i + 8]} << (63 - shift) << 1;
        StoreLittleEndian64(reinterpret_cast<uint8_t*>(text + i), word);
    }
    i = i < length ? i : length;
    position_ += 8 * i;
    for (; i < length; ++i) {
        text[i] = static_cast<char>(ReadBits(8));
    }
}

void CBitReader::ReadString(CStringBufferA& target)
{
    uint64_t length = ReadStringLength();
    if (failed_) {
        return;
    }
    if (!target.Reserve(length + 8)) {
        SetFailed();  // no memory for the text: a refusal, not the end of the data
        return;
    }
    char* text = target.Data();
    ReadBytes(text, length);
    text[length] = 0;
    // The text ends at its first zero byte.
    const void* zero = std::memchr(text, 0, length);
    target.SetLength(zero != nullptr ? static_cast<uint64_t>(static_cast<const char*>(zero) - text) : length);
}

float CBitReader::ReadFloat()
{
    return FloatFromBits(ReadBits(32));
}

void CBitWriter::Truncate(uint64_t position)
{
    uint64_t used = buffer_->Used();
    uint64_t index = position >> 3;
    if (index < used) {
        uint8_t* bytes = buffer_->Data();
        bytes[index] = static_cast<uint8_t>(bytes[index] & ((1u << (position & 7)) - 1u));
        std::memset(bytes + index + 1, 0, static_cast<size_t>(used - index - 1));
    }
    position_ = position;
    buffer_->SetUsed((position + 7) / 8);
    failed_ = false;
}

void CBitWriter::WriteBitsFrom(const uint8_t* bits, uint64_t count)
{
    if (failed_ || count == 0) {
        return;
    }
    // Room for all of them first. The bits after the position are zero: the source's
    // whole bytes go eight at a time, each word shifted to the position's offset in its
    // byte, over the bits already there; the last few bits as WriteBits writes them.
    const uint64_t wholeBytes = count / 8;
    if (position_ <= UINT64_MAX - count - 72 && buffer_->Grow((position_ + count + 7) / 8 + 8) && wholeBytes >= 8) {
        const uint32_t shift = static_cast<uint32_t>(position_ & 7);
        uint8_t* out = buffer_->Data() + (position_ >> 3);
        uint64_t carry = out[0] & ((1u << shift) - 1u);
        uint64_t i = 0;
        for (; i + 8 <= wholeBytes; i += 8) {
            const uint64_t word = LoadLittleEndian64(bits + i);
            StoreLittleEndian64(out + i, carry | (word << shift));
            carry = shift == 0 ? 0 : word >> (64 - shift);
        }
        out[i] = static_cast<uint8_t>(carry);
        position_ += i * 8;
        buffer_->SetUsed((position_ + 7) / 8);
        bits += i;
        count -= i * 8;
    }
    for (; count >= 32; count -= 32, bits += 4) {
        WriteBits(LoadLittleEndian32(bits), 32);
    }
    if (count != 0) {
        uint32_t rest = 0;
        for (uint32_t i = 0; i * 8 < count; ++i) {
            rest |= static_cast<uint32_t>(bits[i]) << (8 * i);
        }
        WriteBits(rest, static_cast<uint32_t>(count));
    }
}

void CBitWriter::WriteBitsNearEnd(uint32_t v, uint32_t n)
{
    if (failed_ || n == 0) {
        return;
    }
    if (n > 32 || position_ > UINT64_MAX - 40) {
        failed_ = true;
        return;
    }
    uint64_t need = (position_ + 7 + n) / 8;
    if (need > buffer_->Capacity() && !buffer_->Grow(need)) {
        failed_ = true;
        return;
    }
    buffer_->SetUsed(need);
    // The field, shifted to its place in the first byte, replaces only its own bits.
    uint32_t shift = static_cast<uint32_t>(position_ & 7);
    uint64_t mask = ((uint64_t{1} << n) - 1) << shift;
    uint64_t field = (static_cast<uint64_t>(v) << shift) & mask;
    uint8_t* bytes = buffer_->Data() + (position_ >> 3);
    if ((position_ >> 3) + 8 <= buffer_->Capacity()) {
        // Eight bytes hold the field at any bit offset: one load and one store, the bytes
        // around the field written back as they were.
        uint64_t word = LoadLittleEndian64(bytes);
        StoreLittleEndian64(bytes, (word & ~mask) | field);
        position_ += n;
        return;
    }
    uint32_t touched = (shift + n + 7) / 8;
    for (uint32_t i = 0; i < touched; ++i) {
        uint8_t byteMask = static_cast<uint8_t>(mask >> (8 * i));
        uint8_t byteBits = static_cast<uint8_t>(field >> (8 * i));
        bytes[i] = static_cast<uint8_t>((bytes[i] & ~byteMask) | byteBits);
    }
    position_ += n;
}

void CBitWriter::WriteVarUInt(uint32_t v)
{
    if (v >= kVarUIntLimit) {
        failed_ = true;
        return;
    }
    uint32_t width = BitLength(v);
    WriteBits(width, 5);
    WriteBits(v, width);
}

void CBitWriter::WriteString(const char* s)
{
    uint64_t length = 0;
    while (s[length] != 0) {
        ++length;
    }
    WriteString(s, length);
}

void CBitWriter::WriteString(const char* s, uint64_t length)
{
    if (length >= kVarUIntLimit) {
        failed_ = true;
        return;
    }
    WriteVarUInt(static_cast<uint32_t>(length));
    uint64_t i = 0;
    for (; i + 4 <= length && !failed_; i += 4) {
        uint32_t word = 0;
        for (int k = 0; k < 4; ++k) {
            word |= static_cast<uint32_t>(static_cast<uint8_t>(s[i + k])) << (8 * k);
        }
        WriteBits(word, 32);
    }
    for (; i < length && !failed_; ++i) {
        WriteBits(static_cast<uint8_t>(s[i]), 8);
    }
}

void CBitWriter::WriteFloat(float value)
{
    WriteBits(BitsFromFloat(value), 32);
}
