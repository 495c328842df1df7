// The boolean and integer primitives: cBool, cByte, cShort and cInt. Integers take raw
// bits (encoding 0), an integer range (1) or a varuint of the value's bits (3).
#include "base/text_format.h"
#include "format/bit_stream.h"
#include "format/type_database.h"
#include "format/value_node.h"
#include "format/lexer.h"
#include "types/primitive_types.h"
#include "types/quantize.h"
#include "types/value_change.h"

namespace {

// The value's bits as a varuint. A cByte or cShort, signed or not, writes the bits of its
// own width, which the reader (keeping that many low bits) gives back; a value whose bit
// length is 32 (a negative cInt) has no varuint form that reads back (the width field
// holds at most 31), so it is refused rather than written wrong.
bool WriteVarUIntValue(CBitWriter& writer, uint32_t bits)
{
    if (BitLength(bits) >= 32) {
        return false;
    }
    writer.WriteVarUInt(bits);
    return !writer.Failed();
}

// The value of width bits (8, 16 or 32) as the text form prints it.
int64_t PrintedInteger(uint32_t bits, int width, bool isSigned)
{
    switch (width) {
    case 8:
        return isSigned ? int64_t{static_cast<int8_t>(bits & 0xFFu)} : int64_t{bits & 0xFFu};
    case 16:
        return isSigned ? int64_t{static_cast<int16_t>(bits & 0xFFFFu)} : int64_t{bits & 0xFFFFu};
    default:
        return isSigned ? int64_t{static_cast<int32_t>(bits)} : int64_t{bits};
    }
}

// Why an integer stored from the written number differs from it: the first step that
// changed it, from reading the number to the field's integer range. parsed is the value
// text parsing stored; the range step is not 0.
void NoteIntegerChange(const CWrittenNumber& written, const CFieldDesc& field, int width, bool isSigned,
                       uint32_t parsed, CValueChange* change)
{
    // The integer part, when it fits 64 bits signed.
    if (written.magnitude <= uint64_t{INT64_MAX}) {
        int64_t integer =
            written.negative ? -static_cast<int64_t>(written.magnitude) : static_cast<int64_t>(written.magnitude);
        if (written.isFloat && !IntegerKept(written, integer)) {
            NoteChange(change, "only the integer part is read");
        }
        if (integer < INT32_MIN || integer > (isSigned ? int64_t{INT32_MAX} : int64_t{UINT32_MAX})) {
            NoteChange(change, "wrapped to 32 bits");
        }
        int64_t high = isSigned ? (int64_t{1} << (width - 1)) - 1 : (int64_t{1} << width) - 1;
        int64_t low = isSigned ? -high - 1 : 0;
        if (width < 32 && (integer < low || integer > high)) {
            NoteChange(change, "clamped to %lld..%lld", static_cast<long long>(low), static_cast<long long>(high));
        }
    } else {
        NoteChange(change, "wrapped to 32 bits");
    }
    if (field.encoding == kEncodingIntRange) {
        const CIntRange& range = field.intRange;
        int64_t seen = PrintedInteger(parsed, width, isSigned);
        if (seen < range.minimum || seen > range.maximum) {
            NoteChange(change, "clamped to the field's range %d..%d", range.minimum, range.maximum);
        }
        NoteChange(change, "rounded down to the field's step of %d from %d", range.step, range.minimum);
    }
}

// One number token and then the end, for an integer of width bits (8, 16 or 32): a
// negative number fails for an unsigned byte or word; otherwise the low 32 bits of the
// integer part (fraction and exponent ignored), negated for a negative number, clamped to
// a narrow type's values. The result's low width bits are the value.
bool ParseIntegerValue(CLexer& lexer, const CFieldDesc& field, int width, bool isSigned, uint32_t* value,
                       CValueChange* change)
{
    if (lexer.NextToken() != TOKEN_NUMBER) {
        return false;
    }
    bool negative = lexer.IsNegative();
    uint64_t integerPart = lexer.IntegerPart();
    uint32_t magnitude = static_cast<uint32_t>(integerPart);
    bool isFloat = lexer.IsFloat();
    if (lexer.NextToken() != TOKEN_EOF) {
        return false;  // the end leaves the number's fields as they were
    }
    uint32_t parsed = negative ? 0u - magnitude : magnitude;
    if (width < 32) {
        if (!isSigned) {
            if (negative) {
                return false;
            }
            uint32_t high = (uint32_t{1} << width) - 1;
            parsed = magnitude > high ? high : magnitude;
        } else {
            int32_t high = (int32_t{1} << (width - 1)) - 1;
            int32_t v = static_cast<int32_t>(parsed);
            parsed = static_cast<uint32_t>(v < -high - 1 ? -high - 1 : (v > high ? high : v));
        }
    }
    *value = parsed;
    if (change == nullptr) {
        return true;
    }
    // What a reader gets back: the same bits, unless an integer range clamps or rounds.
    uint32_t stored = parsed;
    if (field.encoding == kEncodingIntRange) {
        int32_t seen = static_cast<int32_t>(PrintedInteger(parsed, width, isSigned));
        if (!QuantizedIntStored(field.intRange, seen, width, isSigned, &stored)) {
            return true;  // no value can be written: the writer refuses it
        }
    }
    int64_t printed = PrintedInteger(stored, width, isSigned);
    // An integer of 32 bits or fewer that came back: the common case, decided at once.
    if (!isFloat && integerPart <= UINT32_MAX && printed == (negative ? -int64_t{magnitude} : int64_t{magnitude})) {
        return true;
    }
    const CWrittenNumber written = WrittenNumber(lexer);
    if (IntegerKept(written, printed)) {
        return true;
    }
    NoteIntegerChange(written, field, width, isSigned, parsed, change);
    change->stored.Clear(false);
    AppendSigned(change->stored, printed);
    return true;
}

}  // namespace

