// CBitReader and CBitWriter: raw fields, sticky failure, and the compound encodings.
#include "format/bit_stream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const CByteBuffer& buffer)
{
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Used());
}

uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

// Set bits above a field of the width, which the writer must leave out.
uint32_t BitsAbove(uint32_t width) { return width >= 32 ? 0 : ~0u << width; }

}  // namespace

TEST(BitReader, ReadsAcrossBytesAndFailsStickily)
{
    const uint8_t block[5] = {0xA5, 0x3C, 0xF0, 0x0F, 0x96};
    CBitReader reader(block, sizeof block);
    reader.SetPosition(3);
    EXPECT_EQ(reader.ReadBits(32), 0xC1FE0794u) << "bits 3 to 34";
    EXPECT_EQ(reader.Position(), 35u);
    EXPECT_EQ(reader.ReadBits(6), 0u) << "35 + 6 > 40";
    EXPECT_TRUE(reader.Failed());
    EXPECT_EQ(reader.Position(), 35u);
    EXPECT_EQ(reader.ReadBits(5), 0u) << "fits, but the reader has failed";
    EXPECT_EQ(reader.Position(), 35u);

    const uint8_t abcd[2] = {0xAB, 0xCD};
    CBitReader nibble(abcd, 2);
    nibble.SetPosition(4);
    EXPECT_EQ(nibble.ReadBits(12), 0xCDAu);
    EXPECT_EQ(nibble.ReadBits(0), 0u);
    EXPECT_FALSE(nibble.Failed()) << "a 0-bit read at the very end is fine";
    EXPECT_EQ(nibble.ReadBits(33), 0u);
    EXPECT_TRUE(nibble.Failed()) << "no field is wider than 32 bits";

    CBitReader empty(nullptr, 0);
    EXPECT_EQ(empty.ReadBits(1), 0u);
    EXPECT_TRUE(empty.Failed());
}

TEST(BitWriter, PacksFieldsLeastSignificantBitFirst)
{
    CByteBuffer buffer(16);
    CBitWriter writer(buffer);
    writer.WriteBits(5, 3);
    writer.WriteBits(3, 5);
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{0x1D}));

    writer.WriteBits(0xFFFFFFFFu, 0);
    EXPECT_EQ(buffer.Used(), 1u) << "a 0-bit write touches nothing";
    writer.WriteBits(0xFFFFFFFFu, 3);
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{0x1D, 0x07})) << "unused high bits stay zero";
    writer.WriteBits(0x12345678u, 32);
    writer.WriteBits(0xFFFFFFFFu, 1);
    EXPECT_EQ(writer.Position(), 44u);
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{0x1D, 0xC7, 0xB3, 0xA2, 0x91, 0x08}));
}

TEST(BitWriter, AppendsAfterTheBytesInUseAndStopsOnceFailed)
{
    CByteBuffer buffer(16);
    ASSERT_TRUE(buffer.Grow(2));
    buffer.Data()[0] = 0xEE;
    buffer.SetUsed(1);
    CBitWriter writer(buffer);
    EXPECT_EQ(writer.Position(), 8u);
    writer.WriteBits(0x1234, 16);
    writer.WriteBits(1, 33);
    EXPECT_TRUE(writer.Failed());
    writer.WriteBits(0xFF, 8);
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{0xEE, 0x34, 0x12}));
}

TEST(BitStream, FieldsOfEveryWidthAndOffsetRoundTrip)
{
    struct Field {
        uint32_t value;
        uint32_t width;
    };
    std::vector<Field> fields;
    uint32_t seed = 12345;
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        uint32_t width = (seed >> 8) % 33;
        seed = seed * 1664525u + 1013904223u;
        uint32_t value = width == 32 ? seed : seed & ((1u << width) - 1);
        fields.push_back({value, width});
    }
    CByteBuffer buffer(64);
    CBitWriter writer(buffer);
    for (const Field& field : fields) {
        writer.WriteBits(field.value | BitsAbove(field.width), field.width);
    }
    ASSERT_FALSE(writer.Failed());
    EXPECT_EQ(buffer.Used(), (writer.Position() + 7) / 8);
    CBitReader reader(buffer.Data(), buffer.Used());
    for (size_t i = 0; i < fields.size(); ++i) {
        ASSERT_EQ(reader.ReadBits(fields[i].width), fields[i].value) << i;
    }
    EXPECT_FALSE(reader.Failed());
    EXPECT_LT(reader.BitsLeft(), 8u);
}

