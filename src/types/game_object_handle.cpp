// The object handle's binary form (presence bits and two words) and its text, the two
// words as signed numbers with their hexadecimal form as a comment.
#include "types/game_object_handle.h"

#include "base/text_format.h"
#include "format/bit_stream.h"
#include "format/value_node.h"
#include "format/lexer.h"
#include "format/type_hashes.h"
#include "types/value_change.h"

namespace {

// One number token: the low 32 bits of its integer part, negated for a negative number.
// *kept tells whether the word, printed as a signed number, is the number written.
bool ParseWord(CLexer& lexer, uint32_t* word, bool* kept)
{
    if (lexer.NextToken() != TOKEN_NUMBER) {
        return false;
    }
    uint32_t magnitude = static_cast<uint32_t>(lexer.IntegerPart());
    *word = lexer.IsNegative() ? 0u - magnitude : magnitude;
    *kept = IntegerKept(WrittenNumber(lexer), static_cast<int32_t>(*word));
    return true;
}

}  // namespace

bool CC_cGameObjectHnd::WriteBinary(CBitWriter& writer, const CFieldDesc&, const CValueNode& value) const
{
    writer.WriteBits(1, 1);
    writer.WriteBits(1, 1);
    writer.WriteBits(value.U32(0), 32);
    writer.WriteBits(1, 1);
    writer.WriteBits(value.U32(1), 32);
    return !writer.Failed();
}

bool CC_cGameObjectHnd::ReadBinary(CBitReader& reader, const CFieldDesc&, CValueNode& value) const
{
    // The tool writes every presence bit as 1; a 0 would leave the rest of the stream
    // without a defined reading, so such a handle is refused.
    if (reader.ReadBits(1) != 1 || reader.ReadBits(1) != 1) {
        return false;
    }
    uint32_t a = reader.ReadBits(32);
    if (reader.ReadBits(1) != 1) {
        return false;
    }
    uint32_t b = reader.ReadBits(32);
    value.SetU32(a, 0);
    value.SetU32(b, 1);
    return !reader.Failed();
}

bool CC_cGameObjectHnd::ParseCheckedText(CLexer& lexer, CValueNode& value, const CFieldDesc&,
                                         CValueChange* change) const
{
    uint32_t a;
    uint32_t b;
    bool keptA;
    bool keptB;
    if (!ParseWord(lexer, &a, &keptA) || !ParseWord(lexer, &b, &keptB) || lexer.NextToken() != TOKEN_EOF) {
        return false;
    }
    value.SetU32(a, 0);
    value.SetU32(b, 1);
    if (!(keptA && keptB)) {
        // A fraction or exponent ignored, or a number beyond the signed 32-bit words.
        NoteChange(change, "each word is the integer part of its number, wrapped to 32 bits");
        if (change != nullptr) {
            change->stored.Clear(false);
            AppendSigned(change->stored, static_cast<int32_t>(a));
            change->stored.AppendChar(' ');
            AppendSigned(change->stored, static_cast<int32_t>(b));
        }
    }
    return true;
}

bool CC_cGameObjectHnd::WriteText(CStringBufferA& text, const CValueNode& value, const CFieldDesc&,
                                  CStringBufferA& comment) const
{
    uint32_t a = value.U32(0);
    uint32_t b = value.U32(1);
    text.Clear(false);
    AppendSigned(text, static_cast<int32_t>(a));
    text.AppendChar(' ');
    AppendSigned(text, static_cast<int32_t>(b));
    comment.Assign("A = ");
    AppendHex(comment, a);
    comment.Append(" B = ");
    AppendHex(comment, b);
    comment.AppendChar(' ');
    return true;
}

uint32_t CC_cGameObjectHnd::GetStorageType() const
{
    return kHashCHash;
}
