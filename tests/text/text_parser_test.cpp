// The text parser: the trees it builds, and its catalogue of bad texts with the exact
// message log each must produce.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/type_database.h"
#include "format/value_node.h"
#include "names/name_hash.h"
#include "text/text_parser.h"
#include "types/builtin_type.h"
#include "format/type_hashes.h"
#include "support.h"

namespace {

// Tests the text parser by building a small type database, parsing texts, and checking the
// resulting value trees, error logs and warning logs. Each test goes through the fixture's Parse
// helper, which runs three routes and requires them to agree on success, messages and objects: a
// copied C string, an in-place buffer, and the streaming CObjectParser. The tests cover object
// ids, fields, inline objects, quoted names, a table of bad texts with their exact logs, warnings
// about changed values, object start lines, non-UTF-8 input and the nesting limit.
// kUnknownTypeHash is a hash that SetUp never registers as a type, so the cBad fields that use it
// fail to resolve.
constexpr uint32_t kUnknownTypeHash = 12345;

// The fixture rebuilds the database for every test; the tests rely on the field names, counts and
// type hashes chosen here.
class TextParserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // cFoo has no fields, so it serves as the plain object type in headers and inline objects.
        database_.CreateTypeIfAbsent("cFoo", 0);
        CCompositeType* inner = database_.CreateTypeIfAbsent("cInner", 0);
        AddField(inner, "Value", kHashCInt);
        CCompositeType* item = database_.CreateTypeIfAbsent("cItem", 0);
        AddField(item, "Count", kHashCInt);
        AddField(item, "Label", kHashCString);
        // The last argument caps the element count: four for Tags and two for Pair give the
        // "Exceeded maximum array size" cases, while kUnboundedCount marks lists with no cap.
        AddField(item, "Tags", kHashCInt, 4);
        AddField(item, "Link", kHashCPointer);
        AddField(item, "Links", kHashCPointer, kUnboundedCount);
        // A field whose type hash is a registered composite becomes a nested { } block rather than
        // a quoted value.
        AddField(item, "Sub", NameHash("cInner"));
        AddField(item, "Subs", NameHash("cInner"), kUnboundedCount);
        AddField(item, "Pair", NameHash("cInner"), 2);
        CCompositeType* bad = database_.CreateTypeIfAbsent("cBad", 0);
        // Both the single field and the list field point at the unregistered hash, so both fail
        // with "Unknown type: 12345".
        AddField(bad, "X", kUnknownTypeHash);
        AddField(bad, "Xs", kUnknownTypeHash, kUnboundedCount);
        CCompositeType* nest = database_.CreateTypeIfAbsent("cNest", 0);
        // cNest refers to itself, both by composite field and by pointer, so the nesting tests can
        // build chains of any depth.
        AddField(nest, "Child", NameHash("cNest"));
        AddField(nest, "Ref", kHashCPointer);
    }

    // Parses a copy of the text, then the text in place from a buffer; both must agree,
    // and the objects are the second parse's.
    bool Parse(const std::string& text)
    {
        // Clearing the list before each route keeps each count limited to that route's objects.
        objects_.Clear();
        // The errors and count are saved at once, because the second parse writes into the same
        // errors_ and objects_.
        bool copied = ParseObjects(objects_, database_, builtins_, text.c_str(), errors_);
        std::string copiedErrors = errors_.Data();
        uint64_t copiedCount = objects_.Count();
        objects_.Clear();
        CStringBufferA buffer;
        buffer.Assign(text.c_str());
        // Only this route is given the warnings buffer, so warnings_ holds this parse's warnings.
        bool inPlace = ParseObjects(objects_, database_, builtins_, buffer, errors_, &warnings_);
        EXPECT_EQ(copied, inPlace) << text;
        EXPECT_EQ(copiedErrors, errors_.Data()) << text;
        EXPECT_EQ(copiedCount, objects_.Count()) << text;
        // One object at a time: the same objects in the same order, the same messages.
        CObjectParser parser(database_, builtins_, buffer);
        CObjectList streamed;
        CStringBufferA streamErrors;
        CStringBufferA streamWarnings;
        objectLines_.clear();
        EParseStep status;
        uint64_t before = 0;
        // Next returns kObject while it keeps producing objects; the loop stops on the first other
        // status, which is either the end or an error.
        while ((status = parser.Next(streamed, streamErrors)) == EParseStep::kObject) {
            // While objects keep coming, nothing may be logged as an error.
            EXPECT_STREQ(streamErrors.Data(), "") << text;
            // Warnings are collected after each step; joined together they must match the batch
            // parse's warnings.
            parser.TakeWarnings(streamWarnings);
            // One line for each object the call appended.
            EXPECT_EQ(parser.ObjectLines().Count(), streamed.Count() - before) << text;
            for (uint64_t line : parser.ObjectLines()) {
                objectLines_.push_back(line);
            }
            // before records the list size after this call, so the next check counts only the new
            // objects.
            before = streamed.Count();
        }
        // Warnings are compared only on success, because after a failure they are part of the
        // error log.
        if (inPlace) {
            EXPECT_STREQ(streamWarnings.Data(), warnings_.Data()) << text;
        }
        // The stream ends cleanly exactly when the in-place parse succeeded.
        EXPECT_EQ(status == EParseStep::kEnd, inPlace) << text;
        EXPECT_EQ(std::string(streamErrors.Data()), errors_.Data()) << text;
        // A further Next call must repeat the final status and add no new messages to the log.
        EXPECT_EQ(parser.Next(streamed, streamErrors), status) << "the end or the error stays: " << text;
        EXPECT_EQ(std::string(streamErrors.Data()), errors_.Data()) << text;
        EXPECT_EQ(streamed.Count(), objects_.Count()) << text;
        // The objects are compared pairwise by id and child count, up to the shorter list.
        for (uint64_t i = 0; i < streamed.Count() && i < objects_.Count(); ++i) {
            EXPECT_EQ(streamed[i]->ObjectId(), objects_[i]->ObjectId()) << text;
            EXPECT_EQ(streamed[i]->ChildCount(), objects_[i]->ChildCount()) << text;
        }
        // The in-place result is returned, and objects_, errors_, warnings_ and objectLines_ are
        // left for the test to inspect.
        return inPlace;
    }

    // A reference to the builtin type map that every parse in the fixture shares.
    const CBuiltinTypeMap& builtins_ = TestTypeMap();
    CTypeDatabase database_;
    CObjectList objects_;
    TStringBufferA<64> errors_;
    // After a successful Parse: the warnings, and the line where each object starts.
    TStringBufferA<64> warnings_;
    // Filled from the streaming pass, in the same order as the object list.
    std::vector<uint64_t> objectLines_;
};