TEST(BitStream, FieldsLandOnTheSameBitsAsWrittenOneByOne)
{
    // Fields are moved through eight-byte words inside the block and a byte at a time at
    // its end; both must put bit k of a field at stream bit p + k, which a plain list of
    // bits spells out.
    std::vector<bool> expected;
    CByteBuffer buffer(24);
    CBitWriter writer(buffer);
    uint32_t seed = 777;
    for (int i = 0; i < 300; ++i) {
        seed = seed * 1664525u + 1013904223u;
        uint32_t width = (seed >> 8) % 33;
        seed = seed * 1664525u + 1013904223u;
        writer.WriteBits(seed, width);
        for (uint32_t k = 0; k < width; ++k) {
            expected.push_back(((seed >> k) & 1u) != 0);
        }
    }
    ASSERT_FALSE(writer.Failed());
    std::vector<uint8_t> bytes((expected.size() + 7) / 8, 0);
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i]) {
            bytes[i / 8] = static_cast<uint8_t>(bytes[i / 8] | (1u << (i % 8)));
        }
    }
    EXPECT_EQ(Bytes(buffer), bytes);
    // Reading every width at every offset near the start, the middle and the end.
    for (size_t start : {size_t{0}, expected.size() / 2, expected.size() - 40}) {
        for (uint32_t offset = 0; offset < 8; ++offset) {
            for (uint32_t width = 0; width <= 32; ++width) {
                CBitReader reader(buffer.Data(), buffer.Used());
                reader.SetPosition(start + offset);
                uint32_t want = 0;
                for (uint32_t k = 0; k < width; ++k) {
                    want |= static_cast<uint32_t>(expected[start + offset + k]) << k;
                }
                ASSERT_EQ(reader.ReadBits(width), want) << start << " " << offset << " " << width;
            }
        }
    }
}

TEST(BitStream, VarUIntTakesFiveBitsPlusItsBitLength)
{
    const struct {
        uint32_t value;
        uint64_t bits;
    } cases[] = {{0, 5}, {1, 6}, {2, 7}, {3, 7}, {0x7F, 12}, {0x12345, 22}, {0x7FFFFFFF, 36}};
    for (const auto& c : cases) {
        CByteBuffer buffer(16);
        CBitWriter writer(buffer);
        writer.WriteVarUInt(c.value);
        writer.WriteBits(1, 1);
        ASSERT_FALSE(writer.Failed()) << c.value;
        EXPECT_EQ(writer.Position(), c.bits + 1) << c.value;
        CBitReader reader(buffer.Data(), buffer.Used());
        EXPECT_EQ(reader.ReadVarUInt(), c.value);
        EXPECT_EQ(reader.ReadBits(1), 1u);
        EXPECT_FALSE(reader.Failed());
    }
    CByteBuffer one(16);
    CBitWriter writer(one);
    writer.WriteVarUInt(1);
    EXPECT_EQ(Bytes(one), (std::vector<uint8_t>{0x21})) << "width 1 (00001), then the bit 1";

    CByteBuffer wide(16);
    CBitWriter tooWide(wide);
    tooWide.WriteVarUInt(0x80000000u);
    EXPECT_TRUE(tooWide.Failed()) << "a bit length of 32 does not fit the width field";
    EXPECT_EQ(wide.Used(), 0u);
}

TEST(BitStream, StringsRoundTripAndStopAtTheFirstZeroByte)
{
    CByteBuffer buffer(16);
    CBitWriter writer(buffer);
    writer.WriteString("");
    EXPECT_EQ(writer.Position(), 5u) << "the empty string is 5 zero bits";
    writer.WriteString("cA");
    writer.WriteString("a\0bc", 4);
    writer.WriteString("after");
    ASSERT_FALSE(writer.Failed());

    CBitReader reader(buffer.Data(), buffer.Used());
    TStringBufferA<8> text;
    text.Assign("old");
    reader.ReadString(text);
    EXPECT_STREQ(text.Data(), "");
    EXPECT_EQ(text.Length(), 0u);
    reader.ReadString(text);
    EXPECT_STREQ(text.Data(), "cA");
    uint64_t before = reader.Position();
    reader.ReadString(text);
    EXPECT_STREQ(text.Data(), "a");
    EXPECT_EQ(text.Length(), 1u);
    EXPECT_EQ(reader.Position(), before + 5 + 3 + 32) << "all four bytes are consumed";
    CStringBufferA after;
    reader.ReadString(after);
    EXPECT_STREQ(after.Data(), "after");
    EXPECT_FALSE(reader.Failed());
}

