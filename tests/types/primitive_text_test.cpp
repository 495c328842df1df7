// The primitive types' text forms: value texts and comments, with and without name
// dictionaries, parsing with its clamping and failure rules, and the round trip through
// the quoted string of a text file.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "types/type_test_util.h"

namespace {

// A dictionary stand-in: names for a few (value, kind) pairs, installed for one scope.
struct FakeName {
    // The value a name belongs to; FakeLookup matches it only together with kind.
    uint32_t value;
    // Either a type's name hash, as NameHash("cHash"), or a lookup kind such as kLookupText or
    // kLookupObjectType, so one value can carry several names.
    uint32_t kind;
    // A null text ends the table, so every table needs a closing entry whose text is null.
    const char* text;
};

// Shared by ScopedDictionary and FakeLookup; FakeLookup reads it without a null check, so it may
// run only while a ScopedDictionary has set it.
const FakeName* gFakeNames = nullptr;

// Scans up to the entry with null text and returns the first match, so a repeated (value, kind)
// pair later in the table is never seen; no match gives null, as for (9, cPointer hash). The
// context pointer is ignored.
const char* FakeLookup(uint32_t value, uint32_t kind, void*)
{
    for (const FakeName* n = gFakeNames; n->text != nullptr; ++n) {
        if (n->value == value && n->kind == kind) {
            return n->text;
        }
    }
    return nullptr;
}

// Installs the table and the lookup for the lifetime of one object and removes both when it is
// destroyed.
class ScopedDictionary {
public:
    explicit ScopedDictionary(const FakeName* names)
    {
        gFakeNames = names;
        SetNameLookup({FakeLookup, nullptr});
    }
    ~ScopedDictionary()
    {
        // The lookup is cleared before the table pointer, so no installed lookup ever runs against
        // a null table.
        SetNameLookup({});
        gFakeNames = nullptr;
    }
};

// Both outputs of WriteText, copied out so they outlive the stack buffers.
struct Printed {
    std::string text;
    std::string comment;
};

// Fails the test but still returns when WriteText reports false, so the text check below still
// reports what was printed.
Printed Print(const char* typeName, const CFieldDesc& field, const CValueNode& value)
{
    TStringBufferA<32> text;
    TStringBufferA<32> comment;
    // Presetting "stale" checks that WriteText replaces the text rather than appending; the
    // comment buffer starts empty, so an expected "" means nothing was written to it.
    text.Assign("stale");
    EXPECT_TRUE(Builtin(typeName)->WriteText(text, value, field, comment));
    return {text.Data(), comment.Data()};
}

// Word i goes to slot i through SetU32; slots beyond the given words keep what MakeValue gave
// them.
NodePtr ValueOf(const char* typeName, const std::vector<uint32_t>& words)
{
    NodePtr value = MakeValue(typeName);
    for (size_t i = 0; i < words.size(); ++i) {
        value->SetU32(words[i], static_cast<int>(i));
    }
    return value;
}

// The value text as the text file holds it: between quotation marks, read back by the
// file's lexer as one string token, then parsed on its own as the parser does.
bool ParseQuoted(const char* typeName, const CFieldDesc& field, const std::string& valueText, CValueNode& value)
{
    // No escaping is added here, so the printed text must already be escaped for the surrounding
    // quotation marks, which is what the cStringHash case depends on.
    std::string quoted = "\"" + valueText + "\"";
    CLexer file;
    file.SetSource(quoted.data(), quoted.size());
    file.Reset();
    // Only an expectation: when lexing fails, parsing still runs on whatever StringText holds, and
    // the return value comes from ParseText alone.
    EXPECT_EQ(file.NextToken(), TOKEN_STRING) << quoted;
    CLexer inner;
    // The inner lexer sees the token's text with one level of escaping removed, the same text a
    // value in a file would hand to the parser.
    inner.SetSource(file.StringText());
    inner.Reset();
    return Builtin(typeName)->ParseText(inner, value, field);
}

// Encoding 0 with the unsigned flag off, the same field the cases with isUnsigned false build.
const CFieldDesc kSigned = MakeField(0);

}  // namespace

