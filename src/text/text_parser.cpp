// The text parser: one lexer over the whole text reads type names, object IDs, field
// names, punctuation and quoted values; a second lexer is rewound over each value
// string's content for the field's built-in type to parse. The first error ends the parse.
#include "text/text_parser.h"

#include <cstring>

#include "data/object_loader.h"
#include "names/name_hash.h"
#include "text/escape.h"
#include "text/lexer.h"
#include "types/type_hashes.h"
#include "types/value_change.h"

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

// Appends text, at most kExcerptLength bytes of it (cut on a character boundary, then
// "..."), with line breaks and tabs written as escapes so that a message stays one line.
void AppendExcerpt(CStringBufferA& out, const char* text, uint64_t length)
{
    constexpr uint64_t kExcerptLength = 80;
    uint64_t end = length;
    if (end > kExcerptLength) {
        end = kExcerptLength;
        // Not within a UTF-8 sequence: back to the byte that starts one.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u) {
            --end;
        }
    }
    for (uint64_t i = 0; i < end; ++i) {
        char c = text[i];
        if (c == '\n') {
            out.Append("\\n");
        } else if (c == '\r') {
            out.Append("\\r");
        } else if (c == '\t') {
            out.Append("\\t");
        } else {
            out.AppendChar(c);
        }
    }
    if (end < length) {
        out.Append("...");
    }
}

// The last token as written, shortened for a message.
void AppendTokenExcerpt(CStringBufferA& out, const CLexer& lexer)
{
    AppendExcerpt(out, lexer.TokenText(), lexer.TokenLength());
}

// An object ID from the token t: a number's integer part (low 32 bits, sign ignored),
// or the name hash of an identifier or extended identifier. An ID that does not say what
// was written (a sign, 33 bits or more, a zero character dropped from a name) is warned of.
bool ReadObjectId(CLexer& lexer, uint32_t t, uint32_t& id)
{
    CValueChange change;
    if (t == TOKEN_NUMBER) {
        if (lexer.IsFloat()) {
            lexer.Error("Expected integer, got float.");
            return false;
        }
        id = static_cast<uint32_t>(lexer.IntegerPart());
        NoteHashNumberChange(WrittenNumber(lexer), id, "", &change);
    } else if (t == TOKEN_IDENTIFIER || t == TOKEN_EXTENDED_IDENTIFIER) {
        id = IdentifierHash(lexer);
        if (lexer.DroppedZero()) {
            NoteChange(&change, "\\u0000 dropped from the name");
            AppendExtendedIdentifier(change.stored, lexer.IdentifierText().Data());
        }
    } else {
        lexer.Error("Expected identifier, extended identifier or integer, got %s.", TokenName(t));
        return false;
    }
    if (change.changed) {
        TStringBufferA<128> written;
        AppendTokenExcerpt(written, lexer);
        lexer.ChangeWarning("Object ID %s is stored as %s (%s).", written.Data(), change.stored.Data(),
                            change.reason.Data());
    }
    return true;
}

// "Type::field" and, for an array element, "[index]" (index -1 for a single value).
void AppendFieldPlace(CStringBufferA& out, const CCompositeType& type, const CFieldDesc& field, int64_t index)
{
    out.Append(type.name.Data());
    out.Append("::");
    out.Append(field.name.Data());
    if (index >= 0) {
        out.AppendFormat("[%lld]", static_cast<long long>(index));
    }
}

