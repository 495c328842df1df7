// The float primitives: cFloat and cAngle, the vectors, the quaternion and the bounding
// box. Raw floats travel as their 32-bit patterns, unchanged; the quantised forms use a
// field's float range or one of the fixed records.
#include "base/decimal.h"
#include "base/text_format.h"
#include "format/bit_stream.h"
#include "format/type_database.h"
#include "format/value_node.h"
#include "format/lexer.h"
#include "types/float_codecs.h"
#include "types/float_text.h"
#include "types/primitive_types.h"
#include "types/quantize.h"

namespace {

// cVector3 and cQuat encodings beyond the ones the type table knows.
constexpr uint32_t kEncodingPosition = 4;
constexpr uint32_t kEncodingScale = 5;
constexpr uint32_t kEncodingScaleAlt = 6;
constexpr uint32_t kEncodingQuatComponents = 7;
constexpr uint32_t kEncodingPackedVector = 8;

bool WriteRawFloats(CBitWriter& writer, const CValueNode& value, int count)
{
    for (int i = 0; i < count; ++i) {
        writer.WriteBits(value.U32(i), 32);
    }
    return !writer.Failed();
}

bool ReadRawFloats(CBitReader& reader, CValueNode& value, int count)
{
    for (int i = 0; i < count; ++i) {
        value.SetU32(reader.ReadBits(32), i);
    }
    return !reader.Failed();
}

// The components as "%G" (more digits in lossless mode), separated by commas.
void FormatFloats(CStringBufferA& text, const CValueNode& value, int count)
{
    text.Clear(false);
    char number[kFloatTextSize];
    for (int i = 0; i < count; ++i) {
        if (i != 0) {
            text.AppendChar(',');
        }
        size_t length = FormatFloatText(number, value.F32(i));
        text.Append(number, length);
    }
}

// count numbers separated by commas, then the end.
bool ParseFloats(CLexer& lexer, CValueNode& value, int count)
{
    for (int i = 0; i < count; ++i) {
        if (i != 0 && lexer.NextToken() != TOKEN_COMMA) {
            return false;
        }
        if (lexer.NextToken() != TOKEN_NUMBER) {
            return false;
        }
        value.SetF32(DoubleToFloat(lexer.NumberToDouble()), i);
    }
    return lexer.NextToken() == TOKEN_EOF;
}

}  // namespace

// cFloat, cAngle ---------------------------------------------------------------------

bool CPrimitiveFloat::WriteBinary(CBitWriter& writer, const CFieldDesc& field, const CValueNode& value) const
{
    switch (field.encoding) {
    case kEncodingRaw:
        return WriteRawFloats(writer, value, 1);
    case kEncodingFloatRange:
        // A step of 0 holds no value.
        if (field.floatRange.step == 0.0f) {
            return false;
        }
        WriteQuantizedFloat(writer, field.floatRange, value.F32(0));
        return !writer.Failed();
    default:
        return false;
    }
}

bool CPrimitiveFloat::ReadBinary(CBitReader& reader, const CFieldDesc& field, CValueNode& value) const
{
    switch (field.encoding) {
    case kEncodingRaw:
        return ReadRawFloats(reader, value, 1);
    case kEncodingFloatRange:
        if (field.floatRange.step == 0.0f) {
            return false;
        }
        value.SetF32(ReadQuantizedFloat(reader, field.floatRange), 0);
        return !reader.Failed();
    default:
        return false;
    }
}

bool CPrimitiveFloat::ParseText(CLexer& lexer, CValueNode& value, const CFieldDesc&) const
{
    return ParseFloats(lexer, value, 1);
}

bool CPrimitiveFloat::WriteText(CStringBufferA& text, const CValueNode& value, const CFieldDesc&,
                                CStringBufferA&) const
{
    FormatFloats(text, value, 1);
    return true;
}

// cVector2 ---------------------------------------------------------------------------

bool CPrimitiveVec2::WriteBinary(CBitWriter& writer, const CFieldDesc&, const CValueNode& value) const
{
    return WriteRawFloats(writer, value, 2);
}

bool CPrimitiveVec2::ReadBinary(CBitReader& reader, const CFieldDesc&, CValueNode& value) const
{
    return ReadRawFloats(reader, value, 2);
}

bool CPrimitiveVec2::ParseText(CLexer& lexer, CValueNode& value, const CFieldDesc&) const
{
    return ParseFloats(lexer, value, 2);
}

bool CPrimitiveVec2::WriteText(CStringBufferA& text, const CValueNode& value, const CFieldDesc&,
                               CStringBufferA&) const
{
    FormatFloats(text, value, 2);
    return true;
}

// cVector3 ---------------------------------------------------------------------------