// Checks the printed text and comment for each primitive type when no name lookup is installed.
TEST(PrimitiveText, ValueTextsWithoutDictionary)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* type;
        // Chooses how narrow integers print: cByte 0xFF is "-1" signed and "255" unsigned, while
        // cInt 0xFFFFFFFF still prints "-1" with the flag set.
        bool isUnsigned;
        std::vector<uint32_t> payload;
        const char* text;
        const char* comment;
    } cases[] = {
        {"cBool", false, {1}, "true", ""},
        {"cBool", false, {0}, "false", ""},
        {"cByte", false, {0xFF}, "-1", ""},
        {"cByte", true, {0xFF}, "255", ""},
        {"cShort", false, {0x8000}, "-32768", ""},
        {"cShort", true, {0x8000}, "32768", ""},
        {"cInt", true, {0xFFFFFFFFu}, "-1", ""},
        {"cFloat", false, {FloatBits(0.1234567f)}, "0.123457", ""},
        {"cAngle", false, {FloatBits(0.00001f)}, "1E-05", ""},
        {"cFloat", false, {FloatBits(1e20f)}, "1E+20", ""},
        {"cFloat", false, {FloatBits(-inf)}, "-INF", ""},
        {"cVector2", false, {FloatBits(1.0f), FloatBits(-0.5f)}, "1,-0.5", ""},
        {"cVector3", false, {FloatBits(1.0f), FloatBits(-2.5f), 0}, "1,-2.5,0", ""},
        {"cColor", false, {FloatBits(1.0f), 0, 0, FloatBits(0.25f)}, "1,0,0,0.25", ""},
        {"cQuat", false, {0, 0, 0, FloatBits(1.0f)}, "0,0,0,1", ""},
        {"cAxisAlignedBoundingBox",
         false,
         {FloatBits(-1.0f), FloatBits(-2.0f), FloatBits(-3.0f), FloatBits(1.0f), FloatBits(2.0f), FloatBits(3e6f)},
         "-1,-2,-3,1,2,3E+06",
         ""},
        {"cHash", false, {4000000000u}, "4000000000", ""},
        {"cStringHashRef", false, {0}, "0", ""},
        {"cPointer", false, {5}, "@5", "External object"},
        {"cPointer", false, {0}, "@0", "External object"},
    };
    for (const auto& c : cases) {
        NodePtr value = ValueOf(c.type, c.payload);
        Printed printed = Print(c.type, MakeField(0, c.isUnsigned), *value);
        EXPECT_EQ(printed.text, c.text) << c.type;
        EXPECT_EQ(printed.comment, c.comment) << c.type;
    }

    NodePtr text = MakeValue("cString");
    // sizeof raw - 1 drops the terminating zero, so the length passed covers exactly the bytes
    // listed.
    const char raw[] = "a\"b\\c'd\n\t\x01 \xC3\xA9\xFF";
    text->SetString(raw, sizeof raw - 1);
    EXPECT_EQ(Print("cString", kSigned, *text).text, "a\\\"b\\\\c'd\\n\\u0009\\u0001 \xC3\xA9\\xFF");
}

// Checks the names and comments printed when a lookup is installed, then parses each printed text
// back.
TEST(PrimitiveText, NamesFromTheDictionary)
{
    // Value 77 has a name under the cHash and cPointer hashes plus a kLookupText and a
    // kLookupObjectType entry; value 0 has only an object type; the last entry ends the table.
    const FakeName names[] = {
        {77, NameHash("cHash"), "Wheel"},
        {77, kLookupText, "A round thing"},
        {78, NameHash("cStringHash"), "Odd\\Name\"x'"},
        {77, NameHash("cPointer"), "Car Door"},
        {77, kLookupObjectType, "cDoor"},
        {0, kLookupObjectType, "NULL"},
        {0, 0, nullptr},
    };
    // Stays installed until the end of the test, covering both loops and the direct FakeLookup
    // call.
    ScopedDictionary dictionary(names);
    struct Case {
        const char* type;
        uint32_t value;
        const char* text;
        const char* comment;
    } cases[] = {
        // Each hash type asks with its own name hash: cTextID has no name for 77.
        {"cHash", 77, "'Wheel'", "A round thing"},
        {"cTextID", 77, "77", "A round thing"},
        {"cHash", 5, "5", ""},
        // Backslashes and quotation marks of the printed name are escaped once more for
        // the quotation marks around the value.
        {"cStringHash", 78, "'Odd\\\\\\\\Name\\\\\\\"x\\\\''", ""},
        {"cPointer", 77, "@'Car Door'", "cDoor"},
        {"cPointer", 0, "@0", "NULL"},
        {"cPointer", 9, "@9", "External object"},
    };
    // Per these expectations, a named hash prints in single quotes, a pointer prints after @, and
    // a pointer with no object type gets the comment "External object", as for 9.
    for (const auto& c : cases) {
        NodePtr value = ValueOf(c.type, {c.value});
        Printed printed = Print(c.type, kSigned, *value);
        EXPECT_EQ(printed.text, c.text) << c.type << " " << c.value;
        EXPECT_EQ(printed.comment, c.comment) << c.type << " " << c.value;
    }

    // A printed name parses back to the hash of the name, not to the value it came from.
    for (const auto& c : cases) {
        NodePtr value = ValueOf(c.type, {c.value});
        std::string text = Print(c.type, kSigned, *value).text;
        NodePtr back = MakeValue(c.type);
        ASSERT_TRUE(ParseQuoted(c.type, kSigned, text, *back)) << text;
        // The name found under the type's own hash decides the expectation: cHash 77 finds "Wheel"
        // and expects NameHash("Wheel"), whereas cTextID 77 and cPointer 0 find none and expect
        // their own values.
        const char* name = FakeLookup(c.value, NameHash(c.type), nullptr);
        EXPECT_EQ(back->U32(), name != nullptr ? NameHash(name) : c.value) << text;
    }
}