// Warns of what storing the value just parsed changes about the text, and of the value
// lexer's warnings (which the value's own text caused).
void WarnValue(CLexer& lexer, const CLexer& valueLexer, const CCompositeType& type, const CFieldDesc& field,
               int64_t index, CValueChange& change)
{
    if (lexer.DroppedZero() && !change.changed) {
        NoteChange(&change, "\\u0000 dropped");
        EscapeString(change.stored, lexer.StringText().Data());
    }
    const CStringBufferA& valueWarnings = valueLexer.WarningLog();
    if (!change.changed && valueWarnings.IsEmpty()) {
        return;
    }
    TStringBufferA<128> place;
    AppendFieldPlace(place, type, field, index);
    TStringBufferA<128> written;
    AppendTokenExcerpt(written, lexer);
    // Each line of the value lexer reads "(line) warning: message".
    const char* line = valueWarnings.Data();
    while (*line != '\0') {
        const char* end = std::strchr(line, '\n');
        const char* message = std::strstr(line, "warning: ");
        if (end == nullptr || message == nullptr || message > end) {
            break;
        }
        message += std::strlen("warning: ");
        lexer.ChangeWarning("%s: %s: %.*s", place.Data(), written.Data(), static_cast<int>(end - message), message);
        line = end + 1;
    }
    if (change.changed) {
        TStringBufferA<128> stored;
        AppendExcerpt(stored, change.stored.Data(), change.stored.Length());
        lexer.ChangeWarning("%s: %s is stored as \"%s\" (%s).", place.Data(), written.Data(), stored.Data(),
                            change.reason.Data());
    }
}

// Hands the last string token's content to the built-in type through the value lexer,
// and warns when the value stored will not say what the text says. index is the element's
// place in its array, -1 for a single value.
bool ParseValue(CParseContext& context, const CBuiltinType& builtin, CValueNode& node, const CFieldDesc& field,
                const CCompositeType& type, int64_t index)
{
    context.valueLexer.SetSourceInPlace(context.mainLexer.StringText());
    context.valueLexer.Reset();
    CValueChange change;
    if (!builtin.ParseCheckedText(context.valueLexer, node, field, &change)) {
        context.mainLexer.Error("Failed to parse value.");
        return false;
    }
    if (change.changed || context.mainLexer.DroppedZero() || !context.valueLexer.WarningLog().IsEmpty()) {
        WarnValue(context.mainLexer, context.valueLexer, type, field, index, change);
    }
    return true;
}

bool ParseFields(CParseContext& context, CValueNode& node, const CCompositeType& type, uint32_t depth);

// A new object of the type with the ID at the end of the list, its header read at line;
// null after "Failed to create value." when no node or no room can be had.
CValueNode* AppendObject(CParseContext& context, uint32_t typeHash, uint32_t id, uint64_t line)
{
    CValueNode* object = NewCompositeNode(typeHash, id);
    if (object == nullptr || !context.objects->Append(object)) {
        if (object != nullptr) {
            DestroyNode(object);
        }
        context.mainLexer.Error("Failed to create value.");
        return nullptr;
    }
    if (context.objectLines != nullptr && !context.objectLines->Append(line)) {
        context.mainLexer.Error("Failed to create value.");
        return nullptr;
    }
    return object;
}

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
    const uint64_t line = lexer.Line();
    uint32_t id = 0;
    if (!ReadObjectId(lexer, lexer.NextToken(), id)) {
        return false;
    }
    referenceNode.SetU32(id);
    CValueNode* object = AppendObject(context, typeHash, id, line);
    if (object == nullptr) {
        return false;
    }
    uint32_t t = lexer.NextToken();
    if (t != TOKEN_LBRACE) {
        lexer.Error("Expected '{', got %s.", TokenName(t));
        return false;
    }
    return ParseFields(context, *object, *type, depth + 1);
}

// Elements up to and including the closing "]"; the "[" has been read. type holds the
// field.
bool ParseArray(CParseContext& context, CValueNode& arrayNode, const CFieldDesc& field, const CCompositeType& owner,
                uint32_t depth)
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
            bool parsed = isPointer && t == TOKEN_IDENTIFIER
                              ? ParseObject(context, *element, depth)
                              : ParseValue(context, *builtin, *element, field, owner, count);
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