TEST_F(TextParserTest, EmptyTextsYieldNoObjects)
{
    // Whitespace, line comments and block comments alone all count as an empty text, which parses
    // successfully.
    for (const char* text : {"", "  \r\n\t", "// only a comment", "/* block\n */ // and a line\n"}) {
        EXPECT_TRUE(Parse(text)) << text;
        EXPECT_EQ(objects_.Count(), 0u) << text;
        EXPECT_STREQ(errors_.Data(), "") << text;
    }
    // A null text is passed straight to ParseObjects, since Parse takes a std::string, and it too
    // yields success with no objects.
    EXPECT_TRUE(ParseObjects(objects_, database_, builtins_, nullptr, errors_));
    EXPECT_EQ(objects_.Count(), 0u);
}

TEST_F(TextParserTest, ObjectIdsFromNumbersAndNames)
{
    // The sign of a numeric id is dropped (-5 gives 5). A quoted name and a bare name hash the
    // same. 4294967297, which is 2^32 + 1, wraps to 1.
    ASSERT_TRUE(Parse("cFoo 5 {}\ncFoo -5 {}\ncFoo 'Crate' {}\ncFoo Crate {}\ncFoo 4294967297 {}"));
    ASSERT_EQ(objects_.Count(), 5u);
    const uint32_t expected[] = {5, 5, NameHash("Crate"), NameHash("Crate"), 1};
    for (uint64_t i = 0; i < 5; ++i) {
        const CValueNode* object = objects_[i];
        EXPECT_EQ(object->kind, kKindComposite);
        EXPECT_EQ(object->typeHash, NameHash("cFoo"));
        EXPECT_EQ(object->ObjectId(), expected[i]) << i;
        EXPECT_EQ(object->ChildCount(), 0u);
    }
}