TEST(BitStream, StringsOfEveryLengthAtEveryBitOffset)
{
    // Strings are copied whole on a byte boundary and a word at a time elsewhere.
    for (uint32_t offset = 0; offset < 8; ++offset) {
        CByteBuffer buffer(16);
        CBitWriter writer(buffer);
        writer.WriteBits(0x5A, offset);
        std::string all = "0123456789abcdefghijklmnopqrstuvwxyz";
        for (size_t length = 0; length <= all.size(); ++length) {
            writer.WriteString(all.c_str(), length);
        }
        ASSERT_FALSE(writer.Failed());
        CBitReader reader(buffer.Data(), buffer.Used());
        EXPECT_EQ(reader.ReadBits(offset), 0x5Au & ((1u << offset) - 1));
        for (size_t length = 0; length <= all.size(); ++length) {
            CStringBufferA text;
            reader.ReadString(text);
            ASSERT_EQ(std::string(text.Data(), text.Length()), all.substr(0, length)) << offset;
        }
        EXPECT_FALSE(reader.Failed());
    }
}

TEST(BitStream, StringLongerThanTheStreamFailsBeforeReserving)
{
    // Width 31, length 0x7FFFFFFF, then two bytes: far too short for the length.
    CByteBuffer buffer(16);
    CBitWriter writer(buffer);
    writer.WriteBits(31, 5);
    writer.WriteBits(0x7FFFFFFF, 31);
    writer.WriteBits(0x4241, 16);
    CBitReader reader(buffer.Data(), buffer.Used());
    TStringBufferA<8> text;
    text.Assign("keep");
    reader.ReadString(text);
    EXPECT_TRUE(reader.Failed());
    EXPECT_STREQ(text.Data(), "keep");
    EXPECT_LE(text.Capacity(), 8u) << "nothing was reserved";
    EXPECT_EQ(reader.Position(), 36u) << "no byte was read";

    // Width 2, length 3, and only 17 bits after them.
    const uint8_t shortByOne[] = {0x02 | (3 << 5), 'a', 'b', 0};
    CBitReader cut(shortByOne, 3);
    cut.ReadString(text);
    EXPECT_TRUE(cut.Failed());
    EXPECT_STREQ(text.Data(), "keep");
}

TEST(BitStream, FloatsAreTheirThirtyTwoBits)
{
    CByteBuffer buffer(16);
    CBitWriter writer(buffer);
    writer.WriteFloat(1.0f);
    writer.WriteFloat(-0.0f);
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x80}));
    CBitReader reader(buffer.Data(), buffer.Used());
    EXPECT_EQ(Bits(reader.ReadFloat()), Bits(1.0f));
    EXPECT_EQ(Bits(reader.ReadFloat()), Bits(-0.0f));
    EXPECT_EQ(Bits(reader.ReadFloat()), 0u);
    EXPECT_TRUE(reader.Failed());
}

TEST(BitStream, PackedVectorComponents)
{
    CByteBuffer buffer(16);
    CBitWriter writer(buffer);
    const float v[3] = {1.0f, -2.0f, 0.0f};
    writer.WritePackedVector3(v);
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
        w.WritePackedVector3(in);
        ASSERT_FALSE(w.Failed()) << c.in;
        CBitReader r(one.Data(), one.Used());
        EXPECT_EQ(r.ReadBits(21), c.component) << c.in;
        r.SetPosition(0);
        float out[3];
        r.ReadPackedVector3(out);
        for (float f : out) {
            EXPECT_EQ(Bits(f), Bits(c.out)) << c.in;
        }
    }
    EXPECT_NEAR(std::bit_cast<float>(0x40490F0Fu), 3.1415441f, 1e-7f);

    const float outside[] = {131072.0f, -1e10f, std::ldexp(1.0f, -16), 1e-40f,
                             std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    for (float f : outside) {
        CByteBuffer none(16);
        CBitWriter w(none);
        const float in[3] = {1.0f, f, 1.0f};
        w.WritePackedVector3(in);
        EXPECT_TRUE(w.Failed()) << f;
        EXPECT_EQ(none.Used(), 0u) << f;
    }

    const uint8_t half[4] = {0x00, 0x80, 0x07, 0x00};
    CBitReader cut(half, sizeof half);
    float out[3] = {9, 9, 9};
    cut.ReadPackedVector3(out);
    EXPECT_TRUE(cut.Failed());
    EXPECT_EQ(out[0], 1.0f) << "the low half was read";
    EXPECT_EQ(out[2], 0.0f) << "the missing half counts as zeros";
}

