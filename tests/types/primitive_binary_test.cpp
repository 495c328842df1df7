// The primitive types' binary forms: the bits each encoding writes, what reading them back
// gives, unsupported encodings, values that cannot be encoded, and short input.
#include <cmath>
#include <limits>
#include <vector>

#include "types/type_test_util.h"

namespace {

constexpr uint32_t kAnyEncoding = 9;

struct BinaryCase {
    const char* type;
    CFieldDesc field;
    std::vector<uint32_t> payload;  // 32-bit words; bytes and words in the low bits
    std::vector<BitField> bits;
    std::vector<uint32_t> readBack;  // empty: the payload itself
};

CFieldDesc FloatRangeField(float minimum, float maximum, float step)
{
    CFieldDesc field = MakeField(kEncodingFloatRange);
    field.floatRange = {minimum, maximum, step};
    return field;
}

std::vector<uint32_t> Floats(std::initializer_list<float> values)
{
    std::vector<uint32_t> words;
    for (float f : values) {
        words.push_back(FloatBits(f));
    }
    return words;
}

void SetPayload(CValueNode& node, const std::vector<uint32_t>& words)
{
    for (size_t i = 0; i < words.size(); ++i) {
        node.SetU32(words[i], static_cast<int>(i));
    }
}

// Writes the case's payload, checks the fields, reads the bits into a fresh node and
// compares the payload words.
void RunCase(const BinaryCase& c)
{
    SCOPED_TRACE(c.type);
    const CBuiltinType* type = Builtin(c.type);
    ASSERT_NE(type, nullptr);
    NodePtr value = MakeValue(c.type);
    SetPayload(*value, c.payload);
    CByteBuffer bytes;
    CBitWriter writer(bytes);
    ASSERT_TRUE(type->WriteBinary(writer, c.field, *value));
    EXPECT_TRUE(HoldsFields(bytes, writer.Position(), c.bits));

    NodePtr back = MakeValue(c.type);
    CBitReader reader(bytes.Data(), bytes.Used());
    ASSERT_TRUE(type->ReadBinary(reader, c.field, *back));
    EXPECT_EQ(reader.Position(), writer.Position());
    const std::vector<uint32_t>& expected = c.readBack.empty() ? c.payload : c.readBack;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(back->U32(static_cast<int>(i)), expected[i]) << "word " << i;
    }
}

}  // namespace

TEST(PrimitiveBinary, IntegerForms)
{
    const BinaryCase cases[] = {
        {"cBool", MakeField(kAnyEncoding), {1}, {{1, 1}}, {}},
        {"cBool", MakeField(0), {0}, {{1, 0}}, {}},
        {"cByte", MakeField(0), {0xAB}, {{8, 0xAB}}, {}},
        // -128..127 step 1 takes 8 bits; -1 is step 127.
        {"cByte", IntRangeField(-128, 127, 1), {0xFF}, {{8, 127}}, {}},
        // 0..255 step 2: s = 127 + 1 = 128, 8 bits, not 7.
        {"cByte", IntRangeField(0, 255, 2, true), {255}, {{8, 127}}, {254}},
        // max = min: no bits; reading gives the minimum.
        {"cByte", IntRangeField(5, 5, 1, true), {9}, {}, {5}},
        // Clamped to the maximum: 10..20 takes 4 bits.
        {"cByte", IntRangeField(10, 20, 1, true), {200}, {{4, 10}}, {20}},
        {"cByte", IntRangeField(10, 20, 1, true), {3}, {{4, 0}}, {10}},
        {"cByte", MakeField(kEncodingVarUInt, true), {200}, {{5, 8}, {8, 200}}, {}},
        {"cByte", MakeField(kEncodingVarUInt), {5}, {{5, 3}, {3, 5}}, {}},
        {"cByte", MakeField(kEncodingVarUInt), {0}, {{5, 0}}, {}},
        // A signed byte writes its own 8 bits: -56 is the varuint 200, -1 is 255.
        {"cByte", MakeField(kEncodingVarUInt), {0xC8}, {{5, 8}, {8, 200}}, {}},
        {"cByte", MakeField(kEncodingVarUInt), {0xFF}, {{5, 8}, {8, 255}}, {}},
        {"cShort", MakeField(0), {0xBEEF}, {{16, 0xBEEF}}, {}},
        // -1000..1000 step 10: s = 200 + 5, 8 bits; -5 is step 99, read back as -10.
        {"cShort", IntRangeField(-1000, 1000, 10), {0xFFFB}, {{8, 99}}, {0xFFF6}},
        {"cShort", IntRangeField(0, 60000, 1, true), {50000}, {{16, 50000}}, {}},
        {"cShort", MakeField(kEncodingVarUInt, true), {0x8000}, {{5, 16}, {16, 0x8000}}, {}},
        {"cShort", MakeField(kEncodingVarUInt), {0x8000}, {{5, 16}, {16, 0x8000}}, {}},
        {"cShort", MakeField(kEncodingVarUInt), {0xFFFE}, {{5, 16}, {16, 0xFFFE}}, {}},
        {"cInt", MakeField(0), {0x80000001u}, {{32, 0x80000001u}}, {}},
        {"cInt", IntRangeField(-100, 100, 1), {0xFFFFFF9Cu}, {{8, 0}}, {}},
        // The whole 32-bit range: max - min wraps to -1, 32 bits; 0 is step 2^31.
        {"cInt", IntRangeField(INT32_MIN, INT32_MAX, 1), {0}, {{32, 0x80000000u}}, {}},
        {"cInt", IntRangeField(INT32_MIN, INT32_MAX, 1), {0x7FFFFFFFu}, {{32, 0xFFFFFFFFu}}, {}},
        // INT32_MIN / -1 wraps instead of trapping: 5 clamps to 0, q = 2^31 / -1.
        {"cInt", IntRangeField(INT32_MIN, 0, -1), {5}, {{32, 0x80000000u}}, {0}},
        {"cInt", MakeField(kEncodingVarUInt), {123}, {{5, 7}, {7, 123}}, {}},
        {"cInt", MakeField(kEncodingVarUInt), {0x7FFFFFFFu}, {{5, 31}, {31, 0x7FFFFFFFu}}, {}},
    };
    for (const BinaryCase& c : cases) {
        RunCase(c);
    }
}

