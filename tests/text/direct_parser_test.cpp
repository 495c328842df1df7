// The direct text path against the parser's: genbin's loop run with and without it, and
// with the text cut into parts read on several threads, must give the same result,
// messages and image for every text, and the table says which objects the direct path
// takes itself, so that a path that gives everything back cannot pass.
#include <gtest/gtest.h>

#include <string>

#include "data/object_writer.h"
#include "format/type_database.h"
#include "format/value_node.h"
#include "names/name_hash.h"
#include "text/direct_parser.h"
#include "text/text_to_objects.h"
#include "text/text_parser.h"
#include "types/builtin_type.h"
#include "format/type_hashes.h"
#include "support.h"

namespace {

struct CConversion {
    EParseStep parsed = EParseStep::kEnd;
    std::string errors;
    std::string warnings;
    bool written = false;
    std::string image;
    int direct = 0;
    int joined = 0;
};

class DirectParserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CCompositeType* inner = database_.CreateTypeIfAbsent("cInner", 0);
        AddField(inner, "A", kHashCInt);
        AddField(inner, "B", kHashCFloat);
        CCompositeType* all = database_.CreateTypeIfAbsent("cAll", 0);
        AddField(all, "Flag", kHashCBool);
        AddField(all, "Byte", kHashCByte);
        AddField(all, "UByte", kHashCByte)->isUnsigned = true;
        AddField(all, "Short", kHashCShort)->encoding = kEncodingVarUInt;
        CFieldDesc* unsignedShort = AddField(all, "UShort", kHashCShort);
        unsignedShort->isUnsigned = true;
        AddField(all, "Int", kHashCInt);
        AddField(all, "VarInt", kHashCInt)->encoding = kEncodingVarUInt;
        AddField(all, "Float", kHashCFloat);
        AddField(all, "V2", kHashCVector2);
        AddField(all, "V3", kHashCVector3);
        AddField(all, "Rot", kHashCQuat);
        AddField(all, "Box", kHashCAxisAlignedBoundingBox);
        AddField(all, "Hash", kHashCHash);
        AddField(all, "Text", kHashCTextID);
        AddField(all, "Ref", kHashCPointer);
        AddField(all, "Name", kHashCString);
        AddField(all, "Speakers", NameHash("cSpeakerMask"));
        AddField(all, "Inner", NameHash("cInner"));
        AddField(all, "Values", kHashCInt, 3);
        AddField(all, "Inners", NameHash("cInner"), kUnboundedCount);
        AddField(all, "Refs", kHashCPointer, kUnboundedCount);
        // Types the direct path leaves to the parser whole: a range encoding, and a field
        // whose stored hash is not its name's.
        CCompositeType* ranged = database_.CreateTypeIfAbsent("cRanged", 0);
        CFieldDesc* range = AddField(ranged, "R", kHashCInt);
        range->encoding = kEncodingIntRange;
        range->intRange = CIntRange{0, 100, 1};
        CCompositeType* renamed = database_.CreateTypeIfAbsent("cRenamed", 0);
        AddField(renamed, "X", kHashCInt)->nameHash = 7;
        CCompositeType* nest = database_.CreateTypeIfAbsent("cNest", 0);
        AddField(nest, "Kids", NameHash("cNest"), kUnboundedCount);
    }

    // genbin's loop over the text, with or without the direct path, on jobs threads
    // that read parts of about partSize bytes.
    CConversion Convert(const std::string& text, bool direct, unsigned jobs = 1, uint64_t partSize = 1)
    {
        CConversion result;
        CStringBufferA buffer;
        buffer.Append(text.data(), text.size());
        CObjectFileWriter image(database_, builtins_);
        CTextToObjects conversion(database_, builtins_, buffer, image, direct);
        result.parsed = conversion.Run(jobs, partSize);
        result.warnings = conversion.Warnings().Data();
        result.errors = conversion.ParseMessage().Data();
        result.direct = static_cast<int>(conversion.DirectObjects());
        result.joined = static_cast<int>(conversion.JoinedParts());
        CByteBuffer out;
        result.written = result.parsed == EParseStep::kEnd && conversion.Serialized() && image.Finish(out);
        if (result.written) {
            result.image.assign(reinterpret_cast<const char*>(out.Data()), out.Used());
        }
        return result;
    }

    // The conversion is the reference's in every respect.
    static void ExpectSame(const CConversion& reference, const CConversion& other, const std::string& what)
    {
        EXPECT_EQ(other.parsed, reference.parsed) << what;
        EXPECT_EQ(other.errors, reference.errors) << what;
        EXPECT_EQ(other.warnings, reference.warnings) << what;
        EXPECT_EQ(other.written, reference.written) << what;
        EXPECT_EQ(other.image, reference.image) << what;
    }

    // Both paths on the text: the same in every respect; the direct path took direct
    // objects itself. The same again with the text cut into 2, 3 and 8 parts read on as
    // many threads; returns how many parts were joined in all.
    int Check(const std::string& text, int direct)
    {
        CConversion reference = Convert(text, false);
        CConversion fast = Convert(text, true);
        EXPECT_EQ(reference.direct, 0);
        EXPECT_EQ(fast.direct, direct) << text;
        ExpectSame(reference, fast, text);
        int joined = 0;
        for (unsigned parts : {2u, 3u, 8u}) {
            CConversion split = Convert(text, true, parts, text.size() / parts);
            ExpectSame(reference, split, std::to_string(parts) + " parts: " + text);
            EXPECT_EQ(split.direct, direct) << parts << " parts: " << text;
            joined += split.joined;
        }
        return joined;
    }

    CTypeDatabase database_;
    const CBuiltinTypeMap& builtins_ = TestTypeMap();
};

