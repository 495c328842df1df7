// The text parser: one lexer over the whole text reads type names, object IDs, field
// names, punctuation and quoted values; a second lexer is rewound over each value
// string's content for the field's built-in type to parse. The first error ends the parse.
#include "text/text_parser.h"

#include <cstring>

#include "data/object_loader.h"
#include "names/name_hash.h"
#include "format/lexer.h"
#include "format/type_hashes.h"

namespace {

// A token kind's name for a message; scanning errors have none and read "(null)", as the
// runtime's printf shows a null string.
const char* TokenName(uint32_t kind)
{
    const char* name = CLexer::GetTokenName(kind);
    return name != nullptr ? name : "(null)";
}

uint32_t IdentifierHash(const CLexer& lexer)
{
    return NameHash(lexer.IdentifierText().Data());
}

// A node set up as a composite value of the type, or null when the pool has none.
CValueNode* NewCompositeNode(uint32_t typeHash, uint32_t nameHash)
{
    CValueNode* node = NewNode();
    if (node != nullptr) {
        SetupCompositeNode(node, typeHash, nameHash);
    }
    return node;
}

// Logs "Expected <what>, got <t>." unless ok; gives ok.
bool Expect(CLexer& lexer, bool ok, const char* what, uint32_t t)
{
    if (!ok) {
        lexer.Error("Expected %s, got %s.", what, TokenName(t));
    }
    return ok;
}

// The node, or the error every failure to make a node gives when it is null.
CValueNode* Created(CLexer& lexer, CValueNode* node)
{
    if (node == nullptr) {
        lexer.Error("Failed to create value.");
    }
    return node;
}

// Whether an array holding count elements may take one more; logs the error if not.
// limit -1 is any length.
bool RoomForElement(CLexer& lexer, int64_t limit, int64_t count)
{
    if (limit != -1 && count == limit) {
        lexer.Error("Exceeded maximum array size of %d.", static_cast<int32_t>(limit));
        return false;
    }
    return true;
}

// A built-in type's value starts with a string, or for cPointer also with an identifier
// (an inline object). inArray adds the "]" that may close an array instead.
bool ExpectValueToken(CLexer& lexer, bool isPointer, uint32_t t, bool inArray)
{
    if (isPointer) {
        return Expect(lexer, t == TOKEN_STRING || t == TOKEN_IDENTIFIER,
                      inArray ? "string, identifier or ']'" : "string or identifier", t);
    }
    return Expect(lexer, t == TOKEN_STRING, inArray ? "string or ']'" : "string", t);
}

// An object ID from the token t: a number's integer part (low 32 bits, sign ignored),
// or the name hash of an identifier or extended identifier.
bool ReadObjectId(CLexer& lexer, uint32_t t, uint32_t& id)
{
    if (t == TOKEN_NUMBER) {
        if (lexer.IsFloat()) {
            lexer.Error("Expected integer, got float.");
            return false;
        }
        id = static_cast<uint32_t>(lexer.IntegerPart());
        return true;
    }
    if (t == TOKEN_IDENTIFIER || t == TOKEN_EXTENDED_IDENTIFIER) {
        id = IdentifierHash(lexer);
        return true;
    }
    lexer.Error("Expected identifier, extended identifier or integer, got %s.", TokenName(t));
    return false;
}

// Hands the last string token's content to the built-in type through the value lexer.
bool ParseValue(CParseContext& context, const CBuiltinType& builtin, CValueNode& node, const CFieldDesc& field)
{
    context.valueLexer.SetSourceInPlace(context.mainLexer.StringText());
    context.valueLexer.Reset();
    if (!builtin.ParseText(context.valueLexer, node, field)) {
        context.mainLexer.Error("Failed to parse value.");
        return false;
    }
    return true;
}

bool ParseFields(CParseContext& context, CValueNode& node, const CCompositeType& type, uint32_t depth);

// An object's head, from its type name (the identifier just read) to its "{": the type,
// the ID (also given to referenceNode, when there is one) and a new object, which joins
// the top-level list. Null at an error, logged.
CValueNode* ParseObjectHead(CParseContext& context, CValueNode* referenceNode, const CCompositeType*& type)
{
    CLexer& lexer = context.mainLexer;
    uint32_t typeHash = IdentifierHash(lexer);
    type = context.typeDatabase->Find(typeHash);
    if (type == nullptr) {
        lexer.Error("Unknown type: \"%s\".", lexer.IdentifierText().Data());
        return nullptr;
    }
    uint32_t id = 0;
    if (!ReadObjectId(lexer, lexer.NextToken(), id)) {
        return nullptr;
    }
    if (referenceNode != nullptr) {
        referenceNode->SetU32(id);
    }
    CValueNode* object = NewCompositeNode(typeHash, id);
    if (object != nullptr && !context.objects->Append(object)) {
        DestroyNode(object);
        object = nullptr;
    }
    if (Created(lexer, object) == nullptr) {
        return nullptr;
    }
    uint32_t t = lexer.NextToken();
    return Expect(lexer, t == TOKEN_LBRACE, "'{'", t) ? object : nullptr;
}

// An inline object definition; its type name is the identifier just read. The new object
// joins the top-level list and the reference node receives its ID.
bool ParseObject(CParseContext& context, CValueNode& referenceNode, uint32_t depth)
{
    const CCompositeType* type = nullptr;
    CValueNode* object = ParseObjectHead(context, &referenceNode, type);
    return object != nullptr && ParseFields(context, *object, *type, depth + 1);
}

// A value of a built-in type as a new child of parent; t is its first token, checked
// already. A cPointer given an identifier holds an inline object's ID.
bool ParseBuiltinValue(CParseContext& context, CValueNode& parent, const CBuiltinType& builtin,
                       const CFieldDesc& field, uint32_t nameHash, uint32_t t, uint32_t depth)
{
    CValueNode* value = Created(context.mainLexer, NewNode());
    if (value == nullptr) {
        return false;
    }
    SetupNode(value, field.typeHash, nameHash, false, builtin.GetStorageType());
    AppendChild(&parent, value);
    if (field.typeHash == kHashCPointer && t == TOKEN_IDENTIFIER) {
        return ParseObject(context, *value, depth);
    }
    return ParseValue(context, builtin, *value, field);
}

// Elements up to and including the closing "]"; the "[" has been read.
bool ParseArray(CParseContext& context, CValueNode& arrayNode, const CFieldDesc& field, uint32_t depth)
{
    CLexer& lexer = context.mainLexer;
    // A maximum count read as signed: -1 (any length) has no limit, and neither has a
    // negative one, which no count can equal.
    const int64_t limit = static_cast<int32_t>(field.maxCount);
    int64_t count = 0;
    const auto [builtin, type] = FindFieldType(*context.builtinTypeMap, *context.typeDatabase, field.typeHash);
    uint32_t t = lexer.NextToken();
    if (t == TOKEN_RBRACKET) {
        return true;
    }
    if (builtin != nullptr) {
        const bool isPointer = field.typeHash == kHashCPointer;
        for (;;) {
            if (!ExpectValueToken(lexer, isPointer, t, true) || !RoomForElement(lexer, limit, count) ||
                !ParseBuiltinValue(context, arrayNode, *builtin, field, 0, t, depth)) {
                return false;
            }
            ++count;
            t = lexer.NextToken();
            if (t == TOKEN_RBRACKET) {
                return true;
            }
        }
    }
    if (type == nullptr) {
        lexer.Error("Unknown type: %u", field.typeHash);
        return false;
    }
    while (t == TOKEN_LBRACE) {
        if (!RoomForElement(lexer, limit, count)) {
            return false;
        }
        CValueNode* element = Created(lexer, NewCompositeNode(field.typeHash, 0));
        if (element == nullptr) {
            return false;
        }
        AppendChild(&arrayNode, element);
        if (!ParseFields(context, *element, *type, depth + 1)) {
            return false;
        }
        ++count;
        t = lexer.NextToken();
        if (t == TOKEN_RBRACKET) {
            return true;
        }
    }
    return Expect(lexer, false, "'{' or ']'", t);
}

// One field's value (t is its first token) as a child of node.
bool ParseFieldValue(CParseContext& context, CValueNode& node, const CFieldDesc& field, uint32_t t, uint32_t depth)
{
    CLexer& lexer = context.mainLexer;
    if (field.maxCount != 0) {
        if (!Expect(lexer, t == TOKEN_LBRACKET, "'['", t)) {
            return false;
        }
        CValueNode* arrayNode = Created(lexer, NewNode());
        if (arrayNode == nullptr) {
            return false;
        }
        SetupNode(arrayNode, field.typeHash, field.nameHash, true, 0);
        AppendChild(&node, arrayNode);
        return ParseArray(context, *arrayNode, field, depth);
    }
    const auto [builtin, type] = FindFieldType(*context.builtinTypeMap, *context.typeDatabase, field.typeHash);
    if (builtin != nullptr) {
        return ExpectValueToken(lexer, field.typeHash == kHashCPointer, t, false) &&
               ParseBuiltinValue(context, node, *builtin, field, field.nameHash, t, depth);
    }
    if (type == nullptr) {
        lexer.Error("Unknown type: %u", field.typeHash);
        return false;
    }
    if (!Expect(lexer, t == TOKEN_LBRACE, "'{'", t)) {
        return false;
    }
    CValueNode* value = Created(lexer, NewCompositeNode(field.typeHash, field.nameHash));
    if (value == nullptr) {
        return false;
    }
    AppendChild(&node, value);
    return ParseFields(context, *value, *type, depth + 1);
}

// Fields up to and including the closing "}"; the "{" has been read. depth counts the
// composite levels open, the top-level object's own field list being level 1.
bool ParseFields(CParseContext& context, CValueNode& node, const CCompositeType& type, uint32_t depth)
{
    CLexer& lexer = context.mainLexer;
    if (depth > kMaxNesting) {
        lexer.Error("Nesting deeper than %u levels.", kMaxNesting);
        return false;
    }
    for (;;) {
        uint32_t t = lexer.NextToken();
        if (t == TOKEN_RBRACE) {
            return true;
        }
        if (!Expect(lexer, t == TOKEN_IDENTIFIER, "identifier or '}'", t)) {
            return false;
        }
        const CFieldDesc* field = type.FindField(IdentifierHash(lexer));
        if (field == nullptr) {
            lexer.Error("Unknown field %s::%s.", type.name.Data(), lexer.IdentifierText().Data());
            return false;
        }
        t = lexer.NextToken();
        if (!Expect(lexer, t == TOKEN_EQUALS, "'='", t)) {
            return false;
        }
        if (!ParseFieldValue(context, node, *field, lexer.NextToken(), depth)) {
            return false;
        }
    }
}

// The next top-level object, read up to its closing "}": 1 when one was read, 0 at the
// end of the text, -1 at an error.
int ParseNextObject(CParseContext& context)
{
    CLexer& lexer = context.mainLexer;
    uint32_t t = lexer.NextToken();
    if (t == TOKEN_EOF) {
        return 0;
    }
    if (!Expect(lexer, t == TOKEN_IDENTIFIER, "identifier", t)) {
        return -1;
    }
    const CCompositeType* type = nullptr;
    CValueNode* object = ParseObjectHead(context, nullptr, type);
    return object != nullptr && ParseFields(context, *object, *type, 1) ? 1 : -1;
}

// The objects of the whole text, up to its end.
bool ParseTopLevel(CParseContext& context)
{
    for (;;) {
        int status = ParseNextObject(context);
        if (status <= 0) {
            return status == 0;
        }
    }
}

}  // namespace