TEST(PrimitiveBinary, FloatForms)
{
    const BinaryCase cases[] = {
        // Raw floats keep their exact bit patterns, NaN payloads included.
        {"cFloat", MakeField(0), {0x7FC00001u}, {{32, 0x7FC00001u}}, {}},
        {"cAngle", MakeField(0), Floats({-2.5f}), {{32, 0xC0200000u}}, {}},
        {"cFloat", FloatRangeField(0.0f, 1.0f, 0.25f), Floats({0.5f}), {{3, 2}}, {}},
        {"cVector2", MakeField(kAnyEncoding), Floats({1.0f, -1.0f}), {{32, 0x3F800000u}, {32, 0xBF800000u}}, {}},
        {"cVector3",
         MakeField(0),
         Floats({1.0f, 2.0f, 3.0f}),
         {{32, 0x3F800000u}, {32, 0x40000000u}, {32, 0x40400000u}},
         {}},
        // Encoding 4: 21 + 17 + 21 bits. (0,0,0) reads back as the nearest steps.
        {"cVector3",
         MakeField(4),
         Floats({0.0f, 0.0f, 0.0f}),
         {{21, 1048576}, {17, 19661}, {21, 1048576}},
         {0x3B200000u, 0x3B2F0000u, 0x3B200000u}},
        // Clamped to -5500..5500 and -150..850.
        {"cVector3",
         MakeField(4),
         Floats({9999.0f, -9999.0f, -6000.0f}),
         {{21, 2097151}, {17, 0}, {21, 0}},
         Floats({5500.0f, -150.0f, -5500.0f})},
        {"cVector3",
         MakeField(4),
         Floats({1.5f, 100.25f, 5500.0f}),
         {{21, 1048862}, {17, 32801}, {21, 2097151}},
         {0x3FC05000u, 0x42C881E2u, FloatBits(5500.0f)}},
        // NaN and infinities quantise to defined steps.
        {"cVector3",
         MakeField(4),
         Floats({std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                 -std::numeric_limits<float>::infinity()}),
         {{21, 0}, {17, 131071}, {21, 0}},
         Floats({-5500.0f, 850.0f, -5500.0f})},
        // Encodings 5 and 6: 7 bits each; 10 is step 99, below 0.1 is step 0.
        {"cVector3",
         MakeField(5),
         Floats({10.0f, 0.05f, 1.0f}),
         {{7, 99}, {7, 0}, {7, 9}},
         {0x41200001u, 0x3DCCCCCDu, 0x3F800000u}},
        {"cVector3",
         MakeField(6),
         Floats({5.55f, 0.1f, 50.0f}),
         {{7, 55}, {7, 0}, {7, 99}},
         {0x40B33333u, 0x3DCCCCCDu, 0x41200001u}},
        {"cVector4",
         MakeField(kAnyEncoding),
         Floats({1, 2, 3, 4}),
         {{32, 0x3F800000u}, {32, 0x40000000u}, {32, 0x40400000u}, {32, 0x40800000u}},
         {}},
        {"cColor", MakeField(3), Floats({0.5f, 0, 0, 1}), {{32, 0x3F000000u}, {32, 0}, {32, 0}, {32, 0x3F800000u}}, {}},
        {"cQuat", MakeField(0), Floats({0, 0, 0, 1}), {{32, 0}, {32, 0}, {32, 0}, {32, 0x3F800000u}}, {}},
        // Encoding 7: 9 bits each; 1.0 is 511 and reads back as 1.0; 0.0 is 256 and reads
        // back as about 0.00196.
        {"cQuat",
         MakeField(7),
         Floats({1.0f, 0.0f, -1.0f, 0.5f}),
         {{9, 511}, {9, 256}, {9, 0}, {9, 383}},
         {0x3F800000u, 0x3B004000u, 0xBF800000u, 0x3EFF7FC0u}},
        {"cAxisAlignedBoundingBox",
         MakeField(kAnyEncoding),
         Floats({1, 2, 3, 4, 5, 6}),
         {{32, 0x3F800000u},
          {32, 0x40000000u},
          {32, 0x40400000u},
          {32, 0x40800000u},
          {32, 0x40A00000u},
          {32, 0x40C00000u}},
         {}},
    };
    for (const BinaryCase& c : cases) {
        RunCase(c);
    }
    EXPECT_NEAR(std::bit_cast<float>(0x3B004000u), 0.00196f, 0.00001f);
}