// An object of cAll as gentext prints one, with the values given for some fields.
std::string AllObject(const std::string& id, const std::string& name = "\"plain text\"",
                      const std::string& intValue = "\"-42\"", const std::string& floatValue = "\"1.5\"",
                      const std::string& speakers = "\"LEFT,RIGHT\"")
{
    return "cAll " + id +
           " {\r\n"
           "\tFlag = \"true\"\r\n"
           "\tByte = \"-128\"\r\n"
           "\tUByte = \"255\"\r\n"
           "\tShort = \"32767\"\r\n"
           "\tUShort = \"65535\"\r\n"
           "\tInt = " +
           intValue +
           "\r\n"
           "\tVarInt = \"2147483647\"\r\n"
           "\tFloat = " +
           floatValue +
           "\r\n"
           "\tV2 = \"-0,3.4028234663852886e38\"\r\n"
           "\tV3 = \"1E-3,2.5e+2,-7\"\r\n"
           "\tRot = \"0,0,0,1\"\r\n"
           "\tBox = \"1,2,3,4,5,6\"\r\n"
           "\tHash = \"4294967295\"\r\n"
           "\tText = \"SOME_NAME\"\r\n"
           "\tRef = \"@12\" //External object\r\n"
           "\tName = " +
           name +
           "\r\n"
           "\tSpeakers = " +
           speakers +
           "\r\n"
           "\tInner = {\r\n"
           "\t\tA = \"-2147483648\"\r\n"
           "\t\tB = \"0.1\"\r\n"
           "\t}\r\n"
           "\tValues = [\r\n"
           "\t\t\"1\"\r\n"
           "\t\t\"2\"\r\n"
           "\t]\r\n"
           "\tInners = [\r\n"
           "\t\t{\r\n\t\t\tA = \"0\"\r\n\t\t\tB = \"2\"\r\n\t\t}\r\n"
           "\t\t{\r\n\t\t\tA = \"1\"\r\n\t\t\tB = \"3\"\r\n\t\t}\r\n"
           "\t]\r\n"
           "\tRefs = [\r\n"
           "\t]\r\n"
           "}\r\n";
}

// The text with each CR LF made a lone LF.
std::string LineFeedsOnly(std::string text)
{
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
        text.erase(at, 1);
    }
    return text;
}

