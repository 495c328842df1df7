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

// An inline object definition; its type name is the identifier just read. The new object
// joins the top-level list and the reference node receives its ID.
bool ParseObject(CParseContext& context, CValueNode& referenceNode, uint32_t depth)
{
    CLexer& lexer = context.mainLexer;
    uint32_t typeHash = IdentifierHash(lexer);
    const CCompositeType* type = context.typeDatabase->Find(typeHash);
    if (type == nullptr) {
        lexer.Error("Unknown type: \"%s\".", lexer.IdentifierText().Data());
        return false;
    }
    uint32_t id = 0;
    if (!ReadObjectId(lexer, lexer.NextToken(), id)) {
        return false;
    }
    referenceNode.SetU32(id);
    CValueNode* object = NewCompositeNode(typeHash, id);
    if (object == nullptr || !context.objects->Append(object)) {
        if (object != nullptr) {
            DestroyNode(object);
        }
        lexer.Error("Failed to create value.");
        return false;
    }
    uint32_t t = lexer.NextToken();
    if (t != TOKEN_LBRACE) {
        lexer.Error("Expected '{', got %s.", TokenName(t));
        return false;
    }
    return ParseFields(context, *object, *type, depth + 1);
}

// Elements up to and including the closing "]"; the "[" has been read.
bool ParseArray(CParseContext& context, CValueNode& arrayNode, const CFieldDesc& field, uint32_t depth)
{
    CLexer& lexer = context.mainLexer;
    // A maximum count read as signed: -1 (any length) has no limit, and neither has a
    // negative one, which no count can equal.
    const int64_t limit = static_cast<int32_t>(field.maxCount);
    int64_t count = 0;
    const CBuiltinType* builtin = FindBuiltinType(*context.builtinTypeMap, field.typeHash);
    uint32_t t = lexer.NextToken();
    if (t == TOKEN_RBRACKET) {
        return true;
    }
    if (builtin != nullptr) {
        const bool isPointer = field.typeHash == kHashCPointer;
        for (;;) {
            if (isPointer) {
                if (t != TOKEN_STRING && t != TOKEN_IDENTIFIER) {
                    lexer.Error("Expected string, identifier or ']', got %s.", TokenName(t));
                    return false;
                }
            } else if (t != TOKEN_STRING) {
                lexer.Error("Expected string or ']', got %s.", TokenName(t));
                return false;
            }
            if (limit != -1 && count == limit) {
                lexer.Error("Exceeded maximum array size of %d.", static_cast<int32_t>(limit));
                return false;
            }
            CValueNode* element = NewNode();
            if (element == nullptr) {
                lexer.Error("Failed to create value.");
                return false;
            }
            SetupNode(element, field.typeHash, 0, false, builtin->GetStorageType());
            AppendChild(&arrayNode, element);
            bool parsed = isPointer && t == TOKEN_IDENTIFIER ? ParseObject(context, *element, depth)
                                                             : ParseValue(context, *builtin, *element, field);
            if (!parsed) {
                return false;
            }
            ++count;
            t = lexer.NextToken();
            if (t == TOKEN_RBRACKET) {
                return true;
            }
        }
    }
    const CCompositeType* type = context.typeDatabase->Find(field.typeHash);
    if (type == nullptr) {
        lexer.Error("Unknown type: %u", field.typeHash);
        return false;
    }
    while (t == TOKEN_LBRACE) {
        if (limit != -1 && count == limit) {
            lexer.Error("Exceeded maximum array size of %d.", static_cast<int32_t>(limit));
            return false;
        }
        CValueNode* element = NewCompositeNode(field.typeHash, 0);
        if (element == nullptr) {
            lexer.Error("Failed to create value.");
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
    lexer.Error("Expected '{' or ']', got %s.", TokenName(t));
    return false;
}

// One field's value (t is its first token) as a child of node.
bool ParseFieldValue(CParseContext& context, CValueNode& node, const CFieldDesc& field, uint32_t t, uint32_t depth)
{
    CLexer& lexer = context.mainLexer;
    if (field.maxCount != 0) {
        if (t != TOKEN_LBRACKET) {
            lexer.Error("Expected '[', got %s.", TokenName(t));
            return false;
        }
        CValueNode* arrayNode = NewNode();
        if (arrayNode == nullptr) {
            lexer.Error("Failed to create value.");
            return false;
        }
        SetupNode(arrayNode, field.typeHash, field.nameHash, true, 0);
        AppendChild(&node, arrayNode);
        return ParseArray(context, *arrayNode, field, depth);
    }
    if (const CBuiltinType* builtin = FindBuiltinType(*context.builtinTypeMap, field.typeHash)) {
        const bool isPointer = field.typeHash == kHashCPointer;
        if (isPointer) {
            if (t != TOKEN_STRING && t != TOKEN_IDENTIFIER) {
                lexer.Error("Expected string or identifier, got %s.", TokenName(t));
                return false;
            }
        } else if (t != TOKEN_STRING) {
            lexer.Error("Expected string, got %s.", TokenName(t));
            return false;
        }
        CValueNode* value = NewNode();
        if (value == nullptr) {
            lexer.Error("Failed to create value.");
            return false;
        }
        SetupNode(value, field.typeHash, field.nameHash, false, builtin->GetStorageType());
        AppendChild(&node, value);
        if (isPointer && t == TOKEN_IDENTIFIER) {
            return ParseObject(context, *value, depth);
        }
        return ParseValue(context, *builtin, *value, field);
    }
    const CCompositeType* type = context.typeDatabase->Find(field.typeHash);
    if (type == nullptr) {
        lexer.Error("Unknown type: %u", field.typeHash);
        return false;
    }
    if (t != TOKEN_LBRACE) {
        lexer.Error("Expected '{', got %s.", TokenName(t));
        return false;
    }
    CValueNode* value = NewCompositeNode(field.typeHash, field.nameHash);
    if (value == nullptr) {
        lexer.Error("Failed to create value.");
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
        if (t != TOKEN_IDENTIFIER) {
            lexer.Error("Expected identifier or '}', got %s.", TokenName(t));
            return false;
        }
        const CFieldDesc* field = type.FindField(IdentifierHash(lexer));
        if (field == nullptr) {
            lexer.Error("Unknown field %s::%s.", type.name.Data(), lexer.IdentifierText().Data());
            return false;
        }
        t = lexer.NextToken();
        if (t != TOKEN_EQUALS) {
            lexer.Error("Expected '=', got %s.", TokenName(t));
            return false;
        }
        if (!ParseFieldValue(context, node, *field, lexer.NextToken(), depth)) {
            return false;
        }
    }
}

// The objects of the whole text, up to its end.
// The next top-level object, read up to its closing "}": 1 when one was read, 0 at the
// end of the text, -1 at an error.
int ParseNextObject(CParseContext& context)
{
    CLexer& lexer = context.mainLexer;
    uint32_t t = lexer.NextToken();
    if (t == TOKEN_EOF) {
        return 0;
    }
    if (t != TOKEN_IDENTIFIER) {
        lexer.Error("Expected identifier, got %s.", TokenName(t));
        return -1;
    }
    uint32_t typeHash = IdentifierHash(lexer);
    const CCompositeType* type = context.typeDatabase->Find(typeHash);
    if (type == nullptr) {
        lexer.Error("Unknown type: \"%s\".", lexer.IdentifierText().Data());
        return -1;
    }
    uint32_t id = 0;
    if (!ReadObjectId(lexer, lexer.NextToken(), id)) {
        return -1;
    }
    CValueNode* object = NewCompositeNode(typeHash, id);
    if (object == nullptr || !context.objects->Append(object)) {
        if (object != nullptr) {
            DestroyNode(object);
        }
        lexer.Error("Failed to create value.");
        return -1;
    }
    t = lexer.NextToken();
    if (t != TOKEN_LBRACE) {
        lexer.Error("Expected '{', got %s.", TokenName(t));
        return -1;
    }
    return ParseFields(context, *object, *type, 1) ? 1 : -1;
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