TEST_F(TextParserTest, HeaderLineOfTheTextWriter)
{
    // The writer's header line: a type name, a comment with the number, the object name.
    ASSERT_TRUE(Parse("cFoo /* 77 */ 'Crate 01'\n{\n}\n"));
    ASSERT_EQ(objects_.Count(), 1u);
    EXPECT_EQ(objects_[0]->ObjectId(), NameHash("Crate 01"));
}

TEST_F(TextParserTest, FieldsBecomeChildrenInTextOrder)
{
    // Every value is written as a quoted string, even a number, and \" escapes a quote inside the
    // string.
    ASSERT_TRUE(
        Parse("cItem 1 {\n"
              "  Label = \"a \\\"b\\\"\"\n"
              "  Count = \"-12\"\n"
              "  Tags = [ \"1\" \"2\" ]\n"
              "  Sub = { Value = \"3\" }\n"
              "  Subs = [ { Value = \"4\" } { } ]\n"
              "  Links = [ ]\n"
              "  Count = \"99\"\n"
              "}\n"));
    ASSERT_EQ(objects_.Count(), 1u);
    const CValueNode* item = objects_[0];
    // Seven children: each of the seven assignments becomes one, including the second Count, while
    // the absent Link and Pair fields add nothing.
    ASSERT_EQ(item->ChildCount(), 7u);

    const CValueNode* label = item->FirstChild();
    EXPECT_EQ(label->nameHash, NameHash("Label"));
    EXPECT_EQ(label->kind, kHashCString);
    EXPECT_STREQ(label->StringText(), "a \"b\"");

    // FindChild returns the first Count, which must be the node right after Label, so children
    // keep the order of the text.
    const CValueNode* count = FindChild(item, NameHash("Count"));
    ASSERT_EQ(count, label->next);
    EXPECT_EQ(count->kind, kHashCInt);
    // An int field is stored as 32 bits; casting back to int32_t recovers -12.
    EXPECT_EQ(static_cast<int32_t>(count->U32()), -12);

    const CValueNode* tags = count->next;
    EXPECT_TRUE(tags->IsArray());
    EXPECT_EQ(tags->typeHash, kHashCInt);
    EXPECT_EQ(tags->nameHash, NameHash("Tags"));
    ASSERT_EQ(tags->ChildCount(), 2u);
    // List elements carry nameHash 0; only the list node has the field's name.
    EXPECT_EQ(tags->FirstChild()->nameHash, 0u);
    EXPECT_EQ(tags->FirstChild()->U32(), 1u);
    EXPECT_EQ(tags->FirstChild()->next->U32(), 2u);

    const CValueNode* sub = tags->next;
    EXPECT_EQ(sub->kind, kKindComposite);
    EXPECT_EQ(sub->typeHash, NameHash("cInner"));
    ASSERT_EQ(sub->ChildCount(), 1u);
    EXPECT_EQ(sub->FirstChild()->U32(), 3u);

    const CValueNode* subs = sub->next;
    EXPECT_TRUE(subs->IsArray());
    ASSERT_EQ(subs->ChildCount(), 2u);
    EXPECT_EQ(subs->FirstChild()->kind, kKindComposite);
    EXPECT_EQ(subs->FirstChild()->nameHash, 0u);
    // Empty braces in a list still produce a composite element, with no children.
    EXPECT_EQ(subs->FirstChild()->next->ChildCount(), 0u);

    const CValueNode* links = subs->next;
    EXPECT_TRUE(links->IsArray());
    EXPECT_EQ(links->ChildCount(), 0u);

    // A repeated field is a second child; readers take the first.
    EXPECT_EQ(links->next->nameHash, NameHash("Count"));
    EXPECT_EQ(links->next->U32(), 99u);
}