// Feeds each text to ParseText and checks either the words it stores or that it fails.
TEST(PrimitiveText, ParseCases)
{
    // Only the first expected word is compared with this marker, so no case that should parse may
    // expect it as its first word.
    const uint32_t kFail = 0xDEADu;  // marks a text that must not parse
    struct Case {
        const char* type;
        bool isUnsigned;
        const char* text;
        std::vector<uint32_t> payload;  // {kFail}: ParseText fails
    } cases[] = {
        {"cBool", false, "true", {1}},
        {"cBool", false, "false", {0}},
        {"cBool", false, "1", {kFail}},
        {"cBool", false, "true false", {kFail}},
        {"cBool", false, "", {kFail}},
        {"cByte", true, "300", {255}},
        {"cByte", false, "300", {127}},
        {"cByte", true, "-5", {kFail}},
        {"cByte", false, "-5", {0xFB}},
        {"cByte", false, "-200", {0x80}},
        {"cByte", false, "7.9e5", {7}},
        {"cShort", true, "70000", {65535}},
        {"cShort", false, "-40000", {0x8000}},
        {"cShort", true, "-1", {kFail}},
        {"cInt", false, "1.9", {1}},
        {"cInt", false, "-0", {0}},
        {"cInt", false, "-2147483648", {0x80000000u}},
        {"cInt", false, "4294967295", {0xFFFFFFFFu}},
        {"cInt", false, "1 2", {kFail}},
        {"cInt", false, "x", {kFail}},
        {"cInt", false, "", {kFail}},
        {"cHash", false, "-7", {7}},
        {"cHash", false, "'Foo'", {NameHash("Foo")}},
        {"cTextID", false, "Foo", {NameHash("Foo")}},
        {"cHash", false, "@1", {kFail}},
        {"cHash", false, "1,2", {kFail}},
        {"cPointer", false, "@12", {12}},
        {"cPointer", false, "@'Obj'", {NameHash("Obj")}},
        {"cPointer", false, "12", {kFail}},
        {"cPointer", false, "@", {kFail}},
        {"cFloat", false, "0.5", {FloatBits(0.5f)}},
        {"cFloat", false, "1E-05", {FloatBits(1e-05f)}},
        {"cAngle", false, "-3", {FloatBits(-3.0f)}},
        {"cFloat", false, "0.1", {0x3DCCCCCDu}},
        {"cFloat", false, "1e39", {FloatBits(std::numeric_limits<float>::infinity())}},
        // Infinities and not-a-numbers as they print, either case, signed or not.
        {"cFloat", false, "INF", {FloatBits(std::numeric_limits<float>::infinity())}},
        {"cFloat", false, " -INF ", {FloatBits(-std::numeric_limits<float>::infinity())}},
        {"cFloat", false, "NAN", {0x7FC00000u}},
        {"cFloat", false, "-NAN", {0xFFC00000u}},
        {"cAngle", false, "+nan", {0x7FC00000u}},
        {"cVector2", false, "inf,-1", {FloatBits(std::numeric_limits<float>::infinity()), FloatBits(-1.0f)}},
        {"cVector3",
         false,
         "1, -Inf ,NaN",
         {FloatBits(1.0f), FloatBits(-std::numeric_limits<float>::infinity()), 0x7FC00000u}},
        {"cFloat", false, "INFX", {kFail}},
        {"cFloat", false, "INFINITY", {kFail}},
        {"cFloat", false, "--INF", {kFail}},
        {"cFloat", false, "IN", {kFail}},
        {"cFloat", false, "INF INF", {kFail}},
        {"cInt", false, "INF", {kFail}},
        {"cFloat", false, "1,2", {kFail}},
        {"cVector2", false, "1,2", {FloatBits(1.0f), FloatBits(2.0f)}},
        {"cVector3", false, "1, -2 ,3", {FloatBits(1.0f), FloatBits(-2.0f), FloatBits(3.0f)}},
        {"cVector3", false, "1,2", {kFail}},
        {"cVector3", false, "1,2,3,4", {kFail}},
        {"cVector3", false, "1 2 3", {kFail}},
        {"cVector3", false, "1,,2,3", {kFail}},
        {"cVector4", false, "1,2,3,4", {FloatBits(1.0f), FloatBits(2.0f), FloatBits(3.0f), FloatBits(4.0f)}},
        {"cQuat", false, "0,0,0", {kFail}},
        {"cAxisAlignedBoundingBox",
         false,
         "1,2,3,4,5,6",
         {FloatBits(1.0f), FloatBits(2.0f), FloatBits(3.0f), FloatBits(4.0f), FloatBits(5.0f), FloatBits(6.0f)}},
    };
    for (const auto& c : cases) {
        NodePtr value = MakeValue(c.type);
        CLexer lexer;
        // The text reaches the lexer through SetValueText rather than through the quoted round
        // trip of ParseQuoted.
        SetValueText(lexer, c.text);
        // The unsigned flag changes clamping: "300" gives 255 unsigned and 127 signed, and "-5"
        // fails unsigned but gives 0xFB signed.
        bool parsed = Builtin(c.type)->ParseText(lexer, *value, MakeField(0, c.isUnsigned));
        if (c.payload[0] == kFail) {
            EXPECT_FALSE(parsed) << c.type << " \"" << c.text << "\"";
            continue;
        }
        // ASSERT ends the whole test at the first text that fails to parse, so later cases are not
        // run.
        ASSERT_TRUE(parsed) << c.type << " \"" << c.text << "\"";
        for (size_t i = 0; i < c.payload.size(); ++i) {
            EXPECT_EQ(value->U32(static_cast<int>(i)), c.payload[i]) << c.type << " \"" << c.text << "\" word " << i;
        }
    }
}

