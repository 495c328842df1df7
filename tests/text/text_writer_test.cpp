// The text writer: whole texts compared byte for byte, the indentation and comment
// forms, names from the lookup, and the catalogue of trees it refuses to print.
#include "text/text_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "names/name_hash.h"
#include "format/type_hashes.h"
#include "support.h"

namespace {

// Appends a child to parent (or makes a top-level node when parent is null).
CValueNode* Node(CValueNode* parent, uint32_t typeHash, const char* field, bool isArray = false, bool composite = false)
{
    CValueNode* node = NewNode();
    // Only builtin type hashes have an entry in the test map, so composite and unknown types get
    // storage type 0 here.
    const CBuiltinType* builtin = FindBuiltinType(TestTypeMap(), typeHash);
    SetupNode(node, typeHash, field != nullptr ? NameHash(field) : 0, isArray,
              builtin != nullptr ? builtin->GetStorageType() : 0);
    // An array node keeps its array kind even when composite is asked for; only single composite
    // values are switched to kKindComposite.
    if (composite && !isArray) {
        node->kind = kKindComposite;
    }
    // A node without a parent is left unattached, and the caller appends it to an object list
    // itself.
    if (parent != nullptr) {
        AppendChild(parent, node);
    }
    return node;
}

CValueNode* Int(CValueNode* parent, const char* field, int32_t v)
{
    CValueNode* node = Node(parent, kHashCInt, field);
    // The cast keeps the two's-complement bits, so -1 is stored as 0xFFFFFFFF.
    node->SetU32(static_cast<uint32_t>(v));
    return node;
}

CValueNode* Bool(CValueNode* parent, const char* field, bool v)
{
    CValueNode* node = Node(parent, kHashCBool, field);
    // A bool takes one byte holding 0 or 1, which the writer prints as "false" or "true".
    node->SetU8(v ? 1 : 0);
    return node;
}

// The example type of the text format: cExample { Count, Label, Inner, Values, Items }.
struct Example {
    CTypeDatabase database;
    CObjectList objects;
    CCompositeType* inner;
    CCompositeType* example;

    Example()
    {
        inner = database.CreateTypeIfAbsent("cExampleInner", 0);
        AddField(inner, "Enabled", kHashCBool);
        example = database.CreateTypeIfAbsent("cExample", 0);
        AddField(example, "Count", kHashCInt);
        AddField(example, "Label", kHashCString);
        AddField(example, "Inner", inner->nameHash);
        // Values has no fixed count and Items allows 4, but the tree gives Values two elements and
        // Items one; the text shows only the elements that are present.
        AddField(example, "Values", kHashCInt, kUnboundedCount);
        AddField(example, "Items", inner->nameHash, 4);

        CValueNode* object = Node(nullptr, example->nameHash, nullptr, false, true);
        // For a top-level object the nameHash is the object id, printed as decimal after the type
        // name.
        object->nameHash = 1234;
        Int(object, "Count", 7);
        // sizeof minus one drops the terminating NUL, so the stored string holds just the eight
        // visible characters, both quotes included.
        const char label[] = "say \"hi\"";
        Node(object, kHashCString, "Label")->SetString(label, sizeof(label) - 1);
        Bool(Node(object, inner->nameHash, "Inner", false, true), "Enabled", true);
        // Array elements get a null field name, so their nameHash is 0.
        CValueNode* values = Node(object, kHashCInt, "Values", true);
        Int(values, nullptr, 1);
        Int(values, nullptr, 2);
        CValueNode* items = Node(object, inner->nameHash, "Items", true);
        // The one Items element is a composite node under the array node.
        Bool(Node(items, inner->nameHash, nullptr, false, true), "Enabled", false);
        objects.Append(object);
    }
};

// This is everything after the header line, shared by the tests that change only the header. Every
// value is quoted, every line ends in CRLF and a field sits one tab deeper than its owner. Plain
// array elements sit one level deeper than the array. A composite element opens its brace at the
// array's own depth and puts its fields one deeper.
const char kExampleBody[] =
    "\tCount = \"7\"\r\n"
    "\tLabel = \"say \\\"hi\\\"\"\r\n"
    "\tInner = {\r\n"
    "\t\tEnabled = \"true\"\r\n"
    "\t}\r\n"
    "\tValues = [\r\n"
    "\t\t\"1\"\r\n"
    "\t\t\"2\"\r\n"
    "\t]\r\n"
    "\tItems = [\r\n"
    "\t{\r\n"
    "\t\tEnabled = \"false\"\r\n"
    "\t}\r\n"
    "\t]\r\n"
    "}\r\n";

// The copy uses Length, not the terminator, so the comparison covers every byte the writer
// produced.
std::string Text(const CStringBufferA& out)
{
    return std::string(out.Data(), out.Length());
}

// Installs a lookup that knows one object name for the length of a test.
struct FakeLookup {
    // Only an object-name request for the one known id gets an answer; any other kind or hash
    // returns null, which the writer treats as no name.
    static const char* Answer(uint32_t hash, uint32_t kind, void* context)
    {
        auto* self = static_cast<FakeLookup*>(context);
        return kind == kLookupObjectName && hash == self->id ? self->name : nullptr;
    }
    // The lookup is installed with this object as its context, so it must stay alive for as long
    // as text is generated with it.
    FakeLookup(uint32_t objectId, const char* objectName) : id(objectId), name(objectName)
    {
        SetNameLookup({Answer, this});
    }
    ~FakeLookup()
    {
        // The lookup is reset to empty, so text generated after the scope ends gets no names.
        SetNameLookup({});
    }
    uint32_t id;
    const char* name;
};

}  // namespace

