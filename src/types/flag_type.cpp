// The operations shared by all flag types, whatever their width: the mask's bits and its
// text as a comma-separated list of names.
#include "types/flag_type.h"

#include "base/text_format.h"
#include "format/bit_stream.h"
#include "format/value_node.h"
#include "format/lexer.h"
#include "types/value_change.h"

bool WriteFlagBinary(CBitWriter& writer, const CValueNode& value, uint32_t bits)
{
    writer.WriteBits(value.U32(), bits);
    return !writer.Failed();
}

bool ReadFlagBinary(CBitReader& reader, CValueNode& value, uint32_t bits)
{
    value.SetU32(reader.ReadBits(bits));
    return !reader.Failed();
}

void WriteFlagText(CStringBufferA& text, const CValueNode& value, const CFlagName* names)
{
    text.Clear(false);
    uint32_t mask = value.U32();
    uint32_t printed = 0;
    bool first = true;
    for (const CFlagName* entry = names; entry->name != nullptr; ++entry) {
        // A name prints when all its bits are set, unless earlier names printed them all.
        if ((mask & entry->bits) == entry->bits && (printed & entry->bits) != entry->bits) {
            if (!first) {
                text.AppendChar(',');
            }
            text.Append(entry->name);
            first = false;
            printed |= entry->bits;
        }
    }
}

bool ParseFlagText(CLexer& lexer, CValueNode& value, const CFlagName* names, CValueChange* change)
{
    uint32_t token = lexer.NextToken();
    uint32_t mask = 0;
    // The names no entry knows, for the change.
    TStringBufferA<64> unknown;
    uint32_t unknownCount = 0;
    if (token != TOKEN_EOF) {
        for (;;) {
            if (token != TOKEN_IDENTIFIER) {
                return false;
            }
            const char* word = lexer.IdentifierText().Data();
            // Names whose first letter differs (in either case) are passed over at once.
            unsigned char first = static_cast<unsigned char>(word[0]) | 0x20u;
            bool known = false;
            for (const CFlagName* entry = names; entry->name != nullptr; ++entry) {
                if ((static_cast<unsigned char>(entry->name[0]) | 0x20u) == first &&
                    AsciiCompareNoCase(word, entry->name) == 0) {
                    mask |= entry->bits;
                    known = true;
                }
            }
            if (!known && change != nullptr) {
                if (unknownCount++ != 0) {
                    unknown.Append(", ");
                }
                unknown.Append(word);
            }
            token = lexer.NextToken();
            if (token == TOKEN_EOF) {
                break;
            }
            if (token != TOKEN_COMMA) {
                return false;
            }
            token = lexer.NextToken();
        }
    }
    value.SetU32(mask);
    if (unknownCount != 0) {
        NoteChange(change, unknownCount == 1 ? "unknown flag name %s dropped" : "unknown flag names %s dropped",
                   unknown.Data());
        WriteFlagText(change->stored, value, names);
    }
    return true;
}