bool CPrimitiveVec3::WriteBinary(CBitWriter& writer, const CFieldDesc& field, const CValueNode& value) const
{
    switch (field.encoding) {
    case kEncodingRaw:
        return WriteRawFloats(writer, value, 3);
    case kEncodingPosition:
        WriteFixedQuantized(writer, kQuantPositionXZ, value.F32(0));
        WriteFixedQuantized(writer, kQuantPositionY, value.F32(1));
        WriteFixedQuantized(writer, kQuantPositionXZ, value.F32(2));
        return !writer.Failed();
    case kEncodingScale:
    case kEncodingScaleAlt:
        for (int i = 0; i < 3; ++i) {
            WriteFixedQuantized(writer, kQuantScale, value.F32(i));
        }
        return !writer.Failed();
    case kEncodingPackedVector: {
        float v[3] = {value.F32(0), value.F32(1), value.F32(2)};
        WritePackedVector3(writer, v);
        return !writer.Failed();
    }
    default:
        return false;
    }
}

bool CPrimitiveVec3::ReadBinary(CBitReader& reader, const CFieldDesc& field, CValueNode& value) const
{
    switch (field.encoding) {
    case kEncodingRaw:
        return ReadRawFloats(reader, value, 3);
    case kEncodingPosition:
        value.SetF32(ReadFixedQuantized(reader, kQuantPositionXZ), 0);
        value.SetF32(ReadFixedQuantized(reader, kQuantPositionY), 1);
        value.SetF32(ReadFixedQuantized(reader, kQuantPositionXZ), 2);
        return !reader.Failed();
    case kEncodingScale:
    case kEncodingScaleAlt:
        for (int i = 0; i < 3; ++i) {
            value.SetF32(ReadFixedQuantized(reader, kQuantScale), i);
        }
        return !reader.Failed();
    case kEncodingPackedVector: {
        float v[3];
        ReadPackedVector3(reader, v);
        for (int i = 0; i < 3; ++i) {
            value.SetF32(v[i], i);
        }
        return !reader.Failed();
    }
    default:
        return false;
    }
}

bool CPrimitiveVec3::ParseText(CLexer& lexer, CValueNode& value, const CFieldDesc&) const
{
    return ParseFloats(lexer, value, 3);
}

bool CPrimitiveVec3::WriteText(CStringBufferA& text, const CValueNode& value, const CFieldDesc&,
                               CStringBufferA&) const
{
    FormatFloats(text, value, 3);
    return true;
}

// cVector4, cColor -------------------------------------------------------------------

bool CPrimitiveVec4::WriteBinary(CBitWriter& writer, const CFieldDesc&, const CValueNode& value) const
{
    return WriteRawFloats(writer, value, 4);
}

bool CPrimitiveVec4::ReadBinary(CBitReader& reader, const CFieldDesc&, CValueNode& value) const
{
    return ReadRawFloats(reader, value, 4);
}

bool CPrimitiveVec4::ParseText(CLexer& lexer, CValueNode& value, const CFieldDesc&) const
{
    return ParseFloats(lexer, value, 4);
}

bool CPrimitiveVec4::WriteText(CStringBufferA& text, const CValueNode& value, const CFieldDesc&,
                               CStringBufferA&) const
{
    FormatFloats(text, value, 4);
    return true;
}

// cQuat ------------------------------------------------------------------------------

bool CPrimitiveQuat::WriteBinary(CBitWriter& writer, const CFieldDesc& field, const CValueNode& value) const
{
    switch (field.encoding) {
    case kEncodingRaw:
        return WriteRawFloats(writer, value, 4);
    case kEncodingQuatComponents:
        for (int i = 0; i < 4; ++i) {
            WriteFixedQuantized(writer, kQuantQuatComponent, value.F32(i));
        }
        return !writer.Failed();
    default:
        return false;
    }
}

bool CPrimitiveQuat::ReadBinary(CBitReader& reader, const CFieldDesc& field, CValueNode& value) const
{
    switch (field.encoding) {
    case kEncodingRaw:
        return ReadRawFloats(reader, value, 4);
    case kEncodingQuatComponents:
        for (int i = 0; i < 4; ++i) {
            value.SetF32(ReadFixedQuantized(reader, kQuantQuatComponent), i);
        }
        return !reader.Failed();
    default:
        return false;
    }
}

bool CPrimitiveQuat::ParseText(CLexer& lexer, CValueNode& value, const CFieldDesc&) const
{
    return ParseFloats(lexer, value, 4);
}

bool CPrimitiveQuat::WriteText(CStringBufferA& text, const CValueNode& value, const CFieldDesc&,
                               CStringBufferA&) const
{
    FormatFloats(text, value, 4);
    return true;
}

// cAxisAlignedBoundingBox ------------------------------------------------------------

bool CPrimitiveAABBox::WriteBinary(CBitWriter& writer, const CFieldDesc&, const CValueNode& value) const
{
    return WriteRawFloats(writer, value, 6);
}

bool CPrimitiveAABBox::ReadBinary(CBitReader& reader, const CFieldDesc&, CValueNode& value) const
{
    return ReadRawFloats(reader, value, 6);
}

bool CPrimitiveAABBox::ParseText(CLexer& lexer, CValueNode& value, const CFieldDesc&) const
{
    return ParseFloats(lexer, value, 6);
}

bool CPrimitiveAABBox::WriteText(CStringBufferA& text, const CValueNode& value, const CFieldDesc&,
                                 CStringBufferA&) const
{
    FormatFloats(text, value, 6);
    return true;
}
