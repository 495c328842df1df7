// Whether a stored value says what its text said: the written number's precision, the
// integer, float and hash comparisons, and the integer range's round trip; then the
// changes the built-in types report while parsing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "format/lexer.h"
#include "format/type_hashes.h"
#include "format/value_node.h"
#include "names/name_hash.h"
#include "support.h"
#include "types/quantize.h"
#include "types/value_change.h"

namespace {

// The number written as text, as the lexer reads it.
CWrittenNumber Written(const char* text)
{
    CLexer lexer;
    lexer.SetSource(text, std::strlen(text));
    lexer.Reset();
    EXPECT_EQ(lexer.NextToken(), TOKEN_NUMBER) << text;
    return WrittenNumber(lexer);
}

// Parses the value text for a field of the type with the encoding and ranges given;
// "" when the value is stored as written, else "stored (reason)", or "FAIL".
std::string Change(const char* typeName, const char* text, const CFieldDesc& field)
{
    const CBuiltinType* type = FindBuiltinType(TestTypeMap(), NameHash(typeName));
    EXPECT_NE(type, nullptr) << typeName;
    CValueNode node{};
    SetupNode(&node, NameHash(typeName), 0, false, type->GetStorageType());
    CLexer lexer;
    lexer.SetSource(text, std::strlen(text));
    lexer.Reset();
    CValueChange change;
    bool parsed = type->ParseCheckedText(lexer, node, field, &change);
    ReleasePayload(node);
    if (!parsed) {
        return "FAIL";
    }
    return change.changed ? std::string(change.stored.Data()) + " (" + change.reason.Data() + ")" : "";
}

CFieldDesc Field(uint32_t encoding = 0)
{
    CFieldDesc field;
    field.encoding = encoding;
    return field;
}

CFieldDesc IntRange(int32_t minimum, int32_t maximum, int32_t step, bool isUnsigned = false)
{
    CFieldDesc field = Field(kEncodingIntRange);
    field.intRange = {minimum, maximum, step};
    field.isUnsigned = isUnsigned;
    return field;
}

CFieldDesc FloatRange(float minimum, float maximum, float step)
{
    CFieldDesc field = Field(kEncodingFloatRange);
    field.floatRange = {minimum, maximum, step};
    return field;
}

}  // namespace

TEST(ValueChange, WrittenPrecision)
{
    struct Case {
        const char* text;
        double halfUnit;
    } cases[] = {
        {"12", 0.5},       {"1.50", 0.005},     {"5E3", 500.0}, {"1. ", 0.5},
        {"0.000", 0.0005}, {"1.5e-3", 0.00005}, {"2e40", 5e39}, {"1e-45", 5e-46},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(HalfUnit(Written(c.text)), c.halfUnit) << c.text;
    }
    EXPECT_EQ(HalfUnit(WrittenFloatWord(std::numeric_limits<float>::infinity())), 0.0);
}

TEST(ValueChange, IntegersKeptOrNot)
{
    EXPECT_TRUE(IntegerKept(Written("-7"), -7));
    EXPECT_TRUE(IntegerKept(Written("-0"), 0));
    EXPECT_TRUE(IntegerKept(Written("3.0"), 3));
    EXPECT_TRUE(IntegerKept(Written("3e0"), 3));
    EXPECT_TRUE(IntegerKept(Written("4294967295"), 4294967295));
    EXPECT_FALSE(IntegerKept(Written("3.5"), 3));
    EXPECT_FALSE(IntegerKept(Written("1e3"), 1));
    EXPECT_FALSE(IntegerKept(Written("4294967301"), 5));
    EXPECT_FALSE(IntegerKept(Written("-7"), 7));
    EXPECT_FALSE(IntegerKept(Written("18446744073709551615"), -1));
}

TEST(ValueChange, FloatsKeptOrNot)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Within the written precision and the float's own.
    EXPECT_TRUE(FloatKept(Written("0.1"), 0.1f, 0.0));
    EXPECT_TRUE(FloatKept(Written("1.5"), 1.5f, 0.0));
    EXPECT_TRUE(FloatKept(Written("0.123457"), 0.1234567f, 0.0));
    EXPECT_TRUE(FloatKept(Written("3.14159265358979"), 3.14159265358979f, 0.0));
    // Beyond it: rounded to a coarser step, clamped, or lost to zero.
    EXPECT_FALSE(FloatKept(Written("1.3"), 1.5f, 0.0));
    EXPECT_FALSE(FloatKept(Written("1.30"), 1.25f, 0.0));
    EXPECT_TRUE(FloatKept(Written("1.3"), 1.25f, 0.0));  // "1.3" says 1.25 to 1.35
    EXPECT_FALSE(FloatKept(Written("1e-50"), 0.0f, 0.0));
    EXPECT_FALSE(FloatKept(Written("1e39"), inf, 0.0));
    // Slack: the packed form's coarser step.
    EXPECT_FALSE(FloatKept(Written("3.14159"), 3.1415441f, 0.0));
    EXPECT_TRUE(FloatKept(Written("3.14159"), 3.1415441f, std::ldexp(3.14, -14)));
    // Words: the same infinity, a not-a-number of the same sign.
    EXPECT_TRUE(FloatKept(WrittenFloatWord(inf), inf, 0.0));
    EXPECT_FALSE(FloatKept(WrittenFloatWord(inf), -inf, 0.0));
    EXPECT_FALSE(FloatKept(WrittenFloatWord(inf), 3.4028235e38f, 0.0));
    EXPECT_TRUE(FloatKept(WrittenFloatWord(-nan), -nan, 0.0));
    EXPECT_FALSE(FloatKept(WrittenFloatWord(nan), -nan, 0.0));
    EXPECT_FALSE(FloatKept(WrittenFloatWord(nan), 0.0f, 0.0));
    EXPECT_TRUE(BeyondFloatRange(false, inf));
    EXPECT_TRUE(BeyondFloatRange(false, 0.0f));
    EXPECT_FALSE(BeyondFloatRange(false, 1e-44f));
    EXPECT_FALSE(BeyondFloatRange(true, 0.0f));
}