TEST(BitStream, QuantizedFloats)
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
        writer.WriteQuantizedFloat(tenths, c.in);
        ASSERT_FALSE(writer.Failed()) << c.in;
        EXPECT_EQ(writer.Position(), 5u);
        CBitReader raw(buffer.Data(), buffer.Used());
        EXPECT_EQ(raw.ReadBits(5), c.q) << c.in;
        CBitReader reader(buffer.Data(), buffer.Used());
        EXPECT_EQ(reader.ReadQuantizedFloat(tenths), c.out) << c.in;
    }

    // The step's half, not 0.5, widens T: {0, 1, 0.001} gives 1000.0005 -> 1000, 10 bits.
    const CFloatRange fine{0.0f, 1.0f, 0.001f};
    CByteBuffer buffer(16);
    CBitWriter writer(buffer);
    writer.WriteQuantizedFloat(fine, 1.0f);
    EXPECT_EQ(writer.Position(), 10u);
    CBitReader reader(buffer.Data(), buffer.Used());
    EXPECT_EQ(reader.ReadBits(10), 1000u);
    reader.SetPosition(0);
    EXPECT_EQ(reader.ReadQuantizedFloat(fine), static_cast<float>(1000.0 * static_cast<double>(0.001f)));

    // Single precision where the format says so: in double, 0.25 would round down to 2
    // steps of 0.1, and 21 x 0.1 - 7.3 formed in float would read -5.1999998.
    const CFloatRange tenth{0.0f, 10.0f, 0.1f};  // T = 100.05 -> 100, 7 bits
    CByteBuffer rounding(16);
    CBitWriter rounder(rounding);
    rounder.WriteQuantizedFloat(tenth, 0.25f);
    EXPECT_EQ(rounder.Position(), 7u);
    CBitReader roundRaw(rounding.Data(), rounding.Used());
    EXPECT_EQ(roundRaw.ReadBits(7), 3u);
    const uint8_t twentyOne[1] = {21};
    CBitReader offset(twentyOne, 1);
    EXPECT_EQ(Bits(offset.ReadQuantizedFloat({-7.3f, 10.0f, 0.1f})), 0xC0A66667u);  // -5.2000003

    // A range of width 0 writes nothing and reads its minimum.
    const CFloatRange point{5.0f, 5.0f, 1.0f};
    CByteBuffer empty(16);
    CBitWriter none(empty);
    none.WriteQuantizedFloat(point, 7.0f);
    EXPECT_FALSE(none.Failed());
    EXPECT_EQ(none.Position(), 0u);
    CBitReader nothing(nullptr, 0);
    EXPECT_EQ(nothing.ReadQuantizedFloat(point), 5.0f);
    EXPECT_FALSE(nothing.Failed());
    EXPECT_EQ(nothing.ReadQuantizedFloat(tenths), 0.0f) << "the minimum on failure";
    EXPECT_TRUE(nothing.Failed());

    // T beyond 2^63 is still an integer, a multiple of 2^40: its low 32 bits are 0, so the
    // width is 0 and the range reads its minimum without a bit; only the minimum (q = 0.5)
    // can be written.
    const CFloatRange vast{-2.0f, 1e30f, 1.0f};
    CBitReader vastReader(nullptr, 0);
    EXPECT_EQ(vastReader.ReadQuantizedFloat(vast), -2.0f);
    EXPECT_FALSE(vastReader.Failed());
    CByteBuffer vastBytes(16);
    CBitWriter vastWriter(vastBytes);
    vastWriter.WriteQuantizedFloat(vast, -2.0f);
    EXPECT_FALSE(vastWriter.Failed());
    EXPECT_EQ(vastWriter.Position(), 0u);
}

TEST(BitStream, QuantizedValuesTheWidthCannotHoldFailTheWrite)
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
        {{0.0f, inf, 1.0f}, 1.0f},
        {{0.0f, 10.0f, 0.5f}, nan},
        {{0.0f, 3e38f, 1e-30f}, 1.0f},  // T overflows to infinity
        {{0.0f, 1e30f, 1.0f}, 1.0f},    // T finite, beyond any 64-bit integer
    };
    for (const auto& c : cases) {
        CByteBuffer buffer(16);
        CBitWriter writer(buffer);
        writer.WriteQuantizedFloat(c.range, c.value);
        EXPECT_TRUE(writer.Failed()) << c.range.maximum << " " << c.range.step << " " << c.value;
        EXPECT_EQ(buffer.Used(), 0u);
    }
    const uint8_t zeros[8] = {};
    CBitReader reader(zeros, sizeof zeros);
    EXPECT_EQ(reader.ReadQuantizedFloat({2.0f, 10.0f, 0.0f}), 2.0f);
    EXPECT_TRUE(reader.Failed()) << "a range without a width cannot be read either";
}