TEST_F(TextParserTest, InlineObjectsJoinTheListAndAreReferencedById)
{
    // Inline objects are appended after their parent in the order they appear in the text, and
    // before the next top-level object, giving the ids 1, 7, Gear, 8.
    ASSERT_TRUE(
        Parse("cItem 1 {\n"
              "  Link = cFoo 7 { }\n"
              "  Links = [ \"@5\" cInner 'Gear' { Value = \"2\" } \"@Crate\" ]\n"
              "}\n"
              "cFoo 8 {}\n"));
    ASSERT_EQ(objects_.Count(), 4u);
    EXPECT_EQ(objects_[0]->ObjectId(), 1u);
    EXPECT_EQ(objects_[1]->ObjectId(), 7u);
    EXPECT_EQ(objects_[1]->typeHash, NameHash("cFoo"));
    EXPECT_EQ(objects_[2]->ObjectId(), NameHash("Gear"));
    EXPECT_EQ(objects_[2]->typeHash, NameHash("cInner"));
    EXPECT_EQ(objects_[2]->ChildCount(), 1u);
    EXPECT_EQ(objects_[3]->ObjectId(), 8u);

    const CValueNode* link = FindChild(objects_[0], NameHash("Link"));
    ASSERT_NE(link, nullptr);
    // A pointer field is stored as a hash-kind node whose value is the id of the object it refers
    // to.
    EXPECT_EQ(link->kind, kHashCHash);
    EXPECT_EQ(link->typeHash, kHashCPointer);
    EXPECT_EQ(link->U32(), 7u);
    const CValueNode* links = FindChild(objects_[0], NameHash("Links"));
    ASSERT_NE(links, nullptr);
    ASSERT_EQ(links->ChildCount(), 3u);
    // "@5" refers by number and "@Crate" by hashed name. Crate is defined nowhere in the text, yet
    // the parse still succeeds.
    EXPECT_EQ(links->FirstChild()->U32(), 5u);
    EXPECT_EQ(links->FirstChild()->next->U32(), NameHash("Gear"));
    EXPECT_EQ(links->FirstChild()->next->next->U32(), NameHash("Crate"));
}

TEST_F(TextParserTest, QuotedNamesStandForTypeAndFieldNames)
{
    // Names that are not identifiers, as the text writer quotes them.
    CCompositeType* odd = database_.CreateTypeIfAbsent("odd type", 0);
    // The text spells this byte as an escape inside a quoted name, and it must hash the same as
    // the raw byte registered here.
    AddField(odd, "caf\xE9", kHashCInt);
    AddField(odd, "it's", kHashCPointer);
    AddField(odd, "true", kHashCPointer, kUnboundedCount);
    AddField(odd, "Sub", NameHash("cInner"));
    ASSERT_TRUE(
        Parse("'odd type' 1 {\n"
              "  'caf\\xE9' = \"5\"\n"
              "  'it\\'s' = 'odd type' 2 { }\n"
              "  'true' = [ 'cInner' 3 { 'Value' = \"4\" } \"@9\" ]\n"
              "  Sub = { 'Value' = \"6\" }\n"
              "}\n"
              "'odd type' /* 7 */ 'Name' { }\n"));
    // Four objects: the outer one, the inline 'odd type' 2, the inline cInner 3 from the list, and
    // the object named 'Name'.
    ASSERT_EQ(objects_.Count(), 4u);
    const uint32_t oddHash = NameHash("odd type");
    EXPECT_EQ(objects_[0]->typeHash, oddHash);
    EXPECT_EQ(objects_[1]->typeHash, oddHash);
    EXPECT_EQ(objects_[1]->ObjectId(), 2u);
    EXPECT_EQ(objects_[2]->typeHash, NameHash("cInner"));
    EXPECT_EQ(objects_[3]->ObjectId(), NameHash("Name"));
    const CValueNode* number = FindChild(objects_[0], NameHash("caf\xE9"));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->U32(), 5u);
    const CValueNode* link = FindChild(objects_[0], NameHash("it's"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->U32(), 2u);
    const CValueNode* links = FindChild(objects_[0], NameHash("true"));
    ASSERT_NE(links, nullptr);
    ASSERT_EQ(links->ChildCount(), 2u);
    EXPECT_EQ(links->FirstChild()->U32(), 3u);

    // The quoted name must still be a known one; a string stands for no name.
    EXPECT_FALSE(Parse("'odd type' 1 { 'cafe' = \"5\" }"));
    EXPECT_STREQ(errors_.Data(), "(0) Error: Unknown field odd type::cafe.\n");
    EXPECT_FALSE(Parse("'no type' 1 { }"));
    EXPECT_STREQ(errors_.Data(), "(0) Error: Unknown type: \"no type\".\n");
    // A double-quoted token is a string, so it cannot stand for the type name at the start of a
    // header.
    EXPECT_FALSE(Parse("\"odd type\" 1 { }"));
    EXPECT_STREQ(errors_.Data(), "(0) Error: Expected identifier, got string.\n");
}