TEST(PrimitiveBinary, PackedVectorRoundTrips)
{
    NodePtr value = MakeValue("cVector3");
    SetPayload(*value, Floats({1.0f, -2.0f, 0.5f}));
    CByteBuffer bytes;
    CBitWriter writer(bytes);
    ASSERT_TRUE(Builtin("cVector3")->WriteBinary(writer, MakeField(8), *value));
    EXPECT_EQ(writer.Position(), 64u);
    NodePtr back = MakeValue("cVector3");
    CBitReader reader(bytes.Data(), bytes.Used());
    ASSERT_TRUE(Builtin("cVector3")->ReadBinary(reader, MakeField(8), *back));
    EXPECT_EQ(back->F32(0), 1.0f);
    EXPECT_EQ(back->F32(1), -2.0f);
    EXPECT_EQ(back->F32(2), 0.5f);
}

TEST(PrimitiveBinary, ReferenceAndStringForms)
{
    const BinaryCase cases[] = {
        {"cHash", MakeField(kAnyEncoding), {0xDEADBEEFu}, {{32, 0xDEADBEEFu}}, {}},
        {"cTextID", MakeField(1), {7}, {{32, 7}}, {}},
        {"cPointer", MakeField(2), {0x12345678u}, {{32, 0x12345678u}}, {}},
    };
    for (const BinaryCase& c : cases) {
        RunCase(c);
    }

    struct StringCase {
        const char* text;
        std::vector<BitField> bits;
    } strings[] = {
        {"", {{32, 0}}},
        // The length in 32 bits, then its 5-bit width, the length again, the bytes.
        {"ab", {{32, 2}, {5, 2}, {2, 2}, {8, 0x61}, {8, 0x62}}},
        {"\xC3\xA9!", {{32, 3}, {5, 2}, {2, 3}, {8, 0xC3}, {8, 0xA9}, {8, 0x21}}},
    };
    const CBuiltinType* type = Builtin("cString");
    for (const StringCase& c : strings) {
        NodePtr value = MakeValue("cString");
        value->SetString(c.text, std::strlen(c.text));
        CByteBuffer bytes;
        CBitWriter writer(bytes);
        ASSERT_TRUE(type->WriteBinary(writer, MakeField(kAnyEncoding), *value));
        EXPECT_TRUE(HoldsFields(bytes, writer.Position(), c.bits)) << c.text;
        NodePtr back = MakeValue("cString");
        back->SetString("old", 3);
        CBitReader reader(bytes.Data(), bytes.Used());
        ASSERT_TRUE(type->ReadBinary(reader, MakeField(0), *back));
        EXPECT_STREQ(back->StringText(), c.text);
    }

    // The 32-bit number only says "not empty"; the string's own length counts.
    const uint8_t marked[] = {0x07, 0x00, 0x00, 0x00, 0xC2, 0x30, 0x31};  // 7, then "ab"
    NodePtr back = MakeValue("cString");
    CBitReader reader(marked, sizeof marked);
    ASSERT_TRUE(type->ReadBinary(reader, MakeField(0), *back));
    EXPECT_STREQ(back->StringText(), "ab");
    EXPECT_EQ(reader.Position(), 55u);
}

