// Text writing walks each object's type and finds every field's value among the node's
// children by name hash; one level of recursion per nested composite, the indentation
// equal to the nesting level (an object's fields at one tab).
#include "text/text_writer.h"

#include "base/text_format.h"
#include "base/utf8.h"
#include "names/name_hash.h"
#include "format/escape.h"

namespace {

// The output is reserved whole before the first byte so that ordinary files never move.
constexpr uint64_t kTextReserve = uint64_t{128} << 20;

// What every level of one run shares; passed by reference to keep the frames small.
struct CTextContext {
    CStringBufferA& out;
    const CTypeDatabase& database;
    const CBuiltinTypeMap& builtinTypes;
    uint64_t maxLength;
    CStringBufferA& valueText;
    CStringBufferA& comment;
};

// Also when the text could not be held: the text then fails as one too long does.
bool TooLong(const CTextContext& context)
{
    return context.out.Length() > context.maxLength || context.out.Failed();
}

// A built-in value: its text between quotation marks, then its comment.
bool WriteBuiltinValue(CTextContext& context, const CBuiltinType& builtin, const CValueNode& value,
                       const CFieldDesc& field)
{
    if (value.IsArray() || value.IsComposite()) {
        return false;
    }
    context.comment.Clear(false);
    if (!builtin.WriteText(context.valueText, value, field, context.comment) || context.valueText.Failed() ||
        context.comment.Failed()) {
        return false;
    }
    context.out.AppendChar('"');
    context.out.Append(context.valueText.Data(), context.valueText.Length());
    context.out.AppendChar('"');
    WriteComment(context.comment.Data(), context.out);
    context.out.Append("\r\n", 2);
    return true;
}

bool WriteFields(CTextContext& context, const CValueNode& node, const CCompositeType& type, uint32_t depth);

// A composite value: "{", its fields one level deeper, the closing "}" at depth.
bool WriteCompositeValue(CTextContext& context, const CValueNode& value, const CCompositeType& type, uint32_t depth)
{
    context.out.Append("{\r\n", 3);
    if (!WriteFields(context, value, type, depth + 1)) {
        return false;
    }
    WriteIndent(depth, context.out);
    context.out.Append("}\r\n", 3);
    return true;
}

bool WriteArray(CTextContext& context, const CValueNode& array, const CFieldDesc& field, uint32_t depth)
{
    if (!array.IsArray() || array.typeHash != field.typeHash) {
        return false;
    }
    context.out.Append("[\r\n", 3);
    if (array.ChildCount() != 0) {
        const auto [builtin, elementType] = FindFieldType(context.builtinTypes, context.database, field.typeHash);
        if (builtin == nullptr && elementType == nullptr) {
            return false;
        }
        for (const CValueNode* element = array.FirstChild(); element != nullptr; element = element->next) {
            if (element->typeHash != field.typeHash || TooLong(context)) {
                return false;
            }
            if (builtin != nullptr) {
                // Built-in elements stand one level deeper than their field line.
                WriteIndent(depth + 1, context.out);
                if (!WriteBuiltinValue(context, *builtin, *element, field)) {
                    return false;
                }
            } else {
                // Composite elements' braces stand at the field line's own depth.
                WriteIndent(depth, context.out);
                if (!element->IsComposite() || !WriteCompositeValue(context, *element, *elementType, depth)) {
                    return false;
                }
            }
        }
    }
    WriteIndent(depth, context.out);
    context.out.Append("]\r\n", 3);
    return true;
}

// The fields of one composite value at nesting level depth (a top-level object is 1).
bool WriteFields(CTextContext& context, const CValueNode& node, const CCompositeType& type, uint32_t depth)
{
    if (depth > kMaxNesting) {
        return false;
    }
    const CChildLookup children(node);
    for (const CFieldDesc& field : type.fields) {
        if (TooLong(context)) {
            return false;
        }
        WriteIndent(depth, context.out);
        WriteFieldName(field, context.out);
        if (!node.IsComposite()) {
            return false;
        }
        const CValueNode* value = children.Find(field.nameHash);
        if (value == nullptr) {
            return false;
        }
        if (field.IsArray()) {
            if (!WriteArray(context, *value, field, depth)) {
                return false;
            }
            continue;
        }
        if (value->typeHash != field.typeHash) {
            return false;
        }
        const auto [builtin, fieldType] = FindFieldType(context.builtinTypes, context.database, field.typeHash);
        if (builtin != nullptr) {
            if (!WriteBuiltinValue(context, *builtin, *value, field)) {
                return false;
            }
            continue;
        }
        if (fieldType == nullptr || !value->IsComposite() || !WriteCompositeValue(context, *value, *fieldType, depth)) {
            return false;
        }
    }
    return true;
}

}  // namespace

