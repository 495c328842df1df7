// The boolean and integer primitives: cBool, cByte, cShort and cInt. Integers take raw
// bits (encoding 0), an integer range (1) or a varuint of the value widened to 32 bits (3).
#include "base/text_format.h"
#include "format/bit_stream.h"
#include "format/type_database.h"
#include "format/value_node.h"
#include "format/lexer.h"
#include "types/primitive_types.h"
#include "types/quantize.h"

namespace {

// A widened value whose bit length is 32 has no varuint form that reads back (the width
// field holds at most 31), so it is refused rather than written wrong.
bool WriteWidenedVarUInt(CBitWriter& writer, uint32_t widened)
{
    if (BitLength(widened) >= 32) {
        return false;
    }
    writer.WriteVarUInt(widened);
    return !writer.Failed();
}

// One number token and then the end. The number's sign and the low 32 bits of its
// integer part (fraction and exponent ignored).
bool ParseInteger(CLexer& lexer, bool* negative, uint32_t* magnitude)
{
    if (lexer.NextToken() != TOKEN_NUMBER) {
        return false;
    }
    *negative = lexer.IsNegative();
    *magnitude = static_cast<uint32_t>(lexer.IntegerPart());
    return lexer.NextToken() == TOKEN_EOF;
}

// The parsed integer as a signed 32-bit number, clamped to low..high.
int32_t SignedClamped(bool negative, uint32_t magnitude, int32_t low, int32_t high)
{
    int32_t v = static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
    return v < low ? low : (v > high ? high : v);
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

bool CPrimitiveBool::ParseText(CLexer& lexer, CValueNode& value, const CFieldDesc&) const
{
    uint32_t token = lexer.NextToken();
    if (token != TOKEN_TRUE && token != TOKEN_FALSE) {
        return false;
    }
    value.SetU8(token == TOKEN_TRUE ? 1 : 0);
    return lexer.NextToken() == TOKEN_EOF;
}

bool CPrimitiveBool::WriteText(CStringBufferA& text, const CValueNode& value, const CFieldDesc&,
                               CStringBufferA&) const
{
    text.Assign(value.U8() != 0 ? "true" : "false");
    return true;
}

// cByte ------------------------------------------------------------------------------

bool CPrimitiveByte::WriteBinary(CBitWriter& writer, const CFieldDesc& field, const CValueNode& value) const
{
    uint8_t byte = value.U8();
    switch (field.encoding) {
    case kEncodingRaw:
        writer.WriteBits(byte, 8);
        return !writer.Failed();
    case kEncodingIntRange:
        return field.isUnsigned ? WriteQuantizedInt(writer, field.intRange, byte)
                                : WriteQuantizedInt(writer, field.intRange, static_cast<int8_t>(byte));
    case kEncodingVarUInt:
        return WriteWidenedVarUInt(writer, field.isUnsigned ? byte : static_cast<uint32_t>(static_cast<int8_t>(byte)));
    default:
        return false;
    }
}

bool CPrimitiveByte::ReadBinary(CBitReader& reader, const CFieldDesc& field, CValueNode& value) const
{
    uint32_t v;
    switch (field.encoding) {
    case kEncodingRaw:
        v = reader.ReadBits(8);
        break;
    case kEncodingIntRange:
        if (!ReadQuantizedInt(reader, field.intRange, &v)) {
            return false;
        }
        break;
    case kEncodingVarUInt:
        v = reader.ReadVarUInt();
        break;
    default:
        return false;
    }
    value.SetU8(static_cast<uint8_t>(v & 0xFFu));
    return !reader.Failed();
}

bool CPrimitiveByte::ParseText(CLexer& lexer, CValueNode& value, const CFieldDesc& field) const
{
    bool negative;
    uint32_t magnitude;
    if (!ParseInteger(lexer, &negative, &magnitude)) {
        return false;
    }
    if (field.isUnsigned) {
        if (negative) {
            return false;
        }
        value.SetU8(static_cast<uint8_t>(magnitude > 255u ? 255u : magnitude));
    } else {
        value.SetU8(static_cast<uint8_t>(SignedClamped(negative, magnitude, -128, 127)));
    }
    return true;
}

bool CPrimitiveByte::WriteText(CStringBufferA& text, const CValueNode& value, const CFieldDesc& field,
                               CStringBufferA&) const
{
    if (field.isUnsigned) {
        text.Clear(false);
        AppendUnsigned(text, value.U8());
    } else {
        text.Clear(false);
        AppendSigned(text, static_cast<int8_t>(value.U8()));
    }
    return true;
}

// cShort -----------------------------------------------------------------------------

bool CPrimitiveShort::WriteBinary(CBitWriter& writer, const CFieldDesc& field, const CValueNode& value) const
{
    uint16_t word = value.U16();
    switch (field.encoding) {
    case kEncodingRaw:
        writer.WriteBits(word, 16);
        return !writer.Failed();
    case kEncodingIntRange:
        return field.isUnsigned ? WriteQuantizedInt(writer, field.intRange, word)
                                : WriteQuantizedInt(writer, field.intRange, static_cast<int16_t>(word));
    case kEncodingVarUInt:
        return WriteWidenedVarUInt(writer, field.isUnsigned ? word : static_cast<uint32_t>(static_cast<int16_t>(word)));
    default:
        return false;
    }
}

bool CPrimitiveShort::ReadBinary(CBitReader& reader, const CFieldDesc& field, CValueNode& value) const
{
    uint32_t v;
    switch (field.encoding) {
    case kEncodingRaw:
        v = reader.ReadBits(16);
        break;
    case kEncodingIntRange:
        if (!ReadQuantizedInt(reader, field.intRange, &v)) {
            return false;
        }
        break;
    case kEncodingVarUInt:
        v = reader.ReadVarUInt();
        break;
    default:
        return false;
    }
    value.SetU16(static_cast<uint16_t>(v & 0xFFFFu));
    return !reader.Failed();
}

bool CPrimitiveShort::ParseText(CLexer& lexer, CValueNode& value, const CFieldDesc& field) const
{
    bool negative;
    uint32_t magnitude;
    if (!ParseInteger(lexer, &negative, &magnitude)) {
        return false;
    }
    if (field.isUnsigned) {
        if (negative) {
            return false;
        }
        value.SetU16(static_cast<uint16_t>(magnitude > 65535u ? 65535u : magnitude));
    } else {
        value.SetU16(static_cast<uint16_t>(SignedClamped(negative, magnitude, -32768, 32767)));
    }
    return true;
}

bool CPrimitiveShort::WriteText(CStringBufferA& text, const CValueNode& value, const CFieldDesc& field,
                                CStringBufferA&) const
{
    if (field.isUnsigned) {
        text.Clear(false);
        AppendUnsigned(text, value.U16());
    } else {
        text.Clear(false);
        AppendSigned(text, static_cast<int16_t>(value.U16()));
    }
    return true;
}

// cInt -------------------------------------------------------------------------------

bool CPrimitiveInt::WriteBinary(CBitWriter& writer, const CFieldDesc& field, const CValueNode& value) const
{
    uint32_t word = value.U32();
    switch (field.encoding) {
    case kEncodingRaw:
        writer.WriteBits(word, 32);
        return !writer.Failed();
    case kEncodingIntRange:
        return WriteQuantizedInt(writer, field.intRange, static_cast<int32_t>(word));
    case kEncodingVarUInt:
        return WriteWidenedVarUInt(writer, word);
    default:
        return false;
    }
}

bool CPrimitiveInt::ReadBinary(CBitReader& reader, const CFieldDesc& field, CValueNode& value) const
{
    uint32_t v;
    switch (field.encoding) {
    case kEncodingRaw:
        v = reader.ReadBits(32);
        break;
    case kEncodingIntRange:
        if (!ReadQuantizedInt(reader, field.intRange, &v)) {
            return false;
        }
        break;
    case kEncodingVarUInt:
        v = reader.ReadVarUInt();
        break;
    default:
        return false;
    }
    value.SetU32(v);
    return !reader.Failed();
}

bool CPrimitiveInt::ParseText(CLexer& lexer, CValueNode& value, const CFieldDesc&) const
{
    bool negative;
    uint32_t magnitude;
    if (!ParseInteger(lexer, &negative, &magnitude)) {
        return false;
    }
    value.SetU32(negative ? 0u - magnitude : magnitude);
    return true;
}

bool CPrimitiveInt::WriteText(CStringBufferA& text, const CValueNode& value, const CFieldDesc&,
                              CStringBufferA&) const
{
    text.Clear(false);
    AppendSigned(text, static_cast<int32_t>(value.U32()));
    return true;
}
