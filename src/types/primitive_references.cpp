// The primitives that refer to something: the hash types (names of things), cPointer
// (object IDs) and cString (text). Hashes and IDs print as names when a dictionary knows
// one.
#include "base/text_format.h"
#include "format/bit_stream.h"
#include "format/type_database.h"
#include "format/value_node.h"
#include "names/name_hash.h"
#include "format/escape.h"
#include "format/lexer.h"
#include "types/primitive_types.h"
#include "types/value_change.h"

namespace {

// The value text is written between quotation marks, whose content the parser unescapes
// once; a name printed as an extended identifier therefore gets a second escape for
// every backslash and quotation mark it contains.
void AppendNameForQuotes(CStringBufferA& text, const char* name)
{
    TStringBufferA<128> identifier;
    AppendExtendedIdentifier(identifier, name);
    const char* p = identifier.Data();
    for (uint64_t i = 0; i < identifier.Length(); ++i) {
        if (p[i] == '\\' || p[i] == '"') {
            text.AppendChar('\\');
        }
        text.AppendChar(p[i]);
    }
}

// A number (the low 32 bits of its integer part, its sign ignored), an identifier or an
// extended identifier (its name hash), then the end. prefix goes before the stored value
// in a change's text ("@" for an object ID).
bool ParseHashValue(CLexer& lexer, uint32_t token, const char* prefix, uint32_t* hash, CValueChange* change)
{
    if (token == TOKEN_NUMBER) {
        *hash = static_cast<uint32_t>(lexer.IntegerPart());
        if (change != nullptr) {
            NoteHashNumberChange(WrittenNumber(lexer), *hash, prefix, change);
        }
    } else if (token == TOKEN_IDENTIFIER || token == TOKEN_EXTENDED_IDENTIFIER) {
        *hash = NameHash(lexer.IdentifierText().Data());
        if (change != nullptr && lexer.DroppedZero()) {
            NoteChange(change, "\\u0000 dropped from the name");
            change->stored.Assign(prefix);
            AppendExtendedIdentifier(change->stored, lexer.IdentifierText().Data());
        }
    } else {
        return false;
    }
    return lexer.NextToken() == TOKEN_EOF;
}

}  // namespace

// cHash, cStringHash, cTextID, cStringHashRef -----------------------------------------

bool CPrimitiveUINT32::WriteBinary(CBitWriter& writer, const CFieldDesc&, const CValueNode& value) const
{
    writer.WriteBits(value.U32(), 32);
    return !writer.Failed();
}

bool CPrimitiveUINT32::ReadBinary(CBitReader& reader, const CFieldDesc&, CValueNode& value) const
{
    value.SetU32(reader.ReadBits(32));
    return !reader.Failed();
}

bool CPrimitiveUINT32::ParseCheckedText(CLexer& lexer, CValueNode& value, const CFieldDesc&, CValueChange* change) const
{
    uint32_t hash;
    if (!ParseHashValue(lexer, lexer.NextToken(), "", &hash, change)) {
        return false;
    }
    value.SetU32(hash);
    return true;
}

bool CPrimitiveUINT32::WriteText(CStringBufferA& text, const CValueNode& value, const CFieldDesc&,
                                 CStringBufferA& comment) const
{
    uint32_t hash = value.U32();
    // The dictionaries are asked with this type's own name hash: each hash type has its
    // own names.
    if (const char* name = LookupNameFor(hash, NameHash())) {
        text.Clear(false);
        AppendNameForQuotes(text, name);
    } else {
        text.Clear(false);
        AppendUnsigned(text, hash);
    }
    if (const char* localised = LookupNameFor(hash, kLookupText)) {
        comment.Assign(localised);
    }
    return true;
}

// cPointer ---------------------------------------------------------------------------

bool CPrimitivePointer::WriteBinary(CBitWriter& writer, const CFieldDesc&, const CValueNode& value) const
{
    writer.WriteBits(value.U32(), 32);
    return !writer.Failed();
}

bool CPrimitivePointer::ReadBinary(CBitReader& reader, const CFieldDesc&, CValueNode& value) const
{
    value.SetU32(reader.ReadBits(32));
    return !reader.Failed();
}

bool CPrimitivePointer::ParseCheckedText(CLexer& lexer, CValueNode& value, const CFieldDesc&,
                                         CValueChange* change) const
{
    if (lexer.NextToken() != TOKEN_AT) {
        return false;
    }
    uint32_t id;
    if (!ParseHashValue(lexer, lexer.NextToken(), "@", &id, change)) {
        return false;
    }
    value.SetU32(id);
    return true;
}

bool CPrimitivePointer::WriteText(CStringBufferA& text, const CValueNode& value, const CFieldDesc&,
                                  CStringBufferA& comment) const
{
    uint32_t id = value.U32();
    if (const char* name = LookupNameFor(id, NameHash())) {
        text.Assign("@");
        AppendNameForQuotes(text, name);
    } else {
        text.Assign("@");
        AppendUnsigned(text, id);
    }
    if (const char* objectText = LookupNameFor(id, kLookupObjectType)) {
        comment.Assign(objectText);
    } else {
        comment.Assign("External object");
    }
    return true;
}

// cString ----------------------------------------------------------------------------

bool CPrimitiveString::WriteBinary(CBitWriter& writer, const CFieldDesc&, const CValueNode& value) const
{
    // The length in 32 bits, then (unless empty) the length-prefixed bytes.
    uint64_t length = value.StringLength();
    if (length > UINT32_MAX) {
        return false;
    }
    writer.WriteBits(static_cast<uint32_t>(length), 32);
    if (length != 0) {
        writer.WriteString(value.StringText(), length);
    }
    return !writer.Failed();
}

bool CPrimitiveString::ReadBinary(CBitReader& reader, const CFieldDesc&, CValueNode& value) const
{
    // The 32-bit length is only a marker for "not empty"; the string carries its own.
    uint32_t marker = reader.ReadBits(32);
    if (marker == 0 || reader.Failed()) {
        return value.SetString("", 0) && !reader.Failed();
    }
    TStringBufferA<128> text;
    reader.ReadString(text);
    return value.SetString(text.Data(), text.Length()) && !reader.Failed();
}

bool CPrimitiveString::ParseCheckedText(CLexer& lexer, CValueNode& value, const CFieldDesc&, CValueChange*) const
{
    // The value is the string's whole content, verbatim; no tokens are read.
    const CStringBufferA& source = lexer.Source();
    return value.SetString(source.Data(), source.Length());
}

bool CPrimitiveString::WriteText(CStringBufferA& text, const CValueNode& value, const CFieldDesc&,
                                 CStringBufferA&) const
{
    EscapeString(text, value.StringText());
    return true;
}
