// Range-quantised floats and the packed three-float vector, each step in single precision
// where the encoding computes in it.
#include "types/float_codecs.h"

#include <bit>
#include <cmath>

namespace {

// A packed component: sign at bit 20, exponent field at bits 15 to 19, mantissa at 0 to 14.
constexpr uint32_t kPackedSignBit = 1u << 20;
constexpr uint32_t kPackedMantissaMask = 0x7FFFu;
constexpr uint32_t kPackedComponentMask = 0x1FFFFFu;
// The component's exponent field is the float's biased exponent less this.
constexpr uint32_t kPackedExponentBias = 112;

float FloatFromBits(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}
uint32_t BitsFromFloat(float value)
{
    return std::bit_cast<uint32_t>(value);
}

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
bool EncodePackedComponent(float value, uint32_t* c)
{
    if (value == 0.0f) {
        *c = 0;
        return true;
    }
    uint32_t bits = BitsFromFloat(value);
    uint32_t biased = (bits >> 23) & 0xFFu;
    if (biased < kPackedExponentBias || biased > kPackedExponentBias + 31) {
        return false;
    }
    uint32_t sign = bits >> 31;
    *c = (sign ? kPackedSignBit : 0u) | ((biased - kPackedExponentBias) << 15) | ((bits >> 8) & kPackedMantissaMask);
    return true;
}

// T = (maximum - minimum) / step + step x 0.5 in single precision, truncated toward zero;
// the width is the bit length of its low 32 bits. False when T is not finite (a step of 0
// lands here).
bool QuantizedWidth(const CFloatRange& range, uint32_t* width)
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
        *width = 0;
        return true;
    }
    int64_t truncated = static_cast<int64_t>(total);
    *width = BitLength(static_cast<uint32_t>(static_cast<uint64_t>(truncated)));
    return true;
}

}  // namespace

float ReadQuantizedFloat(CBitReader& reader, const CFloatRange& range)
{
    uint32_t width = 0;
    if (!QuantizedWidth(range, &width)) {
        reader.Fail();
    }
    if (reader.Failed()) {
        return range.minimum;
    }
    uint32_t q = reader.ReadBits(width);
    if (reader.Failed()) {
        return range.minimum;
    }
    // q goes through single precision first; the product and sum are formed in double.
    float steps = static_cast<float>(q);
    double value = static_cast<double>(steps) * static_cast<double>(range.step);
    value += static_cast<double>(range.minimum);
    return static_cast<float>(value);
}

void WriteQuantizedFloat(CBitWriter& writer, const CFloatRange& range, float value)
{
    uint32_t width = 0;
    if (std::isnan(value) || !QuantizedWidth(range, &width)) {
        writer.Fail();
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
        writer.Fail();
        return;
    }
    writer.WriteBits(static_cast<uint32_t>(static_cast<int64_t>(q)), width);
}

void ReadPackedVector3(CBitReader& reader, float out[3])
{
    uint32_t low = reader.ReadBits(32);
    uint32_t high = reader.ReadBits(32);
    out[0] = DecodePackedComponent(low & kPackedComponentMask);
    out[1] = DecodePackedComponent(((low >> 21) | (high << 11)) & kPackedComponentMask);
    out[2] = DecodePackedComponent((high >> 10) & kPackedComponentMask);
}

void WritePackedVector3(CBitWriter& writer, const float v[3])
{
    uint32_t c[3];
    for (int i = 0; i < 3; ++i) {
        if (!EncodePackedComponent(v[i], &c[i])) {
            writer.Fail();
            return;
        }
    }
    writer.WriteBits(c[0] | (c[1] << 21), 32);
    writer.WriteBits((c[1] >> 11) | (c[2] << 10), 32);
}