TEST_F(TextParserTest, BadTextsAndTheirMessages)
{
    struct Case {
        const char* text;
        const char* errors;
    };
    // The number in parentheses is a zero-based line. In "cFoo\n1\n2", the unexpected 2 stands on
    // the third line, so the log reads (2).
    const Case cases[] = {
        {"cFoo 1.5 {}", "(0) Error: Expected integer, got float.\n"},
        {"cMissing 1 {}", "(0) Error: Unknown type: \"cMissing\".\n"},
        {"5 {}", "(0) Error: Expected identifier, got number.\n"},
        {"cFoo {}", "(0) Error: Expected identifier, extended identifier or integer, got {.\n"},
        {"cFoo\n1\n2", "(2) Error: Expected '{', got number.\n"},
        {"cItem 1 { Count = \"1\", }", "(0) Error: Expected identifier or '}', got ,.\n"},
        {"cItem 1 {\n  Tags = [\"1\" \"2\" \"3\" \"4\"\n \"5\"] }", "(2) Error: Exceeded maximum array size of 4.\n"},
        {"cItem 1 { Pair = [ {} {} {} ] }", "(0) Error: Exceeded maximum array size of 2.\n"},
        {"cItem 1 { Tags = [\"1\", \"2\"] }", "(0) Error: Expected string or ']', got ,.\n"},
        {"cItem 1 { Count = 5 }", "(0) Error: Expected string, got number.\n"},
        {"cItem 1 {\n\n Count = \"abc\" }", "(2) Error: Failed to parse value.\n"},
        {"cItem 1 { Tags = [ \"1\" \"x\" ] }", "(0) Error: Failed to parse value.\n"},
        {"cItem 1 {\n  Count = \"1\"\n", "(2) Error: Expected identifier or '}', got <EOF>.\n"},
        {"cItem 1 { Bogus = \"1\" }", "(0) Error: Unknown field cItem::Bogus.\n"},
        {"cItem 1 { Count \"1\" }", "(0) Error: Expected '=', got string.\n"},
        {"cItem 1 { Link = 5 }", "(0) Error: Expected string or identifier, got number.\n"},
        {"cItem 1 { Sub = \"1\" }", "(0) Error: Expected '{', got string.\n"},
        {"cItem 1 { Tags = \"1\" }", "(0) Error: Expected '[', got string.\n"},
        {"cItem 1 { Subs = [ \"1\" ] }", "(0) Error: Expected '{' or ']', got string.\n"},
        {"cItem 1 { Links = [ 5 ] }", "(0) Error: Expected string, identifier or ']', got number.\n"},
        {"cItem 1 { Link = cMissing 2 {} }", "(0) Error: Unknown type: \"cMissing\".\n"},
        {"cItem 1 { Link = cFoo 2.5 {} }", "(0) Error: Expected integer, got float.\n"},
        {"cItem 1 { Link = cFoo [ }", "(0) Error: Expected identifier, extended identifier or integer, got [.\n"},
        {"cItem 1 { Links = [ cFoo 2 3 ] }", "(0) Error: Expected '{', got number.\n"},
        {"cItem 1 { Link = \"5\" }", "(0) Error: Failed to parse value.\n"},
        {"cBad 1 { X = \"1\" }", "(0) Error: Unknown type: 12345\n"},
        {"cBad 1 { Xs = [ {} ] }", "(0) Error: Unknown type: 12345\n"},
        // A scanning error reports itself; the parser's own message is suppressed.
        {"cFoo 1 {\n $ }", "(1) Error: Invalid identifier\n"},
        {"cItem 1 { Label = \"abc", "(0) Error: Unterminated string.\n"},
        // A malformed number logs nothing itself, so the parser's message names no token.
        {"cFoo 1 { 1.e5 }", "(0) Error: Expected identifier or '}', got (null).\n"},
        // Warnings stand before the error.
        {"cItem 1 { Label = \"a\\qb\"\n Count = 5 }",
         "(0) warning: Unrecognized escape sequence.\n(1) Error: Expected string, got number.\n"},
    };
    // Through Parse, every case must fail the same way in the copied, in-place and streaming
    // routes.
    for (const Case& c : cases) {
        EXPECT_FALSE(Parse(c.text)) << c.text;
        EXPECT_STREQ(errors_.Data(), c.errors) << c.text;
    }
}

