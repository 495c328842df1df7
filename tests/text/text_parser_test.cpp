// The text parser: the trees it builds, and its catalogue of bad texts with the exact
// message log each must produce.
#include <gtest/gtest.h>

#include <string>

#include "format/type_database.h"
#include "format/value_node.h"
#include "names/name_hash.h"
#include "text/text_parser.h"
#include "types/builtin_type.h"
#include "format/type_hashes.h"
#include "support.h"

namespace {

constexpr uint32_t kUnknownTypeHash = 12345;

class TextParserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        database_.CreateTypeIfAbsent("cFoo", 0);
        CCompositeType* inner = database_.CreateTypeIfAbsent("cInner", 0);
        AddField(inner, "Value", kHashCInt);
        CCompositeType* item = database_.CreateTypeIfAbsent("cItem", 0);
        AddField(item, "Count", kHashCInt);
        AddField(item, "Label", kHashCString);
        AddField(item, "Tags", kHashCInt, 4);
        AddField(item, "Link", kHashCPointer);
        AddField(item, "Links", kHashCPointer, kUnboundedCount);
        AddField(item, "Sub", NameHash("cInner"));
        AddField(item, "Subs", NameHash("cInner"), kUnboundedCount);
        AddField(item, "Pair", NameHash("cInner"), 2);
        CCompositeType* bad = database_.CreateTypeIfAbsent("cBad", 0);
        AddField(bad, "X", kUnknownTypeHash);
        AddField(bad, "Xs", kUnknownTypeHash, kUnboundedCount);
        CCompositeType* nest = database_.CreateTypeIfAbsent("cNest", 0);
        AddField(nest, "Child", NameHash("cNest"));
        AddField(nest, "Ref", kHashCPointer);
    }

    // Parses a copy of the text, then the text in place from a buffer; both must agree,
    // and the objects are the second parse's.
    bool Parse(const std::string& text)
    {
        objects_.Clear();
        bool copied = ParseObjects(objects_, database_, builtins_, text.c_str(), errors_);
        std::string copiedErrors = errors_.Data();
        uint64_t copiedCount = objects_.Count();
        objects_.Clear();
        CStringBufferA buffer;
        buffer.Assign(text.c_str());
        bool inPlace = ParseObjects(objects_, database_, builtins_, buffer, errors_);
        EXPECT_EQ(copied, inPlace) << text;
        EXPECT_EQ(copiedErrors, errors_.Data()) << text;
        EXPECT_EQ(copiedCount, objects_.Count()) << text;
        // One object at a time: the same objects in the same order, the same messages.
        CObjectParser parser(database_, builtins_, buffer);
        CObjectList streamed;
        CStringBufferA streamErrors;
        int status;
        while ((status = parser.Next(streamed, streamErrors)) > 0) {
            EXPECT_STREQ(streamErrors.Data(), "") << text;
        }
        EXPECT_EQ(status == 0, inPlace) << text;
        EXPECT_EQ(std::string(streamErrors.Data()), errors_.Data()) << text;
        EXPECT_EQ(parser.Next(streamed, streamErrors), status) << "the end or the error stays: " << text;
        EXPECT_EQ(std::string(streamErrors.Data()), errors_.Data()) << text;
        EXPECT_EQ(streamed.Count(), objects_.Count()) << text;
        for (uint64_t i = 0; i < streamed.Count() && i < objects_.Count(); ++i) {
            EXPECT_EQ(streamed[i]->ObjectId(), objects_[i]->ObjectId()) << text;
            EXPECT_EQ(streamed[i]->ChildCount(), objects_[i]->ChildCount()) << text;
        }
        return inPlace;
    }

    const CBuiltinTypeMap& builtins_ = TestTypeMap();
    CTypeDatabase database_;
    CObjectList objects_;
    TStringBufferA<64> errors_;
};

TEST_F(TextParserTest, EmptyTextsYieldNoObjects)
{
    for (const char* text : {"", "  \r\n\t", "// only a comment", "/* block\n */ // and a line\n"}) {
        EXPECT_TRUE(Parse(text)) << text;
        EXPECT_EQ(objects_.Count(), 0u) << text;
        EXPECT_STREQ(errors_.Data(), "") << text;
    }
    EXPECT_TRUE(ParseObjects(objects_, database_, builtins_, nullptr, errors_));
    EXPECT_EQ(objects_.Count(), 0u);
}

TEST_F(TextParserTest, ObjectIdsFromNumbersAndNames)
{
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
    ASSERT_TRUE(Parse("cItem 1 {\n"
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
    ASSERT_EQ(item->ChildCount(), 7u);

    const CValueNode* label = item->FirstChild();
    EXPECT_EQ(label->nameHash, NameHash("Label"));
    EXPECT_EQ(label->kind, kHashCString);
    EXPECT_STREQ(label->StringText(), "a \"b\"");

    const CValueNode* count = FindChild(item, NameHash("Count"));
    ASSERT_EQ(count, label->next);
    EXPECT_EQ(count->kind, kHashCInt);
    EXPECT_EQ(static_cast<int32_t>(count->U32()), -12);

    const CValueNode* tags = count->next;
    EXPECT_TRUE(tags->IsArray());
    EXPECT_EQ(tags->typeHash, kHashCInt);
    EXPECT_EQ(tags->nameHash, NameHash("Tags"));
    ASSERT_EQ(tags->ChildCount(), 2u);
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
    ASSERT_TRUE(Parse("cItem 1 {\n"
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
    EXPECT_EQ(link->kind, kHashCHash);
    EXPECT_EQ(link->typeHash, kHashCPointer);
    EXPECT_EQ(link->U32(), 7u);
    const CValueNode* links = FindChild(objects_[0], NameHash("Links"));
    ASSERT_NE(links, nullptr);
    ASSERT_EQ(links->ChildCount(), 3u);
    EXPECT_EQ(links->FirstChild()->U32(), 5u);
    EXPECT_EQ(links->FirstChild()->next->U32(), NameHash("Gear"));
    EXPECT_EQ(links->FirstChild()->next->next->U32(), NameHash("Crate"));
}

TEST_F(TextParserTest, BadTextsAndTheirMessages)
{
    struct Case {
        const char* text;
        const char* errors;
    };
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
    for (const Case& c : cases) {
        EXPECT_FALSE(Parse(c.text)) << c.text;
        EXPECT_STREQ(errors_.Data(), c.errors) << c.text;
    }
}

TEST_F(TextParserTest, ObjectsBeforeTheErrorStayInTheList)
{
    EXPECT_FALSE(Parse("cFoo 1 {}\ncItem 2 { Link = cFoo 3 { Bogus = \"\" } }"));
    ASSERT_EQ(objects_.Count(), 3u);
    EXPECT_EQ(objects_[2]->ObjectId(), 3u);
    EXPECT_STREQ(errors_.Data(), "(1) Error: Unknown field cFoo::Bogus.\n");
}

TEST_F(TextParserTest, WarningsAreDroppedOnSuccess)
{
    EXPECT_TRUE(Parse("cItem 1 { Label = \"a\\qb\" }"));
    EXPECT_STREQ(errors_.Data(), "");
}

// A chain of composite field lists `levels` deep: the object's own list is level 1.
std::string NestedFields(uint32_t levels)
{
    std::string text = "cNest 1 {";
    for (uint32_t i = 1; i < levels; ++i) {
        text += i % 64 == 0 ? "\nChild = {" : " Child = {";
    }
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