namespace {

// Parses the text the main lexer has been given.
bool ParseSource(CParseContext& context, CStringBufferA& errors)
{
    errors.Clear(false);
    context.mainLexer.Reset();
    if (ParseTopLevel(context)) {
        return true;
    }
    errors.Assign(context.mainLexer.MessageLog().Data());
    return false;
}

}  // namespace

bool ParseObjects(CObjectList& objects, const CTypeDatabase& typeDatabase, const CBuiltinTypeMap& builtinTypeMap,
                  const char* text, CStringBufferA& errors)
{
    CNodePoolHold hold;
    CParseContext context;
    context.typeDatabase = &typeDatabase;
    context.builtinTypeMap = &builtinTypeMap;
    context.objects = &objects;
    if (text == nullptr) {
        text = "";
    }
    context.mainLexer.SetSource(text, std::strlen(text));
    return ParseSource(context, errors);
}

bool ParseObjects(CObjectList& objects, const CTypeDatabase& typeDatabase, const CBuiltinTypeMap& builtinTypeMap,
                  const CStringBufferA& text, CStringBufferA& errors)
{
    CNodePoolHold hold;
    CParseContext context;
    context.typeDatabase = &typeDatabase;
    context.builtinTypeMap = &builtinTypeMap;
    context.objects = &objects;
    context.mainLexer.SetSourceInPlace(text);
    return ParseSource(context, errors);
}

CObjectParser::CObjectParser(const CTypeDatabase& typeDatabase, const CBuiltinTypeMap& builtinTypeMap,
                             const CStringBufferA& text)
{
    context_.typeDatabase = &typeDatabase;
    context_.builtinTypeMap = &builtinTypeMap;
    context_.objects = nullptr;
    context_.mainLexer.SetSourceInPlace(text);
    context_.mainLexer.Reset();
}

int CObjectParser::Next(CObjectList& objects, CStringBufferA& errors)
{
    CNodePoolHold hold;
    errors.Clear(false);
    if (status_ > 0) {
        context_.objects = &objects;
        status_ = ParseNextObject(context_);
        context_.objects = nullptr;
    }
    if (status_ < 0) {
        errors.Assign(context_.mainLexer.MessageLog().Data());
    }
    return status_;
}
