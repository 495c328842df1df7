// The bit streams: raw fields moved through one eight-byte word where the block holds one
// (a byte at a time at its end), and the compound encodings (varuint, strings, raw floats,
// the packed three-float vector, range-quantised floats).
#include "data/bit_stream.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

// The largest width of a varuint or string length: its bit length must fit 5 bits.
constexpr uint32_t kVarUIntLimit = 0x80000000u;

// A packed component: sign at bit 20, exponent field at bits 15 to 19, mantissa at 0 to 14.
constexpr uint32_t kPackedSignBit = 1u << 20;
constexpr uint32_t kPackedMantissaMask = 0x7FFFu;
constexpr uint32_t kPackedComponentMask = 0x1FFFFFu;
// The component's exponent field is the float's biased exponent less this.
constexpr uint32_t kPackedExponentBias = 112;

float FloatFromBits(uint32_t bits) { return std::bit_cast<float>(bits); }
uint32_t BitsFromFloat(float value) { return std::bit_cast<uint32_t>(value); }

// One 21-bit component back to a float; 0 is +0.0, and the mantissa's low 8 bits are
// repeated into the float's low 8 bits.
float DecodePackedComponent(uint32_t c)
{
    if (c == 0) {
        return 0.0f;
    }
    uint32_t sign = (c >> 20) & 1u;
    uint32_t exponent = ((c >> 15) & 0x1Fu) + kPackedExponentBias;
    uint32_t mantissa = c & kPackedMantissaMask;
    return FloatFromBits((sign << 31) | (exponent << 23) | (mantissa << 8) | (mantissa & 0xFFu));
}

// One float to its 21-bit component. False for a non-zero magnitude outside 2^-15 to just
// below 2^17 (subnormals, infinities and NaN included): those have no exponent field.
bool EncodePackedComponent(float value, uint32_t& c)
{
    if (value == 0.0f) {
        c = 0;
        return true;
    }
    uint32_t bits = BitsFromFloat(value);
    uint32_t biased = (bits >> 23) & 0xFFu;
    if (biased < kPackedExponentBias || biased > kPackedExponentBias + 31) {
        return false;
    }
    uint32_t sign = bits >> 31;
    c = (sign ? kPackedSignBit : 0u) | ((biased - kPackedExponentBias) << 15) | ((bits >> 8) & kPackedMantissaMask);
    return true;
}

// T = (maximum - minimum) / step + step x 0.5 in single precision, truncated toward zero;
// the width is the bit length of its low 32 bits. False when T is not finite (a step of 0
// lands here).
bool QuantizedWidth(const CFloatRange& range, uint32_t& width)
{
    float span = range.maximum - range.minimum;
    float steps = span / range.step;
    float half = range.step * 0.5f;
    float total = steps + half;
    if (!std::isfinite(total)) {
        return false;
    }
    // A float of magnitude 2^63 or more is a multiple of 2^40: its low 32 bits are 0.
    if (std::fabs(total) >= 9223372036854775808.0f) {
        width = 0;
        return true;
    }
    int64_t truncated = static_cast<int64_t>(total);
    width = BitLength(static_cast<uint32_t>(static_cast<uint64_t>(truncated)));
    return true;
}

}  // namespace

uint32_t BitLength(uint32_t v) { return static_cast<uint32_t>(std::bit_width(v)); }

uint32_t CBitReader::ReadBitsNearEnd(uint32_t n)
{
    if (failed_ || n == 0) {
        return 0;
    }
    if (n > 32 || n > BitsLeft()) {
        failed_ = true;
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

uint32_t CBitReader::ReadVarUInt()
{
    uint32_t width = ReadBits(5);
    if (width == 0) {
        return 0;
    }
    return ReadBits(width);
}

void CBitReader::ReadString(CStringBufferA& target)
{
    uint32_t width = ReadBits(5);
    uint64_t length = ReadBits(width);
    if (failed_) {
        return;
    }
    // A length the stream cannot hold fails before anything is reserved.
    if (length > BitsLeft() / 8) {
        failed_ = true;
        return;
    }
    target.Reserve(length + 1);
    char* text = target.Data();
    if ((position_ & 7) == 0) {
        // On a byte boundary the bytes are copied as they stand.
        std::memcpy(text, data_ + (position_ >> 3), length);
        position_ += 8 * length;
    } else {
        uint64_t i = 0;
        for (; i + 4 <= length; i += 4) {
            uint32_t word = ReadBits(32);
            for (int k = 0; k < 4; ++k) {
                text[i + k] = static_cast<char>((word >> (8 * k)) & 0xFFu);
            }
        }
        for (; i < length; ++i) {
            text[i] = static_cast<char>(ReadBits(8));
        }
    }
    text[length] = 0;
    // The text ends at its first zero byte.
    const void* zero = std::memchr(text, 0, length);
    target.SetLength(zero != nullptr ? static_cast<uint64_t>(static_cast<const char*>(zero) - text) : length);
}

float CBitReader::ReadFloat() { return FloatFromBits(ReadBits(32)); }

void CBitReader::ReadPackedVector3(float out[3])
{
    uint32_t low = ReadBits(32);
    uint32_t high = ReadBits(32);
    out[0] = DecodePackedComponent(low & kPackedComponentMask);
    out[1] = DecodePackedComponent(((low >> 21) | (high << 11)) & kPackedComponentMask);
    out[2] = DecodePackedComponent((high >> 10) & kPackedComponentMask);
}

float CBitReader::ReadQuantizedFloat(const CFloatRange& range)
{
    uint32_t width = 0;
    if (!QuantizedWidth(range, width)) {
        failed_ = true;
    }
    if (failed_) {
        return range.minimum;
    }
    uint32_t q = ReadBits(width);
    if (failed_) {
        return range.minimum;
    }
    // q goes through single precision first; the product and sum are formed in double.
    float steps = static_cast<float>(q);
    double value = static_cast<double>(steps) * static_cast<double>(range.step);
    value += static_cast<double>(range.minimum);
    return static_cast<float>(value);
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

void CBitWriter::WriteFloat(float value) { WriteBits(BitsFromFloat(value), 32); }

void CBitWriter::WritePackedVector3(const float v[3])
{
    uint32_t c[3];
    for (int i = 0; i < 3; ++i) {
        if (!EncodePackedComponent(v[i], c[i])) {
            failed_ = true;
            return;
        }
    }
    WriteBits(c[0] | (c[1] << 21), 32);
    WriteBits((c[1] >> 11) | (c[2] << 10), 32);
}

void CBitWriter::WriteQuantizedFloat(const CFloatRange& range, float value)
{
    uint32_t width = 0;
    if (std::isnan(value) || !QuantizedWidth(range, width)) {
        failed_ = true;
        return;
    }
    float clamped = range.minimum > value ? range.minimum : (range.maximum < value ? range.maximum : value);
    float offset = clamped - range.minimum;
    float half = range.step * 0.5f;
    float rounded = offset + half;
    float q = rounded / range.step;
    // Truncated toward zero, q must fit the width: anything else would read back as
    // another value.
    float limit = std::ldexp(1.0f, static_cast<int>(width));
    if (!(q > -1.0f && q < limit)) {
        failed_ = true;
        return;
    }
    WriteBits(static_cast<uint32_t>(static_cast<int64_t>(q)), width);
}