TEST_F(DirectParserTest, PlainObjectsGoDirect)
{
    struct Case {
        std::string text;
        int direct;
    } cases[] = {
        {AllObject("1"), 1},
        {AllObject("1") + "// between\r\n/* a block\r\n comment */" + AllObject("2"), 2},
        {AllObject("'quoted id'") + AllObject("NAMED_ID"), 2},
        {AllObject("3", "\"esc \\\"a\\\" \\\\ \\n\\t\\r\\b\\f \\'\""), 1},
        {AllObject("4", "\"\""), 1},
        {AllObject("5", "\"x\"", "\"0\"", "\"-0\"", "\"left,Right,CENTER\""), 1},
        {AllObject("6", "\"x\"", "\"7\"", "\"1e-30\"", "\"\""), 1},
        // Every digit a float needs to read back, as the lossless text prints them.
        {AllObject("7", "\"x\"", "\"7\"", "\"0.100000001\""), 1},
        {AllObject("8", "\"x\"", "\"7\"", "\"3.40282347E+38\""), 1},
        // More digits than a float holds: rounded within the float's own step, no warning.
        {AllObject("9", "\"x\"", "\"7\"", "\"0.100000000001\""), 1},
        {AllObject("10", "\"x\"", "\"7\"", "\"16777217\""), 1},
        // Six significant digits after leading zeros, or with an exponent.
        {AllObject("15", "\"x\"", "\"7\"", "\"-0.000642549\""), 1},
        {AllObject("16", "\"x\"", "\"7\"", "\"-999999e30\""), 1},
        // Other layouts than gentext's: line feeds alone, blanks around "=" or none.
        {LineFeedsOnly(AllObject("11")), 1},
        {"cInner 12 {\n\tA=\"1\"\n\t\tB  =\t\"2\" }\r\n\r\n cInner 13 {\r\n  A = \"3\"\r\n\tB = \"4\"\r\n}", 2},
        // Quoted text and numbers past eight bytes, with an escape beyond the first eight.
        {AllObject("14", "\"abcdefghijklmnop\\\"qrstuvwxyz\"", "\"-12345678\""), 1},
        {"", 0},
        {"// only a comment\r\n", 0},
        {"cRanged 1 {\r\n\tR = \"5\"\r\n}\r\n", 0},
        {"cRenamed 1 {\r\n\tX = \"5\"\r\n}\r\n", 0},
        {"cNest 1 { Kids = [ { Kids = [ ] } { Kids = [ { Kids = [ ] } ] } ] }", 1},
    };
    for (const auto& c : cases) {
        Check(c.text, c.direct);
    }
    // The first case is read at all: the direct path wrote what the parser wrote.
    EXPECT_TRUE(Convert(cases[0].text, true).written);
}

// Every object that is not in the plain form goes to the parser, from its start, after
// a plain object the direct path took: results, messages and their lines are the
// parser's.
TEST_F(DirectParserTest, EverythingElseGoesToTheParser)
{
    const std::string before = AllObject("100");
    const std::string cases[] = {
        // Values the parser would change: wrapped, clamped, beyond float range, a name
        // it drops, negative under a varuint.
        AllObject("1", "\"x\"", "\"4294967301\""),
        AllObject("1", "\"x\"", "\"2147483648\""),
        AllObject("1", "\"x\"", "\"-0\""),
        AllObject("1", "\"x\"", "\"+5\""),
        AllObject("1", "\"x\"", "\"007\""),
        AllObject("1", "\"x\"", "\"1.5\""),
        AllObject("1", "\"x\"", "\"1234567x9\""),
        AllObject("1", "\"x\"", "\"12345:78\""),
        AllObject("1", "\"x\"", "\"1234/678\""),
        AllObject("1", "\"x\"", "\" 5\""),
        AllObject("1", "\"x\"", "\"5 // five\""),
        AllObject("1", "\"x\"", "\"-42\"", "\"1e39\""),
        AllObject("1", "\"x\"", "\"-42\"", "\"1e-50\""),
        AllObject("1", "\"x\"", "\"-42\"", "\"1e-40\""),
        AllObject("1", "\"x\"", "\"-42\"", "\"1.\""),
        AllObject("1", "\"x\"", "\"-42\"", "\".5\""),
        AllObject("1", "\"x\"", "\"-42\"", "\"1.5e\""),
        AllObject("1", "\"x\"", "\"-42\"", "\"INF\""),
        AllObject("1", "\"x\"", "\"-42\"", "\"12345678901234567890.5\""),
        AllObject("1", "\"x\"", "\"-42\"", "\"1.5\"", "\"LEFT,BOGUS\""),
        AllObject("1", "\"x\"", "\"-42\"", "\"1.5\"", "\"LEFT,\""),
        AllObject("1", "\"x\"", "\"-42\"", "\"1.5\"", "\"LEFT RIGHT\""),
        AllObject("1", "\"x\"", "\"-42\"", "\"1.5\"", "\"true\""),
        // Escapes beyond the simple ones, text beyond ASCII, an escape in a number.
        AllObject("1", "\"\\x41\""),
        AllObject("1", "\"\\u00e9\""),
        AllObject("1", "\"\\q\""),
        AllObject("1", "\"caf\xc3\xa9\""),
        AllObject("1", "\"a\tb\""),
        AllObject("1", "\"abcdefghij\x01k\""),
        AllObject("1", "\"abcdefghij\x7Fk\""),
        AllObject("1", "\"x\"", "\"\\x31\""),
        // Object IDs in other forms.
        AllObject("-1"),
        AllObject("12345678901234567890"),
        AllObject("1.5"),
        AllObject("true"),
        AllObject("'a\\'b'"),
        // Structure: errors, unknown names, reordered, repeated or missing fields.
        "cAll 2 {\r\n\tName = \"x\"\r\n}\r\n",
        "cAll 1 {\r\n\tFlag = \"true\"\r\n\tFlag = \"false\"\r\n}\r\n",
        "cAll 1 {\r\n\tNope = \"1\"\r\n}\r\n",
        "cNope 1 {\r\n}\r\n",
        "cAll 1 {\r\n\tFlag = \"true\"\r\n",
        "cAll 1 {\r\n\tFlag = \"tru",
        "cAll 1 /* open",
        "cAll 1 // caf\xc3\xa9\r\n{ }",
        "cAll 1 { Values = [ \"1\" \"2\" \"3\" \"4\" ] }",
        "cAll 1 { Ref = cInner 5 { A = \"1\" B = \"2\" } }",
        "cNest 1 { Kids = [ \"1\" ] }",
        "cNest 1 { Kids = [ { Kids = [ ] }, ] }",
        "cRanged 1 {\r\n\tR = \"500\"\r\n}\r\n",
    };
    for (const std::string& text : cases) {
        Check(before + text, 1);
    }

    // Lines stay the parser's: an error after a plain object that the direct path took,
    // with comments and blank lines between.
    std::string text = AllObject("7") + "\r\n// one\r\n/* two\r\nthree */\r\ncAll 8 {\r\n\tNope = \"1\"\r\n}\r\n";
    CConversion fast = Convert(text, true);
    EXPECT_EQ(fast.direct, 1);
    // 39 lines of the first object, one blank, two of comment: "Nope" is on line 44.
    EXPECT_EQ(fast.errors, "(44) Error: Unknown field cAll::Nope.\n");
}

