// The float codecs: the packed three-float vector and range-quantised floats.
#include "types/float_codecs.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace {

uint32_t Bits(float value)
{
    // Comparing bit patterns tells -0 from +0 and demands exact values.
    return std::bit_cast<uint32_t>(value);
}

}  // namespace

TEST(FloatCodecs, PackedVectorComponents)
{
    CByteBuffer buffer(16);
    CBitWriter writer(buffer);
    const float v[3] = {1.0f, -2.0f, 0.0f};
    // Three 21-bit components make 63 bits, so 8 bytes are used and the last bit is a 0 pad.
    WritePackedVector3(writer, v);
    ASSERT_EQ(buffer.Used(), 8u);
    CBitReader raw(buffer.Data(), 8);
    EXPECT_EQ(raw.ReadBits(21), 0x78000u);
    EXPECT_EQ(raw.ReadBits(21), 0x180000u);
    EXPECT_EQ(raw.ReadBits(21), 0u);
    EXPECT_EQ(raw.ReadBits(1), 0u);

    const struct {
        float in;
        uint32_t component;
        float out;
    } cases[] = {
        {0.5f, 0x70000, 0.5f},
        {-0.0f, 0, 0.0f},
        {3.14159f, 0x8490F, std::bit_cast<float>(0x40490F0Fu)},  // about 3.1415441
        {131071.99f, 0xFFFFF, std::bit_cast<float>(0x47FFFFFFu)},
        {std::ldexp(1.0f, -14), 0x8000, std::ldexp(1.0f, -14)},
    };
    for (const auto& c : cases) {
        CByteBuffer one(16);
        CBitWriter w(one);
        const float in[3] = {c.in, c.in, c.in};
        WritePackedVector3(w, in);
        ASSERT_FALSE(w.Failed()) << c.in;
        CBitReader r(one.Data(), one.Used());
        EXPECT_EQ(r.ReadBits(21), c.component) << c.in;
        r.SetPosition(0);
        float out[3];
        ReadPackedVector3(r, out);
        for (float f : out) {
            EXPECT_EQ(Bits(f), Bits(c.out)) << c.in;
        }
    }
    EXPECT_NEAR(std::bit_cast<float>(0x40490F0Fu), 3.1415441f, 1e-7f);

    const float outside[] = {131072.0f,
                             -1e10f,
                             std::ldexp(1.0f, -16),
                             1e-40f,
                             std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
    // One component out of range, whether 2^17 and above, below 2^-14, infinite or NaN, fails the
    // whole write. Nothing is committed, even though the first component is valid.
    for (float f : outside) {
        CByteBuffer none(16);
        CBitWriter w(none);
        const float in[3] = {1.0f, f, 1.0f};
        WritePackedVector3(w, in);
        EXPECT_TRUE(w.Failed()) << f;
        EXPECT_EQ(none.Used(), 0u) << f;
    }

    // The 32 bits cover the first 21-bit component, here 0x78000 read from the low bits (1.0), and
    // part of the second. The reader still fills all three outputs and reports failure.
    const uint8_t half[4] = {0x00, 0x80, 0x07, 0x00};
    CBitReader cut(half, sizeof half);
    float out[3] = {9, 9, 9};
    ReadPackedVector3(cut, out);
    EXPECT_TRUE(cut.Failed());
    EXPECT_EQ(out[0], 1.0f) << "the low half was read";
    EXPECT_EQ(out[2], 0.0f) << "the missing half counts as zeros";
}

TEST(FloatCodecs, QuantizedFloats)
{
    const CFloatRange tenths{0.0f, 10.0f, 0.5f};  // T = 20.25 -> 20, 5 bits
    const struct {
        float in;
        uint32_t q;
        float out;
    } cases[] = {
        {3.3f, 7, 3.5f}, {-4.0f, 0, 0.0f}, {0.24f, 0, 0.0f}, {0.25f, 1, 0.5f}, {10.0f, 20, 10.0f}, {99.0f, 20, 10.0f},
    };
    for (const auto& c : cases) {
        CByteBuffer buffer(16);
        CBitWriter writer(buffer);
        WriteQuantizedFloat(writer, tenths, c.in);
        ASSERT_FALSE(writer.Failed()) << c.in;
        // Every value takes the same 5 bits, so the width depends only on the range.
        EXPECT_EQ(writer.Position(), 5u);
        CBitReader raw(buffer.Data(), buffer.Used());
        EXPECT_EQ(raw.ReadBits(5), c.q) << c.in;
        CBitReader reader(buffer.Data(), buffer.Used());
        EXPECT_EQ(ReadQuantizedFloat(reader, tenths), c.out) << c.in;
    }

    // The step's half, not 0.5, widens T: {0, 1, 0.001} gives 1000.0005 -> 1000, 10 bits.
    const CFloatRange fine{0.0f, 1.0f, 0.001f};
    CByteBuffer buffer(16);
    CBitWriter writer(buffer);
    WriteQuantizedFloat(writer, fine, 1.0f);
    EXPECT_EQ(writer.Position(), 10u);
    CBitReader reader(buffer.Data(), buffer.Used());
    EXPECT_EQ(reader.ReadBits(10), 1000u);
    reader.SetPosition(0);
    // The expected value is the product formed in double from the float step and then rounded to
    // float.
    EXPECT_EQ(ReadQuantizedFloat(reader, fine), static_cast<float>(1000.0 * static_cast<double>(0.001f)));

    // Single precision where the format says so: in double, 0.25 would round down to 2
    // steps of 0.1, and 21 x 0.1 - 7.3 formed in float would read -5.1999998.
    const CFloatRange tenth{0.0f, 10.0f, 0.1f};  // T = 100.05 -> 100, 7 bits
    CByteBuffer rounding(16);
    CBitWriter rounder(rounding);
    WriteQuantizedFloat(rounder, tenth, 0.25f);
    EXPECT_EQ(rounder.Position(), 7u);
    CBitReader roundRaw(rounding.Data(), rounding.Used());
    EXPECT_EQ(roundRaw.ReadBits(7), 3u);
    const uint8_t twentyOne[1] = {21};
    CBitReader offset(twentyOne, 1);
    EXPECT_EQ(Bits(ReadQuantizedFloat(offset, {-7.3f, 10.0f, 0.1f})), 0xC0A66667u);  // -5.2000003

    // A range of width 0 writes nothing and reads its minimum.
    const CFloatRange point{5.0f, 5.0f, 1.0f};
    CByteBuffer empty(16);
    CBitWriter none(empty);
    WriteQuantizedFloat(none, point, 7.0f);
    EXPECT_FALSE(none.Failed());
    EXPECT_EQ(none.Position(), 0u);
    // A width-0 read takes no bits, so a reader over no bytes neither fails nor moves.
    CBitReader nothing(nullptr, 0);
    EXPECT_EQ(ReadQuantizedFloat(nothing, point), 5.0f);
    EXPECT_FALSE(nothing.Failed());
    // The same empty reader cannot supply 5 bits, so the read fails and falls back to the range's
    // minimum.
    EXPECT_EQ(ReadQuantizedFloat(nothing, tenths), 0.0f) << "the minimum on failure";
    EXPECT_TRUE(nothing.Failed());

    // T beyond 2^63 is still an integer, a multiple of 2^40: its low 32 bits are 0, so the
    // width is 0 and the range reads its minimum without a bit; only the minimum (q = 0.5)
    // can be written.
    const CFloatRange vast{-2.0f, 1e30f, 1.0f};
    CBitReader vastReader(nullptr, 0);
    EXPECT_EQ(ReadQuantizedFloat(vastReader, vast), -2.0f);
    EXPECT_FALSE(vastReader.Failed());
    CByteBuffer vastBytes(16);
    CBitWriter vastWriter(vastBytes);
    WriteQuantizedFloat(vastWriter, vast, -2.0f);
    EXPECT_FALSE(vastWriter.Failed());
    EXPECT_EQ(vastWriter.Position(), 0u);
}

TEST(FloatCodecs, QuantizedValuesTheWidthCannotHoldFailTheWrite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        CFloatRange range;
        float value;
    } cases[] = {
        {{0.0f, 7.75f, 0.5f}, 7.75f},  // T = 15.75 -> 4 bits, but q rounds up to 16
        {{0.0f, 10.0f, 0.0f}, 1.0f},   // step 0
        {{0.0f, 0.0f, 0.0f}, 0.0f},    // 0 / 0
        {{0.0f, inf, 1.0f}, 1.0f},     {{0.0f, 10.0f, 0.5f}, nan},
        {{0.0f, 3e38f, 1e-30f}, 1.0f},  // T overflows to infinity
        {{0.0f, 1e30f, 1.0f}, 1.0f},    // T finite, beyond any 64-bit integer
    };
    // Each of these writes fails without leaving any byte in the buffer.
    for (const auto& c : cases) {
        CByteBuffer buffer(16);
        CBitWriter writer(buffer);
        WriteQuantizedFloat(writer, c.range, c.value);
        EXPECT_TRUE(writer.Failed()) << c.range.maximum << " " << c.range.step << " " << c.value;
        EXPECT_EQ(buffer.Used(), 0u);
    }
    const uint8_t zeros[8] = {};
    // The step is 0, so the read fails and returns the minimum, even though eight bytes are
    // available.
    CBitReader reader(zeros, sizeof zeros);
    EXPECT_EQ(ReadQuantizedFloat(reader, {2.0f, 10.0f, 0.0f}), 2.0f);
    EXPECT_TRUE(reader.Failed()) << "a range without a width cannot be read either";
}