TEST(GenerateText, WritesTheExample)
{
    Example ex;
    CStringBufferA out;
    ASSERT_TRUE(GenerateText(ex.objects, ex.database, TestTypeMap(), out));
    // With no lookup the header is the type name, the decimal id and an opening brace.
    EXPECT_EQ(Text(out), std::string("cExample 1234 {\r\n") + kExampleBody);
}

TEST(GenerateText, NamesObjectsThroughTheLookup)
{
    Example ex;
    CStringBufferA out;
    {
        FakeLookup lookup(1234, "Crate");
        ASSERT_TRUE(GenerateText(ex.objects, ex.database, TestTypeMap(), out));
    }
    // Once a name is known, the id moves into a block comment and the name follows it in single
    // quotes.
    EXPECT_EQ(Text(out), std::string("cExample /* 1234 */ 'Crate' {\r\n") + kExampleBody);
    {
        // The same out buffer is reused, and the comparison passes only if the second run replaces
        // the first text instead of adding to it.
        FakeLookup lookup(1234, "it's\t\xC3\xA9");
        ASSERT_TRUE(GenerateText(ex.objects, ex.database, TestTypeMap(), out));
    }
    EXPECT_EQ(Text(out).substr(0, 39), "cExample /* 1234 */ 'it\\'s\\u0009\xC3\xA9' {\r\n");
}

TEST(GenerateText, EmptyListsTypesAndArrays)
{
    CTypeDatabase database;
    CObjectList objects;
    CStringBufferA out;
    // The stale text must be gone after the call, so an empty object list yields an empty buffer
    // rather than leaving the old contents.
    out.Assign("stale");
    ASSERT_TRUE(GenerateText(objects, database, TestTypeMap(), out));
    EXPECT_EQ(Text(out), "");

    CCompositeType* empty = database.CreateTypeIfAbsent("cEmpty", 0);
    CCompositeType* holder = database.CreateTypeIfAbsent("cHolder", 0);
    // The element type of List names no known type. That causes no failure here because the array
    // has no elements to check.
    AddField(holder, "List", NameHash("cNowhere"), kUnboundedCount);
    CValueNode* first = Node(nullptr, empty->nameHash, nullptr, false, true);
    first->nameHash = 1;
    objects.Append(first);
    CValueNode* second = Node(nullptr, holder->nameHash, nullptr, false, true);
    // The id is printed as an unsigned decimal, so the largest 32-bit value shows as 4294967295,
    // not -1.
    second->nameHash = 4294967295u;
    Node(second, NameHash("cNowhere"), "List", true);
    objects.Append(second);
    ASSERT_TRUE(GenerateText(objects, database, TestTypeMap(), out));
    // Objects follow one another with no blank line between them. A composite with no fields
    // prints an opening and a closing brace on two lines.
    EXPECT_EQ(Text(out), "cEmpty 1 {\r\n}\r\ncHolder 4294967295 {\r\n\tList = [\r\n\t]\r\n}\r\n");
}

TEST(GenerateText, StopsOnceTheTextPassesTheLimit)
{
    Example ex;
    CStringBufferA out;
    ASSERT_TRUE(GenerateText(ex.objects, ex.database, TestTypeMap(), out));
    const std::string whole = Text(out);
    // A limit equal to the full length still succeeds, so the check fails only when the text grows
    // past the limit.
    EXPECT_TRUE(GenerateText(ex.objects, ex.database, TestTypeMap(), out, whole.size()));
    EXPECT_EQ(Text(out), whole);
    // Every smaller limit, even 0, fails with more than limit bytes written. Those bytes are an
    // exact prefix of the full text, so writing stops partway through without altering what was
    // already written.
    for (uint64_t limit : {uint64_t{0}, uint64_t{20}, uint64_t{whole.size() - 1}}) {
        EXPECT_FALSE(GenerateText(ex.objects, ex.database, TestTypeMap(), out, limit)) << limit;
        EXPECT_GT(out.Length(), limit);
        EXPECT_EQ(Text(out), whole.substr(0, out.Length())) << limit;
    }
}

