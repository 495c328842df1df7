// The text parser: one lexer over the whole text reads type names, object IDs, field
// names, punctuation and quoted values; a second lexer is rewound over each value
// string's content for the field's built-in type to parse. The first error ends the parse.
#include "text/text_parser.h"

#include <cstring>
#include <new>

#include "data/object_loader.h"
#include "names/name_hash.h"
#include "format/escape.h"
#include "format/lexer.h"
#include "format/type_hashes.h"
#include "types/value_change.h"

// What every level of a parse shares. Kept off the recursive frames so that each level
// costs only a few words of stack.
struct CParseContext {
    CLexer mainLexer;
    CLexer valueLexer;
    const CTypeDatabase* typeDatabase;
    const CBuiltinTypeMap* builtinTypeMap;
    CObjectList* objects;
    // The line where each object appended to objects starts, when not null.
    TArray<uint64_t>* objectLines = nullptr;
    // One mark for each field of every field list open, to tell a field given twice.
    TArray<uint8_t> fieldMarks;
    // What storing the value being parsed changes, made once for all values.
    CValueChange change;
};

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

// A type or field name: an identifier, or an extended identifier for a name that is not
// one (the text writer quotes such names).
bool IsName(uint32_t t)
{
    return t == TOKEN_IDENTIFIER || t == TOKEN_EXTENDED_IDENTIFIER;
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
        return Expect(lexer, t == TOKEN_STRING || IsName(t),
                      inArray ? "string, identifier or ']'" : "string or identifier", t);
    }
    return Expect(lexer, t == TOKEN_STRING, inArray ? "string or ']'" : "string", t);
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
bool ReadObjectId(CLexer& lexer, uint32_t t, uint32_t* id)
{
    CValueChange change;
    if (t == TOKEN_NUMBER) {
        if (lexer.IsFloat()) {
            lexer.Error("Expected integer, got float.");
            return false;
        }
        *id = static_cast<uint32_t>(lexer.IntegerPart());
        NoteHashNumberChange(WrittenNumber(lexer), *id, "", &change);
    } else if (IsName(t)) {
        *id = IdentifierHash(lexer);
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
// and warns when the value stored will not say what the text says. type holds the field;
// index is the element's place in its array, -1 for a single value.
bool ParseValue(CParseContext& context, const CBuiltinType& builtin, CValueNode& node, const CFieldDesc& field,
                const CCompositeType& type, int64_t index)
{
    context.valueLexer.SetSourceInPlace(context.mainLexer.StringText());
    context.valueLexer.Reset();
    CValueChange& change = context.change;
    change.changed = false;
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

// An object's head, from its type name (the identifier just read) to its "{": the type,
// the ID (also given to referenceNode, when there is one) and a new object, which joins
// the top-level list (and its line the object lines, when kept). Null at an error,
// logged.
CValueNode* ParseObjectHead(CParseContext& context, CValueNode* referenceNode, const CCompositeType** type)
{
    CLexer& lexer = context.mainLexer;
    const uint64_t line = lexer.Line();
    uint32_t typeHash = IdentifierHash(lexer);
    *type = context.typeDatabase->Find(typeHash);
    if (*type == nullptr) {
        lexer.Error("Unknown type: \"%s\".", lexer.IdentifierText().Data());
        return nullptr;
    }
    if ((*type)->nameShared) {
        // Another type of the library carries this name under a key of its own: which one
        // the text meant cannot be told, and the one under the name's hash is written.
        lexer.ChangeWarning("Type %s is stored as %u (the library holds more than one type of this name).",
                            lexer.IdentifierText().Data(), typeHash);
    }
    uint32_t id = 0;
    if (!ReadObjectId(lexer, lexer.NextToken(), &id)) {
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
    if (object != nullptr && context.objectLines != nullptr && !context.objectLines->Append(line)) {
        object = nullptr;  // the list owns it already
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
    CValueNode* object = ParseObjectHead(context, &referenceNode, &type);
    return object != nullptr && ParseFields(context, *object, *type, depth + 1);
}

// A value of a built-in type as a new child of parent; t is its first token, checked
// already. A cPointer given an identifier holds an inline object's ID. owner holds the
// field; index is the element's place in its array, -1 for a single value.
bool ParseBuiltinValue(CParseContext& context, CValueNode& parent, const CBuiltinType& builtin,
                       const CCompositeType& owner, const CFieldDesc& field, int64_t index, uint32_t t, uint32_t depth)
{
    CValueNode* value = Created(context.mainLexer, NewNode());
    if (value == nullptr) {
        return false;
    }
    // An array's elements have no name hash of their own.
    SetupNode(value, field.typeHash, index < 0 ? field.nameHash : 0, false, builtin.GetStorageType());
    AppendChild(&parent, value);
    if (field.typeHash == kHashCPointer && IsName(t)) {
        return ParseObject(context, *value, depth);
    }
    return ParseValue(context, builtin, *value, field, owner, index);
}

// Elements up to and including the closing "]"; the "[" has been read. owner holds the
// field.
bool ParseArray(CParseContext& context, CValueNode& arrayNode, const CCompositeType& owner, const CFieldDesc& field,
                uint32_t depth)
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
                !ParseBuiltinValue(context, arrayNode, *builtin, owner, field, count, t, depth)) {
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

// One field's value (t is its first token) as a child of node, whose type owner holds
// the field.
bool ParseFieldValue(CParseContext& context, CValueNode& node, const CCompositeType& owner, const CFieldDesc& field,
                     uint32_t t, uint32_t depth)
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
        return ParseArray(context, *arrayNode, owner, field, depth);
    }
    const auto [builtin, type] = FindFieldType(*context.builtinTypeMap, *context.typeDatabase, field.typeHash);
    if (builtin != nullptr) {
        return ExpectValueToken(lexer, field.typeHash == kHashCPointer, t, false) &&
               ParseBuiltinValue(context, node, *builtin, owner, field, -1, t, depth);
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
    // This list's marks follow those of the lists that hold it; they go when it ends.
    TArray<uint8_t>& marks = context.fieldMarks;
    const uint64_t base = marks.Count();
    if (!marks.Resize(base + type.FieldCount())) {
        Created(lexer, nullptr);  // "Failed to create value."
        return false;
    }
    for (;;) {
        uint32_t t = lexer.NextToken();
        if (t == TOKEN_RBRACE) {
            marks.Resize(base);
            return true;
        }
        if (!Expect(lexer, IsName(t), "identifier or '}'", t)) {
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
        if (!Expect(lexer, t == TOKEN_EQUALS, "'='", t)) {
            return false;
        }
        if (!ParseFieldValue(context, node, type, *field, lexer.NextToken(), depth)) {
            return false;
        }
    }
}

// The next top-level object, read up to its closing "}".
EParseStep ParseNextObject(CParseContext& context)
{
    CLexer& lexer = context.mainLexer;
    uint32_t t = lexer.NextToken();
    if (t == TOKEN_EOF) {
        return EParseStep::kEnd;
    }
    if (!Expect(lexer, IsName(t), "identifier", t)) {
        return EParseStep::kError;
    }
    const CCompositeType* type = nullptr;
    CValueNode* object = ParseObjectHead(context, nullptr, &type);
    return object != nullptr && ParseFields(context, *object, *type, 1) ? EParseStep::kObject : EParseStep::kError;
}

// The objects of the whole text, up to its end.
bool ParseTopLevel(CParseContext& context)
{
    for (;;) {
        EParseStep step = ParseNextObject(context);
        if (step != EParseStep::kObject) {
            return step == EParseStep::kEnd;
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
    CParseContext context;
    context.typeDatabase = &typeDatabase;
    context.builtinTypeMap = &builtinTypeMap;
    context.objects = &objects;
    if (text == nullptr) {
        text = "";
    }
    if (!context.mainLexer.SetSource(text, std::strlen(text))) {
        context.mainLexer.Error("Out of memory.");
        errors.Assign(context.mainLexer.MessageLog().Data());
        return false;
    }
    return ParseSource(context, errors, nullptr);
}

bool ParseObjects(CObjectList& objects, const CTypeDatabase& typeDatabase, const CBuiltinTypeMap& builtinTypeMap,
                  const CStringBufferA& text, CStringBufferA& errors, CStringBufferA* warnings)
{
    CParseContext context;
    context.typeDatabase = &typeDatabase;
    context.builtinTypeMap = &builtinTypeMap;
    context.objects = &objects;
    context.mainLexer.SetSourceInPlace(text);
    return ParseSource(context, errors, warnings);
}

CObjectParser::CObjectParser(const CTypeDatabase& typeDatabase, const CBuiltinTypeMap& builtinTypeMap,
                             const CStringBufferA& text)
    : context_(new (std::nothrow) CParseContext)
{
    if (context_ == nullptr) {
        status_ = EParseStep::kError;
        return;
    }
    context_->typeDatabase = &typeDatabase;
    context_->builtinTypeMap = &builtinTypeMap;
    context_->objects = nullptr;
    context_->mainLexer.SetSourceInPlace(text);
    context_->mainLexer.Reset();
    if (!context_->mainLexer.StartText()) {
        status_ = EParseStep::kError;
    }
}

CObjectParser::~CObjectParser() = default;

EParseStep CObjectParser::Next(CObjectList& objects, CStringBufferA& errors)
{
    errors.Clear(false);
    objectLines_.Clear();
    if (status_ == EParseStep::kObject) {
        context_->objects = &objects;
        context_->objectLines = &objectLines_;
        status_ = ParseNextObject(*context_);
        context_->objects = nullptr;
        context_->objectLines = nullptr;
    }
    if (status_ == EParseStep::kError && context_ != nullptr) {
        errors.Assign(context_->mainLexer.MessageLog().Data());
    }
    return status_;
}

void CObjectParser::TakeWarnings(CStringBufferA& out)
{
    if (context_ == nullptr) {
        return;
    }
    const CStringBufferA& warnings = context_->mainLexer.WarningLog();
    if (!warnings.IsEmpty()) {
        out.Append(warnings.Data(), warnings.Length());
        context_->mainLexer.ClearWarnings();
    }
}

const char* CObjectParser::Position() const
{
    return context_->mainLexer.Position();
}

const char* CObjectParser::End() const
{
    const CStringBufferA& source = context_->mainLexer.Source();
    return source.Data() + source.Length();
}

void CObjectParser::SkipRead(const char* position, uint64_t lines)
{
    context_->mainLexer.Advance(position, lines, TOKEN_RBRACE);
}