// Nesting at and beyond the limit: the direct path gives the deepest text back, and the
// parser reports it.
TEST_F(DirectParserTest, Nesting)
{
    for (uint32_t levels : {kMaxNesting - 1, kMaxNesting, kMaxNesting + 1}) {
        std::string text = "cNest 1 { Kids = [ ";
        for (uint32_t i = 1; i < levels; ++i) {
            text += "{ Kids = [ ";
        }
        for (uint32_t i = 1; i < levels; ++i) {
            text += "] } ";
        }
        text += "] }";
        Check(text, levels <= kMaxNesting ? 1 : 0);
    }
}

// Texts cut into parts: wherever the cuts fall (after a "}" that starts a line, also
// inside comments and quoted text), with objects the parser must read among them, the
// result, messages with their lines and warnings are one thread's, and parts are joined.
TEST_F(DirectParserTest, PartsGiveWhatOneThreadGives)
{
    std::string plain;
    for (int i = 0; i < 12; ++i) {
        plain += AllObject(std::to_string(i));
    }
    const std::string misleading = "/* a comment that looks like the end of an object:\n}\ncAll 99 {\n}\n*/\n";
    // A line feed in quoted text is an error, which the parser reports at its line.
    const std::string quoted = "cAll 98 {\n\tName = \"two\n}\nlines\"\n}\n";
    const std::string warned = AllObject("97", "\"x\"", "\"+5\"");
    const std::string failing = "cAll 96 {\n\tNope = \"1\"\n}\n";
    struct Case {
        std::string text;
        int direct;
        bool joins;  // whether some part must be joined
    } cases[] = {
        {plain, 12, true},
        {AllObject("1") + misleading + plain, 13, true},
        {plain + quoted + plain, 12, true},
        {plain + warned + plain + warned + plain, 36, true},
        {plain + failing + plain, 12, false},
        {"\xEF\xBB\xBF" + plain, 12, true},
        {misleading + misleading, 0, false},
    };
    for (const Case& c : cases) {
        int joined = Check(c.text, c.direct);
        if (c.joins) {
            EXPECT_GT(joined, 0) << c.text;
        }
    }
}

}  // namespace