// One field's value (t is its first token) as a child of node, of type owner.
bool ParseFieldValue(CParseContext& context, CValueNode& node, const CCompositeType& owner, const CFieldDesc& field,
                     uint32_t t, uint32_t depth)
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
        return ParseArray(context, *arrayNode, field, owner, depth);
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
        return ParseValue(context, *builtin, *value, field, owner, -1);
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
    // This list's marks follow those of the lists that hold it; they go when it ends.
    TArray<uint8_t>& marks = context.fieldMarks;
    const uint64_t base = marks.Count();
    if (!marks.Resize(base + type.FieldCount())) {
        lexer.Error("Failed to create value.");
        return false;
    }
    for (;;) {
        uint32_t t = lexer.NextToken();
        if (t == TOKEN_RBRACE) {
            marks.Resize(base);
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
        // A field given again gets a second value, which the writer passes over.
        uint8_t& given = marks[base + static_cast<uint64_t>(field - type.fields.begin())];
        if (given != 0) {
            TStringBufferA<128> place;
            AppendFieldPlace(place, type, *field, -1);
            lexer.ChangeWarning("%s is given again; the value given first is the one stored.", place.Data());
        }
        given = 1;
        t = lexer.NextToken();
        if (t != TOKEN_EQUALS) {
            lexer.Error("Expected '=', got %s.", TokenName(t));
            return false;
        }
        if (!ParseFieldValue(context, node, type, *field, lexer.NextToken(), depth)) {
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
    const uint64_t line = lexer.Line();
    uint32_t id = 0;
    if (!ReadObjectId(lexer, lexer.NextToken(), id)) {
        return -1;
    }
    CValueNode* object = AppendObject(context, typeHash, id, line);
    if (object == nullptr) {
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
bool ParseSource(CParseContext& context, CStringBufferA& errors, CStringBufferA* warnings)
{
    errors.Clear(false);
    context.mainLexer.Reset();
    if (context.mainLexer.StartText() && ParseTopLevel(context)) {
        if (warnings != nullptr) {
            warnings->Assign(context.mainLexer.WarningLog().Data());
        }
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
    return ParseSource(context, errors, nullptr);
}

bool ParseObjects(CObjectList& objects, const CTypeDatabase& typeDatabase, const CBuiltinTypeMap& builtinTypeMap,
                  const CStringBufferA& text, CStringBufferA& errors, CStringBufferA* warnings)
{
    CNodePoolHold hold;
    CParseContext context;
    context.typeDatabase = &typeDatabase;
    context.builtinTypeMap = &builtinTypeMap;
    context.objects = &objects;
    context.mainLexer.SetSourceInPlace(text);
    return ParseSource(context, errors, warnings);
}

CObjectParser::CObjectParser(const CTypeDatabase& typeDatabase, const CBuiltinTypeMap& builtinTypeMap,
                             const CStringBufferA& text)
{
    context_.typeDatabase = &typeDatabase;
    context_.builtinTypeMap = &builtinTypeMap;
    context_.objects = nullptr;
    context_.mainLexer.SetSourceInPlace(text);
    context_.mainLexer.Reset();
    if (!context_.mainLexer.StartText()) {
        status_ = -1;
    }
}

int CObjectParser::Next(CObjectList& objects, CStringBufferA& errors)
{
    CNodePoolHold hold;
    errors.Clear(false);
    objectLines_.Clear();
    if (status_ > 0) {
        context_.objects = &objects;
        context_.objectLines = &objectLines_;
        status_ = ParseNextObject(context_);
        context_.objects = nullptr;
        context_.objectLines = nullptr;
    }
    if (status_ < 0) {
        errors.Assign(context_.mainLexer.MessageLog().Data());
    }
    return status_;
}

void CObjectParser::TakeWarnings(CStringBufferA& out)
{
    const CStringBufferA& warnings = context_.mainLexer.WarningLog();
    if (!warnings.IsEmpty()) {
        out.Append(warnings.Data(), warnings.Length());
        context_.mainLexer.ClearWarnings();
    }
}