TEST_F(TextParserTest, ObjectsBeforeTheErrorStayInTheList)
{
    // The inline cFoo 3, where the error occurs, is already in the list, so the count is three:
    // cFoo 1, cItem 2 and cFoo 3.
    EXPECT_FALSE(Parse("cFoo 1 {}\ncItem 2 { Link = cFoo 3 { Bogus = \"\" } }"));
    ASSERT_EQ(objects_.Count(), 3u);
    EXPECT_EQ(objects_[2]->ObjectId(), 3u);
    EXPECT_STREQ(errors_.Data(), "(1) Error: Unknown field cFoo::Bogus.\n");
}

TEST_F(TextParserTest, WarningsAreKeptApartFromErrors)
{
    // On success the message log is dropped, and its warnings are told apart.
    EXPECT_TRUE(Parse("cItem 1 {\n Label = \"a\\qb\" }"));
    EXPECT_STREQ(errors_.Data(), "");
    EXPECT_STREQ(warnings_.Data(), "(1) warning: Unrecognized escape sequence.\n");
    // On failure the errors hold the lexer's warnings as before, not the changes.
    EXPECT_FALSE(Parse("cItem 1 {\n Count = \"1.5\" Label = \"a\\qb\" }\n$"));
    EXPECT_STREQ(errors_.Data(), "(1) warning: Unrecognized escape sequence.\n(2) Error: Invalid identifier\n");
}

TEST_F(TextParserTest, ChangesToWhatTheTextSaysAreWarnedOf)
{
    // Each expected warning names the type and field, with [index] for list elements, and then the
    // text as written, the value stored and the reason. An empty string means the text must parse
    // with no warnings.
    struct Case {
        const char* text;
        const char* warnings;
    } cases[] = {
        {"cItem 1 { Count = \"5\" }", ""},
        {"cItem 1 {\n Count = \"2.5\" }",
         "(1) warning: cItem::Count: \"2.5\" is stored as \"2\" (only the integer part is read).\n"},
        // An element is named by its place.
        {"cItem 1 { Tags = [\n\"1\" \"2\"\n\"-4294967297\" ] }",
         "(2) warning: cItem::Tags[2]: \"-4294967297\" is stored as \"-1\" (wrapped to 32 bits).\n"},
        {"cItem 1 { Sub = { Value = \"1e10\" } }",
         "(0) warning: cInner::Value: \"1e10\" is stored as \"1\" (only the integer part is read).\n"},
        {"cItem 1 { Links = [ \"@-3\" ] }",
         "(0) warning: cItem::Links[0]: \"@-3\" is stored as \"@3\" (the sign is ignored).\n"},
        // A field given twice, in a nested list as well; once in each of two elements is no repeat.
        {"cItem 1 { Count = \"1\"\n Count = \"2\" }",
         "(1) warning: cItem::Count is given again; the value given first is the one stored.\n"},
        {"cItem 1 { Subs = [ { Value = \"1\" } { Value = \"2\" } ] Sub = { Value = \"1\" Value = \"1\" } }",
         "(0) warning: cInner::Value is given again; the value given first is the one stored.\n"},
        // Zero characters: in a value, in an object's name.
        {"cItem 1 { Label = \"a\\u0000\" }",
         "(0) warning: cItem::Label: \"a\\u0000\" is stored as \"a\" (\\u0000 dropped).\n"},
        {"cFoo 'a\\u0000' {}", "(0) warning: Object ID 'a\\u0000' is stored as 'a' (\\u0000 dropped from the name).\n"},
        {"cFoo -0 {} cFoo +7 {}", ""},
        {"cFoo\n4294967296 {}", "(1) warning: Object ID 4294967296 is stored as 0 (wrapped to 32 bits).\n"},
        // The value text's own lexer: its warnings name the value.
        {"cItem 1 { Link = \"@'a\\\\qb'\" }",
         "(0) warning: cItem::Link: \"@'a\\\\qb'\": Unrecognized escape sequence.\n"},
        // A long value is shortened, its line breaks escaped.
        {"cItem 1 { Count = \"1.5     \n                                                                           \" "
         "}",
         "(0) warning: cItem::Count: \"1.5     \\n                                                                     "
         " ... "
         "is stored as \"1\" (only the integer part is read).\n"},
    };
    for (const Case& c : cases) {
        // ASSERT_TRUE stops at the first text that fails and prints its errors, because each
        // warning check assumes success.
        ASSERT_TRUE(Parse(c.text)) << c.text << errors_.Data();
        EXPECT_STREQ(warnings_.Data(), c.warnings) << c.text;
    }
}