// cBool ------------------------------------------------------------------------------

bool CPrimitiveBool::WriteBinary(CBitWriter& writer, const CFieldDesc&, const CValueNode& value) const
{
    writer.WriteBits(value.U8() != 0 ? 1u : 0u, 1);
    return !writer.Failed();
}

bool CPrimitiveBool::ReadBinary(CBitReader& reader, const CFieldDesc&, CValueNode& value) const
{
    value.SetU8(static_cast<uint8_t>(reader.ReadBits(1)));
    return !reader.Failed();
}

bool CPrimitiveBool::ParseCheckedText(CLexer& lexer, CValueNode& value, const CFieldDesc&, CValueChange*) const
{
    uint32_t token = lexer.NextToken();
    if (token != TOKEN_TRUE && token != TOKEN_FALSE) {
        return false;
    }
    value.SetU8(token == TOKEN_TRUE ? 1 : 0);
    return lexer.NextToken() == TOKEN_EOF;
}

bool CPrimitiveBool::WriteText(CStringBufferA& text, const CValueNode& value, const CFieldDesc&, CStringBufferA&) const
{
    text.Assign(value.U8() != 0 ? "true" : "false");
    return true;
}

namespace {

// cByte, cShort and cInt: an integer of the width of Bits (uint8_t, uint16_t, uint32_t),
// whose signed reading is Signed. An integer range quantises the signed reading unless
// the field's values are unsigned (cInt's always read as signed); a varuint holds the
// value's own bits.
template <typename Bits, typename Signed>
bool WriteInteger(CBitWriter& writer, const CFieldDesc& field, Bits bits)
{
    switch (field.encoding) {
    case kEncodingRaw:
        writer.WriteBits(bits, 8 * sizeof(Bits));
        return !writer.Failed();
    case kEncodingIntRange:
        if constexpr (sizeof(Bits) < 4) {
            if (field.isUnsigned) {
                return WriteQuantizedInt(writer, field.intRange, bits);
            }
        }
        return WriteQuantizedInt(writer, field.intRange, static_cast<Signed>(bits));
    case kEncodingVarUInt:
        return WriteVarUIntValue(writer, bits);
    default:
        return false;
    }
}

// The integer's bits in the field's encoding, of which the caller keeps the low ones of
// its width. False for an encoding integers lack or an integer range of step 0.
bool ReadInteger(CBitReader& reader, const CFieldDesc& field, uint32_t width, uint32_t* v)
{
    switch (field.encoding) {
    case kEncodingRaw:
        *v = reader.ReadBits(width);
        return true;
    case kEncodingIntRange:
        return ReadQuantizedInt(reader, field.intRange, v);
    case kEncodingVarUInt:
        *v = reader.ReadVarUInt();
        return true;
    default:
        return false;
    }
}

// The value as printed: unsigned or signed, by the field's unsigned flag.
template <typename Bits, typename Signed>
void WriteIntegerText(CStringBufferA& text, Bits bits, bool isUnsigned)
{
    text.Clear(false);
    if (isUnsigned) {
        AppendUnsigned(text, bits);
    } else {
        AppendSigned(text, static_cast<Signed>(bits));
    }
}

}  // namespace