TEST(PrimitiveText, StringsAreTakenVerbatim)
{
    // Leading and trailing spaces, commas, @ and quotes, and a tab would split or fail for other
    // types; cString keeps each text whole, the empty one included.
    const char* texts[] = {"", "  a, b  ", "@'x' 1,2", "tab\there"};
    for (const char* t : texts) {
        NodePtr value = MakeValue("cString");
        CLexer lexer;
        SetValueText(lexer, t);
        ASSERT_TRUE(Builtin("cString")->ParseText(lexer, *value, kSigned));
        EXPECT_STREQ(value->StringText(), t);
    }
}

// Prints each value and parses the text back through the quoted file form; every word must come
// back unchanged.
TEST(PrimitiveText, PrintedValuesParseBack)
{
    struct Case {
        const char* type;
        bool isUnsigned;
        std::vector<uint32_t> payload;
    } cases[] = {
        {"cBool", false, {1}},
        {"cByte", false, {0x80}},
        {"cByte", true, {0xFE}},
        {"cShort", false, {0x8001}},
        {"cShort", true, {0xFFFF}},
        {"cInt", false, {0x80000000u}},
        {"cHash", false, {0xFFFFFFFFu}},
        {"cPointer", false, {123456}},
        {"cFloat", false, {FloatBits(-0.015625f)}},
        {"cVector3", false, {FloatBits(1e-05f), FloatBits(123456.0f), FloatBits(-7.5f)}},
        {"cQuat", false, {FloatBits(0.5f), FloatBits(-0.5f), FloatBits(0.25f), FloatBits(1.0f)}},
    };
    for (const auto& c : cases) {
        NodePtr value = ValueOf(c.type, c.payload);
        // The same unsigned flag is used for printing and parsing: cByte 0xFE prints "254" when
        // unsigned, which a signed parse would clamp to 127, as "300" clamps above.
        std::string text = Print(c.type, MakeField(0, c.isUnsigned), *value).text;
        NodePtr back = MakeValue(c.type);
        ASSERT_TRUE(ParseQuoted(c.type, MakeField(0, c.isUnsigned), text, *back)) << c.type << " " << text;
        for (size_t i = 0; i < c.payload.size(); ++i) {
            EXPECT_EQ(back->U32(static_cast<int>(i)), c.payload[i]) << c.type << " " << text;
        }
    }

    // Strings with quoting characters, control characters and bytes that are not UTF-8.
    const char* strings[] = {"plain", "say \"hi\"\\ 'now'", "line\r\nnext\b\f\x7F", "\xE2\x82\xAC \xF0\x9F\x98\x80",
                             "\xFF\xFE\x80 \xC3( \xED\xA0\x80 \xF8\x88\x80\x80\x80 \xF4\x90\x80\x80"};
    for (const char* s : strings) {
        NodePtr value = MakeValue("cString");
        value->SetString(s, std::strlen(s));
        std::string text = Print("cString", kSigned, *value).text;
        NodePtr back = MakeValue("cString");
        ASSERT_TRUE(ParseQuoted("cString", kSigned, text, *back)) << text;
        // STREQ compares only up to the first zero byte, so this check depends on none of the test
        // strings holding one.
        EXPECT_STREQ(back->StringText(), s) << text;
    }
}