TEST(WriteIndent, AppendsOneTabPerLevel)
{
    // The depths cover values on both sides of 16 and 32. Each must append exactly depth tabs
    // after the existing "x", and depth 0 appends nothing.
    for (uint32_t depth : {0u, 1u, 15u, 16u, 20u, 33u}) {
        CStringBufferA out;
        out.Assign("x");
        WriteIndent(depth, out);
        EXPECT_EQ(Text(out), "x" + std::string(depth, '\t')) << depth;
    }
}

TEST(WriteComment, KeepsTheLineWholeAndEveryByte)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // Empty text writes nothing, not even the marker. Any other text gets " //" and then its
    // bytes. CR and LF are escaped so the comment stays on one line, while tab, quote and
    // backslash pass through. Valid UTF-8 is copied as is. Bytes that do not form valid UTF-8 are
    // each written as \xHH: a lone lead byte, FF and FE, a cut-short sequence, an encoded
    // surrogate and a code point above U+10FFFF.
    const Case cases[] = {
        {"", ""},
        {"External object", " //External object"},
        {"two\nlines\r\n", " //two\\nlines\\r\\n"},
        {"tab\tquote\"back\\slash", " //tab\tquote\"back\\slash"},
        {"caf\xC3\xA9 \xE2\x82\xAC", " //caf\xC3\xA9 \xE2\x82\xAC"},
        {"bad \xC3 end", " //bad \\xC3 end"},
        {"\xFF\xFE tail", " //\\xFF\\xFE tail"},
        {"\xE2\x82", " //\\xE2\\x82"},
        {"\xED\xA0\x80", " //\\xED\\xA0\\x80"},
        {"\xF4\x90\x80\x80", " //\\xF4\\x90\\x80\\x80"},
    };
    for (const Case& c : cases) {
        CStringBufferA out;
        WriteComment(c.text, out);
        EXPECT_EQ(Text(out), c.expected) << c.text;
    }
}

TEST(GenerateText, RefusesTreesThatDoNotFitTheirTypes)
{
    struct Case {
        const char* what;
        void (*spoil)(Example&);
    };
    // Each case breaks one thing in an otherwise valid Example.
    const Case cases[] = {
        {"object type unknown", [](Example& ex) { ex.objects[0]->typeHash = NameHash("cNowhere"); }},
        {"field value missing",
         [](Example& ex) { FindChild(ex.objects[0], NameHash("Count"))->nameHash = NameHash("Other"); }},
        {"value of another type",
         [](Example& ex) { FindChild(ex.objects[0], NameHash("Count"))->typeHash = kHashCHash; }},
        {"array field holding a single value",
         [](Example& ex) { FindChild(ex.objects[0], NameHash("Values"))->kind = kKindComposite; }},
        {"single field holding an array",
         [](Example& ex) {
             // Count becomes an array with no children, so only the mismatch of single field and
             // array value is left.
             CValueNode* count = FindChild(ex.objects[0], NameHash("Count"));
             count->kind = kKindArray;
             count->payload.children = {};
         }},
        {"element of another type",
         [](Example& ex) { FindChild(ex.objects[0], NameHash("Values"))->FirstChild()->typeHash = kHashCHash; }},
        {"composite field type unknown",
         [](Example& ex) {
             // fields[2] is Inner, the third field added. The value's type is changed to match it,
             // so the only remaining fault is that the type is unknown.
             CFieldDesc& inner = ex.example->fields[2];
             inner.typeHash = NameHash("cNowhere");
             FindChild(ex.objects[0], NameHash("Inner"))->typeHash = inner.typeHash;
         }},
    };
    for (const Case& c : cases) {
        // A fresh Example for each case keeps the spoiled changes from adding up.
        Example ex;
        c.spoil(ex);
        CStringBufferA out;
        EXPECT_FALSE(GenerateText(ex.objects, ex.database, TestTypeMap(), out)) << c.what;
    }
}

TEST(GenerateText, NestingIsLimited)
{
    // Exactly kMaxNesting levels of nested composites must be accepted, and one level more must be
    // refused.
    for (uint32_t levels : {kMaxNesting, kMaxNesting + 1}) {
        CTypeDatabase database;
        std::vector<CCompositeType*> types;
        for (uint32_t i = 0; i < levels; ++i) {
            types.push_back(database.CreateTypeIfAbsent(("cLink" + std::to_string(i)).c_str(), 0));
        }
        // Each type gets a "next" field of the following type; the last type has no fields.
        for (uint32_t i = 0; i + 1 < levels; ++i) {
            AddField(types[i], "next", types[i + 1]->nameHash);
        }
        CObjectList objects;
        CValueNode* node = Node(nullptr, types[0]->nameHash, nullptr, false, true);
        objects.Append(node);
        for (uint32_t i = 1; i < levels; ++i) {
            // Reassigning node means each new link goes under the one before it, which builds a
            // chain instead of siblings.
            node = Node(node, types[i]->nameHash, "next", false, true);
        }
        CStringBufferA out;
        EXPECT_EQ(GenerateText(objects, database, TestTypeMap(), out), levels <= kMaxNesting) << levels;
    }
}