TEST(PrimitiveBinary, RefusedEncodingsAndValues)
{
    struct Case {
        const char* type;
        CFieldDesc field;
        uint32_t payload;
    } cases[] = {
        // Encodings the type does not have.
        {"cByte", MakeField(2), 0},
        {"cShort", MakeField(4), 0},
        {"cInt", MakeField(8), 0},
        {"cFloat", MakeField(1), 0},
        {"cVector3", MakeField(7), 0},
        {"cQuat", MakeField(4), 0},
        // Encoding 3 cannot hold a bit length of 32: a negative cInt.
        {"cInt", MakeField(kEncodingVarUInt), 0x80000000u},
        {"cInt", MakeField(kEncodingVarUInt), 0xFFFFFFFFu},
        // A step of 0 encodes nothing.
        {"cByte", IntRangeField(0, 10, 0, true), 1},
        {"cInt", IntRangeField(-5, 10, 0), 1},
        {"cFloat", FloatRangeField(0.0f, 1.0f, 0.0f), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const CBuiltinType* type = Builtin(c.type);
        NodePtr value = MakeValue(c.type);
        value->SetU32(c.payload);
        CByteBuffer bytes;
        CBitWriter writer(bytes);
        EXPECT_FALSE(type->WriteBinary(writer, c.field, *value));
        EXPECT_EQ(writer.Position(), 0u) << "nothing written";
    }
    // Reading refuses the unsupported encodings and the zero steps without reading.
    const uint8_t data[8] = {};
    for (const Case& c : cases) {
        if (c.field.encoding == kEncodingVarUInt) {
            continue;
        }
        SCOPED_TRACE(c.type);
        NodePtr value = MakeValue(c.type);
        CBitReader reader(data, sizeof data);
        EXPECT_FALSE(Builtin(c.type)->ReadBinary(reader, c.field, *value));
        EXPECT_EQ(reader.Position(), 0u);
    }
}

TEST(PrimitiveBinary, ShortInputFailsWithDefinedValues)
{
    const uint8_t data[1] = {0xFF};
    struct Case {
        const char* type;
        CFieldDesc field;
        uint32_t valueWord0;
    } cases[] = {
        {"cInt", MakeField(0), 0},
        {"cInt", IntRangeField(-7, 1000, 1), 0xFFFFFFF9u},  // the minimum
        {"cShort", MakeField(kEncodingVarUInt), 0},
        {"cVector3", MakeField(4), FloatBits(-5500.0f)},
        {"cQuat", MakeField(7), FloatBits(-1.0f)},  // 9 bits do not fit in 8
        {"cHash", MakeField(0), 0},
        {"cAxisAlignedBoundingBox", MakeField(0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        NodePtr value = MakeValue(c.type);
        CBitReader reader(data, sizeof data);
        EXPECT_FALSE(Builtin(c.type)->ReadBinary(reader, c.field, *value));
        EXPECT_TRUE(reader.Failed());
        EXPECT_EQ(value->U32(0), c.valueWord0);
    }

    // A string whose marker is cut off, and one whose bytes are: both empty.
    const uint8_t cutMarker[] = {0x02, 0x00};
    const uint8_t cutBytes[] = {0x02, 0x00, 0x00, 0x00, 0xC2, 0x30};
    for (auto [bytes, size] : {std::pair{cutMarker, sizeof cutMarker}, std::pair{cutBytes, sizeof cutBytes}}) {
        NodePtr value = MakeValue("cString");
        value->SetString("old", 3);
        CBitReader reader(bytes, size);
        EXPECT_FALSE(Builtin("cString")->ReadBinary(reader, MakeField(0), *value));
        EXPECT_STREQ(value->StringText(), "");
    }
}