TEST_F(TextParserTest, ObjectLinesAreWhereTheHeadersStand)
{
    ASSERT_TRUE(Parse("\ncFoo 1 {}\n\ncItem\n2 { Link = cFoo\n3 { } Links = [ cFoo 4 {} ] }\n cFoo 5 {}"));
    EXPECT_EQ(objectLines_, (std::vector<uint64_t>{1, 3, 4, 5, 6}));
}

TEST_F(TextParserTest, TextThatIsNotUtf8)
{
    struct Case {
        std::string text;
        const char* errors;
    } cases[] = {
        {std::string("cFoo 1 {}\n\0 cFoo 2 {}", 20), "(1) Error: Zero byte in the text; the text must be UTF-8.\n"},
        {"cFoo 1 {}\n\xFF cFoo 2 {}", "(1) Error: Byte 0xFF is not UTF-8; the text must be UTF-8.\n"},
        {"\xFF\xFE"
         "c\0",
         "(0) Error: The text starts with a UTF-16 byte-order mark; it must be UTF-8.\n"},
        {std::string("c\0F\0", 4),
         "(0) Error: The text has a zero byte at its start, as UTF-16 has; it must be UTF-8.\n"},
    };
    // These cases call ParseObjects directly with a buffer, because Parse passes c_str() and would
    // cut the text at a zero byte.
    for (const Case& c : cases) {
        CStringBufferA buffer;
        buffer.Append(c.text.data(), c.text.size());
        objects_.Clear();
        EXPECT_FALSE(ParseObjects(objects_, database_, builtins_, buffer, errors_)) << c.text;
        EXPECT_STREQ(errors_.Data(), c.errors) << c.text;
        CObjectParser parser(database_, builtins_, buffer);
        CObjectList streamed;
        CStringBufferA streamErrors;
        // The streaming parser must stop with the same single error as the batch parse.
        while (parser.Next(streamed, streamErrors) == EParseStep::kObject) {
        }
        EXPECT_STREQ(streamErrors.Data(), c.errors) << c.text;
    }
    // Bytes that are not UTF-8 in comments are comment text; a UTF-8 byte-order mark starts a text.
    EXPECT_TRUE(Parse("\xEF\xBB\xBF// caf\xE9\ncFoo 1 {} /* \xFF */ cFoo 2 {}"));
    EXPECT_EQ(objects_.Count(), 2u);
}

// A chain of composite field lists `levels` deep: the object's own list is level 1.
std::string NestedFields(uint32_t levels)
{
    // The object's own braces are level 1, and each Child = { opens one more level.
    std::string text = "cNest 1 {";
    for (uint32_t i = 1; i < levels; ++i) {
        // A line break before every 64th Child puts the error on a countable line: level 1025
        // opens at i = 1024, after 16 breaks, hence (16).
        text += i % 64 == 0 ? "\nChild = {" : " Child = {";
    }
    // One closing brace per level balances the text when the depth is within the limit.
    text.append(levels, '}');
    return text;
}

// The same depth reached through inline objects in cPointer fields.
std::string NestedInlineObjects(uint32_t levels)
{
    std::string text = "cNest 1 {";
    for (uint32_t i = 1; i < levels; ++i) {
        text += " Ref = cNest " + std::to_string(i + 1) + " {";
    }
    text.append(levels, '}');
    return text;
}

TEST_F(TextParserTest, NestingIsLimited)
{
    EXPECT_TRUE(Parse(NestedFields(kMaxNesting))) << errors_.Data();
    EXPECT_FALSE(Parse(NestedFields(kMaxNesting + 1)));
    EXPECT_STREQ(errors_.Data(), "(16) Error: Nesting deeper than 1024 levels.\n");

    EXPECT_TRUE(Parse(NestedInlineObjects(kMaxNesting))) << errors_.Data();
    EXPECT_EQ(objects_.Count(), kMaxNesting);
    EXPECT_FALSE(Parse(NestedInlineObjects(kMaxNesting + 1)));
    EXPECT_STREQ(errors_.Data(), "(0) Error: Nesting deeper than 1024 levels.\n");

    // Far deeper text fails the same way, without exhausting the stack.
    EXPECT_FALSE(Parse(NestedFields(100000)));
    EXPECT_STREQ(errors_.Data(), "(16) Error: Nesting deeper than 1024 levels.\n");
}

}  // namespace
