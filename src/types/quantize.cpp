// Integer-range and fixed-record quantisation. All arithmetic that may pass the 32-bit
// limits wraps, written on unsigned numbers; float-to-integer steps are range-checked.
#include "types/quantize.h"

#include <bit>
#include <cmath>
#include <limits>

const CQuantRecord kQuantPositionXZ = {-5500.0f, 5500.0f, std::bit_cast<float>(0x3BABE005u), 21};
const CQuantRecord kQuantPositionY = {-150.0f, 850.0f, std::bit_cast<float>(0x3BFA007Du), 17};
const CQuantRecord kQuantScale = {std::bit_cast<float>(0x3DCCCCCDu), 10.0f, std::bit_cast<float>(0x3DCCCCCDu), 7};
const CQuantRecord kQuantQuatComponent = {-1.0f, 1.0f, std::bit_cast<float>(0x3B804020u), 9};

namespace {

int32_t WrapToInt32(uint32_t v)
{
    return static_cast<int32_t>(v);
}

int32_t Subtract(int32_t a, int32_t b)
{
    return WrapToInt32(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Signed division truncating toward zero; b is not 0. INT32_MIN / -1 wraps to INT32_MIN.
int32_t Divide(int32_t a, int32_t b)
{
    if (b == -1) {
        return WrapToInt32(0u - static_cast<uint32_t>(a));
    }
    return a / b;
}

// The value's width: its low bits, sign-extended for a signed width.
int32_t Narrow(int32_t v, int width, bool isSigned)
{
    uint32_t u = static_cast<uint32_t>(v);
    switch (width) {
    case 8:
        return isSigned ? static_cast<int8_t>(u & 0xFFu) : static_cast<int32_t>(u & 0xFFu);
    case 16:
        return isSigned ? static_cast<int16_t>(u & 0xFFFFu) : static_cast<int32_t>(u & 0xFFFFu);
    default:
        return v;
    }
}

// The step index q of the value clamped to the range, truncated to the value's width; the
// step is not 0.
int32_t RangeIndex(const CIntRange& range, int32_t value, int width, bool isSigned)
{
    int32_t clamped = value;
    if (clamped < range.minimum) {
        clamped = Narrow(range.minimum, width, isSigned);
    } else if (clamped > range.maximum) {
        clamped = Narrow(range.maximum, width, isSigned);
    }
    return Narrow(Divide(Subtract(clamped, range.minimum), range.step), width, isSigned);
}

// q x step + min in 32-bit wrap-around arithmetic, as a reader decodes q.
uint32_t RangeValue(const CIntRange& range, uint32_t q)
{
    return q * static_cast<uint32_t>(range.step) + static_cast<uint32_t>(range.minimum);
}

bool WriteRange(CBitWriter& writer, const CIntRange& range, int32_t value, int width, bool isSigned)
{
    uint32_t bits;
    if (!IntRangeBitCount(range, &bits)) {
        return false;
    }
    writer.WriteBits(static_cast<uint32_t>(RangeIndex(range, value, width, isSigned)), bits);
    return !writer.Failed();
}

// floor's result as an integer: truncation for values in range, the nearest limit beyond
// it, 0 for NaN.
int32_t FloatToInt32(float f)
{
    if (std::isnan(f)) {
        return 0;
    }
    if (f >= 2147483648.0f) {
        return std::numeric_limits<int32_t>::max();
    }
    if (f < -2147483648.0f) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(f);
}

}  // namespace

bool IntRangeBitCount(const CIntRange& range, uint32_t* bits)
{
    if (range.step == 0) {
        return false;
    }
    int32_t steps = Divide(Subtract(range.maximum, range.minimum), range.step);
    uint32_t s = static_cast<uint32_t>(steps) + static_cast<uint32_t>(Divide(range.step, 2));
    *bits = BitLength(s);
    return true;
}

bool WriteQuantizedInt(CBitWriter& writer, const CIntRange& range, uint8_t value)
{
    return WriteRange(writer, range, value, 8, false);
}

bool WriteQuantizedInt(CBitWriter& writer, const CIntRange& range, int8_t value)
{
    return WriteRange(writer, range, value, 8, true);
}

bool WriteQuantizedInt(CBitWriter& writer, const CIntRange& range, uint16_t value)
{
    return WriteRange(writer, range, value, 16, false);
}

bool WriteQuantizedInt(CBitWriter& writer, const CIntRange& range, int16_t value)
{
    return WriteRange(writer, range, value, 16, true);
}

bool WriteQuantizedInt(CBitWriter& writer, const CIntRange& range, int32_t value)
{
    return WriteRange(writer, range, value, 32, true);
}

bool ReadQuantizedInt(CBitReader& reader, const CIntRange& range, uint32_t* value)
{
    uint32_t bits;
    if (!IntRangeBitCount(range, &bits)) {
        return false;
    }
    uint32_t q = reader.ReadBits(bits);
    if (reader.Failed()) {
        *value = static_cast<uint32_t>(range.minimum);
    } else {
        *value = RangeValue(range, q);
    }
    return true;
}

bool QuantizedIntStored(const CIntRange& range, int32_t value, int width, bool isSigned, uint32_t* stored)
{
    uint32_t bits;
    if (!IntRangeBitCount(range, &bits)) {
        return false;
    }
    // The bits that are written: the low bits of q.
    uint32_t q = static_cast<uint32_t>(RangeIndex(range, value, width, isSigned));
    if (bits < 32) {
        q &= (uint32_t{1} << bits) - 1;
    }
    *stored = RangeValue(range, q);
    return true;
}

void WriteFixedQuantized(CBitWriter& writer, const CQuantRecord& record, float v)
{
    // Each step in its own float variable: no wider intermediate on any compiler.
    float clamped = record.minimum > v ? record.minimum : (record.maximum < v ? record.maximum : v);
    float offset = clamped - record.minimum;
    float halfStep = record.step * 0.5f;
    float shifted = offset + halfStep;
    float scaled = shifted / record.step;
    float index = std::floor(scaled);
    writer.WriteBits(static_cast<uint32_t>(FloatToInt32(index)), record.bits);
}

float ReadFixedQuantized(CBitReader& reader, const CQuantRecord& record)
{
    uint32_t q = reader.ReadBits(record.bits);
    if (reader.Failed()) {
        q = 0;
    }
    float index = static_cast<float>(q);
    float scaled = index * record.step;
    float value = scaled + record.minimum;
    return value;
}