// cByte ------------------------------------------------------------------------------

bool CPrimitiveByte::WriteBinary(CBitWriter& writer, const CFieldDesc& field, const CValueNode& value) const
{
    return WriteInteger<uint8_t, int8_t>(writer, field, value.U8());
}

bool CPrimitiveByte::ReadBinary(CBitReader& reader, const CFieldDesc& field, CValueNode& value) const
{
    uint32_t v = 0;
    if (!ReadInteger(reader, field, 8, &v)) {
        return false;
    }
    value.SetU8(static_cast<uint8_t>(v & 0xFFu));
    return !reader.Failed();
}

bool CPrimitiveByte::ParseCheckedText(CLexer& lexer, CValueNode& value, const CFieldDesc& field,
                                      CValueChange* change) const
{
    uint32_t v;
    if (!ParseIntegerValue(lexer, field, 8, !field.isUnsigned, &v, change)) {
        return false;
    }
    value.SetU8(static_cast<uint8_t>(v));
    return true;
}

bool CPrimitiveByte::WriteText(CStringBufferA& text, const CValueNode& value, const CFieldDesc& field,
                               CStringBufferA&) const
{
    WriteIntegerText<uint8_t, int8_t>(text, value.U8(), field.isUnsigned);
    return true;
}

// cShort -----------------------------------------------------------------------------

bool CPrimitiveShort::WriteBinary(CBitWriter& writer, const CFieldDesc& field, const CValueNode& value) const
{
    return WriteInteger<uint16_t, int16_t>(writer, field, value.U16());
}

bool CPrimitiveShort::ReadBinary(CBitReader& reader, const CFieldDesc& field, CValueNode& value) const
{
    uint32_t v = 0;
    if (!ReadInteger(reader, field, 16, &v)) {
        return false;
    }
    value.SetU16(static_cast<uint16_t>(v & 0xFFFFu));
    return !reader.Failed();
}

bool CPrimitiveShort::ParseCheckedText(CLexer& lexer, CValueNode& value, const CFieldDesc& field,
                                       CValueChange* change) const
{
    uint32_t v;
    if (!ParseIntegerValue(lexer, field, 16, !field.isUnsigned, &v, change)) {
        return false;
    }
    value.SetU16(static_cast<uint16_t>(v));
    return true;
}

bool CPrimitiveShort::WriteText(CStringBufferA& text, const CValueNode& value, const CFieldDesc& field,
                                CStringBufferA&) const
{
    WriteIntegerText<uint16_t, int16_t>(text, value.U16(), field.isUnsigned);
    return true;
}

// cInt -------------------------------------------------------------------------------

bool CPrimitiveInt::WriteBinary(CBitWriter& writer, const CFieldDesc& field, const CValueNode& value) const
{
    return WriteInteger<uint32_t, int32_t>(writer, field, value.U32());
}

bool CPrimitiveInt::ReadBinary(CBitReader& reader, const CFieldDesc& field, CValueNode& value) const
{
    uint32_t v = 0;
    if (!ReadInteger(reader, field, 32, &v)) {
        return false;
    }
    value.SetU32(v);
    return !reader.Failed();
}

bool CPrimitiveInt::ParseCheckedText(CLexer& lexer, CValueNode& value, const CFieldDesc& field,
                                     CValueChange* change) const
{
    // cInt is signed whatever the field's unsigned flag says.
    uint32_t v;
    if (!ParseIntegerValue(lexer, field, 32, true, &v, change)) {
        return false;
    }
    value.SetU32(v);
    return true;
}

bool CPrimitiveInt::WriteText(CStringBufferA& text, const CValueNode& value, const CFieldDesc&, CStringBufferA&) const
{
    WriteIntegerText<uint32_t, int32_t>(text, value.U32(), false);
    return true;
}