TEST(ValueChange, IntegerRangeRoundTrip)
{
    // What a reader gets back, as the encoding's own write and read give it.
    struct Case {
        CIntRange range;
        int32_t value;
        int width;
        bool isSigned;
    } cases[] = {
        {{0, 1000, 1}, 5000, 16, true}, {{0, 100, 2}, 7, 32, true},    {{-1000, 1000, 10}, -5, 16, true},
        {{10, 20, 1}, 3, 8, false},     {{0, 255, 2}, 255, 8, false},  {{INT32_MIN, 0, -1}, 5, 32, true},
        {{5, 5, 1}, 9, 8, false},       {{-128, 127, 1}, -1, 8, true},
    };
    for (const Case& c : cases) {
        uint32_t stored = 0;
        ASSERT_TRUE(QuantizedIntStored(c.range, c.value, c.width, c.isSigned, &stored));
        CByteBuffer bytes;
        CBitWriter writer(bytes);
        if (c.width == 8) {
            c.isSigned ? WriteQuantizedInt(writer, c.range, static_cast<int8_t>(c.value))
                       : WriteQuantizedInt(writer, c.range, static_cast<uint8_t>(c.value));
        } else if (c.width == 16) {
            WriteQuantizedInt(writer, c.range, static_cast<int16_t>(c.value));
        } else {
            WriteQuantizedInt(writer, c.range, c.value);
        }
        CBitReader reader(bytes.Data(), bytes.Used());
        uint32_t read = 0;
        ASSERT_TRUE(ReadQuantizedInt(reader, c.range, &read));
        uint32_t mask = c.width == 32 ? 0xFFFFFFFFu : (1u << c.width) - 1;
        EXPECT_EQ(stored & mask, read & mask) << c.value;
    }
    uint32_t stored = 0;
    EXPECT_FALSE(QuantizedIntStored(CIntRange{0, 10, 0}, 1, 8, false, &stored));
}

TEST(ValueChange, WhatTheTypesReport)
{
    struct Case {
        const char* type;
        const char* text;
        CFieldDesc field;
        const char* change;
    } cases[] = {
        {"cInt", "7", Field(), ""},
        {"cInt", "-2147483649", Field(), "2147483647 (wrapped to 32 bits)"},
        {"cByte", "256",
         [] {
             CFieldDesc f = Field();
             f.isUnsigned = true;
             return f;
         }(),
         "255 (clamped to 0..255)"},
        {"cShort", "-1e2", Field(), "-1 (only the integer part is read)"},
        {"cShort", "35", IntRange(-300, 300, 10), "30 (rounded down to the field's step of 10 from -300)"},
        {"cInt", "-5", Field(kEncodingVarUInt), ""},  // refused by the writer, no change
        {"cByte", "-56", Field(kEncodingVarUInt), ""},
        {"cHash", "Foo", Field(), ""},
        {"cHash", "'a\\u0000'", Field(), "'a' (\\u0000 dropped from the name)"},
        {"cPointer", "@-0", Field(), ""},
        {"cPointer", "@1.5", Field(), "@1 (only the integer part is read)"},
        {"cFloat", "-1e39", Field(), "-INF (beyond float range)"},
        {"cFloat", "1e400", Field(), "INF (beyond float range)"},
        {"cFloat", "-1e-400", Field(), "-0 (beyond float range)"},
        {"cFloat", "0.000e-400", Field(), ""},
        {"cFloat", "NAN", Field(), ""},
        {"cFloat", "0.3", FloatRange(0.0f, 10.0f, 0.5f), "0.5 (rounded to the field's step of 0.5 from 0)"},
        {"cFloat", "-INF", FloatRange(0.0f, 10.0f, 0.5f), "0 (clamped to the field's range 0..10)"},
        {"cFloat", "NAN", FloatRange(0.0f, 10.0f, 0.5f), ""},  // refused by the writer
        {"cVector2", "1,1e-46", Field(), "1,0 (beyond float range)"},
        {"cVector3", "0.05,1,10", Field(5), "0.1,1,10.000001 (clamped to the field's range 0.1..10)"},
        {"cVector3", "0.25,1,10", Field(5), "0.3,1,10.000001 (rounded to the field's step of 0.1 from 0.1)"},
        // The packed form keeps 15 bits of the mantissa: a component cut by more than its
        // written precision is a change; what the form holds reads back as it is.
        {"cVector3", "1,2,3.14159", Field(8), "1,2,3.141544 (cut to the packed form's precision)"},
        {"cVector3", "1,2,3.141544", Field(8), ""},
        {"cQuat", "NAN,0,0,1", Field(7), "-1,0.0019569397,0.0019569397,1 (not a number has no quantised form)"},
        {"cGameObjectHnd", "1 -2", Field(), ""},
        {"cBeaconFaction", "player, NOPE", Field(), "PLAYER (unknown flag name NOPE dropped)"},
        {"cInt", "x", Field(), "FAIL"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Change(c.type, c.text, c.field), c.change) << c.type << " " << c.text;
    }
}