void WriteObjectHeader(const CCompositeType& type, uint32_t objectId, CStringBufferA& out)
{
    WriteObjectTypeName(type, out);
    WriteObjectHeaderAfterName(objectId, out);
}

void WriteObjectTypeName(const CCompositeType& type, CStringBufferA& out)
{
    AppendName(out, type.name.Data(), type.name.Length());
}

void WriteObjectHeaderAfterName(uint32_t objectId, CStringBufferA& out)
{
    if (const char* name = LookupNameFor(objectId, kLookupObjectName)) {
        out.Append(" /* ", 4);
        AppendUnsigned(out, objectId);
        out.Append(" */ ", 4);
        AppendExtendedIdentifier(out, name);
        out.Append(" {\r\n", 4);
    } else {
        out.AppendChar(' ');
        AppendUnsigned(out, objectId);
        out.Append(" {\r\n", 4);
    }
}

void WriteFieldName(const CFieldDesc& field, CStringBufferA& out)
{
    AppendName(out, field.name.Data(), field.name.Length());
    out.Append(" = ", 3);
}

void WriteIndent(uint32_t depth, CStringBufferA& out)
{
    static const char kTabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    while (depth > 0) {
        uint32_t piece = depth < 16 ? depth : 16;
        out.Append(kTabs, piece);
        depth -= piece;
    }
}

void WriteComment(const char* text, CStringBufferA& out)
{
    if (text == nullptr || text[0] == 0) {
        return;
    }
    out.Append(" //", 3);
    const char* p = text;
    while (*p != 0) {
        // A run of ASCII other than line breaks stands as it is.
        const char* run = p;
        for (unsigned char b = static_cast<unsigned char>(*p); b != 0 && b < 0x80 && b != '\n' && b != '\r';
             b = static_cast<unsigned char>(*++p)) {
        }
        if (p != run) {
            out.Append(run, static_cast<uint64_t>(p - run));
            continue;
        }
        uint32_t length = 1;
        int32_t c = DecodeUtf8(p, &length);
        if (c == '\n') {
            out.Append("\\n", 2);
        } else if (c == '\r') {
            out.Append("\\r", 2);
        } else if (c > 0 && c <= 0x10FFFF) {
            out.AppendCodePoint(c);
        } else {
            // Not UTF-8 (also the lead bytes that the decoder reads as an end): the first
            // byte as \xHH; the bytes after it are decoded afresh.
            out.Append("\\x", 2);
            AppendHex(out, static_cast<uint8_t>(*p), 2);
            length = 1;
        }
        p += length;
    }
}

CTextWriter::CTextWriter(const CTypeDatabase& database, const CBuiltinTypeMap& builtinTypes, CStringBufferA& out,
                         uint64_t maxLength)
    : out_(out), database_(database), builtinTypes_(builtinTypes), maxLength_(maxLength)
{
    out.Clear(false);
    out.Reserve(kTextReserve);
}

bool CTextWriter::WriteObject(const CValueNode& object)
{
    if (taken_ > maxLength_) {
        return false;
    }
    // The limit for out is what the text taken before leaves of it.
    CTextContext context{out_, database_, builtinTypes_, maxLength_ - taken_, valueText_, comment_};
    const CCompositeType* type = database_.Find(object.typeHash);
    if (type == nullptr || !object.IsComposite() || TooLong(context)) {
        return false;
    }
    WriteObjectHeader(*type, object.ObjectId(), out_);
    if (!WriteFields(context, object, *type, 1)) {
        return false;
    }
    out_.Append("}\r\n", 3);
    return !TooLong(context);
}

void CTextWriter::TakeText()
{
    taken_ += out_.Length();
    out_.Clear(false);
}

bool GenerateText(const CObjectList& objects, const CTypeDatabase& database, const CBuiltinTypeMap& builtinTypes,
                  CStringBufferA& out, uint64_t maxLength)
{
    CTextWriter writer(database, builtinTypes, out, maxLength);
    for (uint64_t i = 0; i < objects.Count(); ++i) {
        if (!writer.WriteObject(*objects[i])) {
            return false;
        }
    }
    return true;
}
