// The float primitives: cFloat and cAngle, the vectors, the quaternion and the bounding
// box. Raw floats travel as their 32-bit patterns, unchanged; the quantised forms use a
// field's float range or one of the fixed records.
#include <cmath>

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
#include "types/value_change.h"

namespace {

// cVector3 and cQuat encodings beyond the ones the type table knows.
constexpr uint32_t kEncodingPosition = 4;
// Encodings 5 and 6 are handled the same way in every switch below: each of the three components
// goes through kQuantScale.
constexpr uint32_t kEncodingScale = 5;
constexpr uint32_t kEncodingScaleAlt = 6;
constexpr uint32_t kEncodingQuatComponents = 7;
constexpr uint32_t kEncodingPackedVector = 8;

// Writes each component's 32-bit pattern through U32, so the float's bits are sent as they are,
// whatever their value. The result is the writer's state after all count writes.
bool WriteRawFloats(CBitWriter& writer, const CValueNode& value, int count)
{
    for (int i = 0; i < count; ++i) {
        writer.WriteBits(value.U32(i), 32);
    }
    return !writer.Failed();
}

// Stores each 32-bit read through SetU32 whether or not the reader has failed. The result reports
// failure through Failed, so a short stream still leaves count components set.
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
    // The mode is read once before the loop, so every component of one value is printed in the
    // same mode.
    const bool lossless = LosslessFloatText();
    for (int i = 0; i < count; ++i) {
        if (i != 0) {
            text.AppendChar(',');
        }
        size_t length = FormatFloatText(number, value.F32(i), lossless);
        text.Append(number, length);
    }
}

// Size of the written array in ParseCheckedFloats. The largest count any caller here passes is 6,
// for the bounding box, and a larger count would write past that array.
constexpr int kMaxComponents = 6;

// count numbers (or the words INF and NAN, signed or not, as infinities and not-a-numbers
// print) separated by commas, then the end. When written is not null it receives each
// component as written; when beyond is not null, the index of the first number beyond
// float range (or -1).
bool ParseFloats(CLexer& lexer, CValueNode& value, int count, CWrittenNumber* written, int* beyond)
{
    // Components are separated by single commas. For count 3, "1,2" fails when the third NextToken
    // is not a comma, and "1,2,3," fails at the final end check.
    for (int i = 0; i < count; ++i) {
        if (i != 0 && lexer.NextToken() != TOKEN_COMMA) {
            return false;
        }
        float component;
        // The INF and NAN words are tried before a number token. They give their component
        // directly, with no range check.
        if (lexer.NextFloatWord(&component)) {
            if (written != nullptr) {
                written[i] = WrittenFloatWord(component);
            }
        } else if (lexer.NextToken() == TOKEN_NUMBER) {
            // When written components are kept, the float comes from the written value as the
            // value parser would read it. The beyond-range check runs only in the other branch.
            if (written != nullptr) {
                written[i] = WrittenNumber(lexer);
                component = DoubleToFloat(written[i].value);
            } else {
                double number = lexer.NumberToDouble();
                component = DoubleToFloat(number);
                bool zero = lexer.IntegerPart() == 0 && lexer.FractionDigits() == 0;
                // Only the first out-of-range component is recorded: *beyond is set only while it
                // is still negative.
                if (beyond != nullptr && *beyond < 0 && BeyondFloatRange(zero, component)) {
                    *beyond = i;
                }
            }
        } else {
            return false;
        }
        value.SetF32(component, i);
    }
    // After the last component, only the end may follow.
    return lexer.NextToken() == TOKEN_EOF;
}

// Where a quantised encoding puts a component: its range and step, or the packed form.
struct CQuantLimits {
    // minimum, maximum and step describe one component's quantised range. When packed is true they
    // are left unset, and a difference is reported as the packed form's precision instead.
    float minimum = 0.0f;
    float maximum = 0.0f;
    float step = 0.0f;
    bool packed = false;
};

// The components as the lossless text prints them, for a change.
void SetStoredFloats(CValueChange* change, const CValueNode& stored, int count)
{
    // Replaces any text already in stored and prints every component, not only the one that
    // changed, separated by commas.
    change->stored.Clear(false);
    for (int i = 0; i < count; ++i) {
        if (i != 0) {
            change->stored.AppendChar(',');
        }
        AppendExactFloat(change->stored, stored.F32(i));
    }
}

// Whether what a reader gets back from a quantised encoding is what the text wrote, and
// why not; limits gives each component's range.
void CheckQuantisedFloats(const CBuiltinType& type, const CFieldDesc& field, const CValueNode& value, int count,
                          const CWrittenNumber* written, const CQuantLimits* limits, CValueChange* change)
{
    // Through the encoding and back, exactly as a writer and a reader would.
    CValueNode stored = value;
    CByteBuffer bits(64);
    CBitWriter writer(bits);
    // The check uses the type's own WriteBinary and ReadBinary, so it sees exactly the field's
    // encoding. When either fails, no change is noted and the caller still reports a successful
    // parse.
    if (!type.WriteBinary(writer, field, value)) {
        return;  // no form holds the value: the writer refuses it
    }
    CBitReader reader(bits.Data(), bits.Used());
    if (!type.ReadBinary(reader, field, stored)) {
        return;
    }
    // Index of the first component that did not come back as written. The loop stops there, so
    // only that component's reason is noted.
    int changed = -1;
    for (int i = 0; i < count && changed < 0; ++i) {
        float component = stored.F32(i);
        // The packed form keeps 15 bits of the mantissa; a component it stores a step away
        // from what the text wrote is a change like any other (a text printed to six
        // digits can cut to the step below the one it was printed from).
        if (!FloatKept(written[i], component, 0.0)) {
            changed = i;
        }
    }
    if (changed < 0) {
        return;
    }
    const CWrittenNumber& number = written[changed];
    // Reasons are chosen in order: the packed form's precision, then NaN, then a range test. With
    // a range of 0 to 10 and a step of 0.5, a written 12 is reported as clamped and a written 3.3
    // as rounded.
    if (limits[changed].packed) {
        NoteChange(change, "cut to the packed form's precision");
    } else if (std::isnan(number.value)) {
        NoteChange(change, "not a number has no quantised form");
    } else {
        const CQuantLimits& limit = limits[changed];
        TStringBufferA<64> low;
        TStringBufferA<64> high;
        AppendExactFloat(low, limit.minimum);
        AppendExactFloat(high, limit.maximum);
        // The test uses the written number's double value, not the parsed float, against the range
        // bounds widened to double.
        if (number.value < static_cast<double>(limit.minimum) || number.value > static_cast<double>(limit.maximum)) {
            NoteChange(change, "clamped to the field's range %s..%s", low.Data(), high.Data());
        } else {
            TStringBufferA<64> step;
            AppendExactFloat(step, limit.step);
            NoteChange(change, "rounded to the field's step of %s from %s", step.Data(), low.Data());
        }
    }
    // The change's stored text receives what the round trip gave back for all components.
    SetStoredFloats(change, stored, count);
}

// Parses count components and, with a change to fill, checks them against the field's
// encoding; limits gives each component's quantised range, null for raw floats.
bool ParseCheckedFloats(const CBuiltinType& type, CLexer& lexer, CValueNode& value, const CFieldDesc& field, int count,
                        const CQuantLimits* limits, CValueChange* change)
{
    // The round trip runs only when there is a change to fill and the encoding is quantised.
    // Without a change, beyond stays null, so raw values are parsed with no check at all.
    if (change == nullptr || limits == nullptr) {
        // A raw float keeps what was written, unless it lies beyond float range.
        int beyond = -1;
        if (!ParseFloats(lexer, value, count, nullptr, change != nullptr ? &beyond : nullptr)) {
            return false;
        }
        // Only raw floats can be noted as beyond float range. Quantised values out of range are
        // reported by CheckQuantisedFloats as clamped instead.
        if (beyond >= 0) {
            NoteChange(change, "beyond float range");
            SetStoredFloats(change, value, count);
        }
        return true;
    }
    // One entry per component, so count must not exceed kMaxComponents.
    CWrittenNumber written[kMaxComponents];
    if (!ParseFloats(lexer, value, count, written, nullptr)) {
        return false;
    }
    CheckQuantisedFloats(type, field, value, count, written, limits, change);
    return true;
}

// Copies a fixed record's range and step; packed stays false.
CQuantLimits LimitsOf(const CQuantRecord& record)
{
    CQuantLimits limits;
    limits.minimum = record.minimum;
    limits.maximum = record.maximum;
    limits.step = record.step;
    return limits;
}

}  // namespace

// cFloat, cAngle ---------------------------------------------------------------------

bool CPrimitiveFloat::WriteBinary(CBitWriter& writer, const CFieldDesc& field, const CValueNode& value) const
{
    // Any encoding other than raw or a float range is refused without writing any bits.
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
        // Reading refuses a step of 0 just as writing does, before any bit is taken from the
        // stream.
        if (field.floatRange.step == 0.0f) {
            return false;
        }
        value.SetF32(ReadQuantizedFloat(reader, field.floatRange), 0);
        return !reader.Failed();
    default:
        return false;
    }
}

bool CPrimitiveFloat::ParseCheckedText(CLexer& lexer, CValueNode& value, const CFieldDesc& field,
                                       CValueChange* change) const
{
    // The limits are always filled from the field's float range, but they are passed on only when
    // the field is quantised.
    CQuantLimits limits;
    limits.minimum = field.floatRange.minimum;
    limits.maximum = field.floatRange.maximum;
    limits.step = field.floatRange.step;
    bool quantised = field.encoding == kEncodingFloatRange;
    return ParseCheckedFloats(*this, lexer, value, field, 1, quantised ? &limits : nullptr, change);
}

bool CPrimitiveFloat::WriteText(CStringBufferA& text, const CValueNode& value, const CFieldDesc&, CStringBufferA&) const
{
    FormatFloats(text, value, 1);
    return true;
}

// cVector2 ---------------------------------------------------------------------------

bool CPrimitiveVec2::WriteBinary(CBitWriter& writer, const CFieldDesc&, const CValueNode& value) const
{
    // cVector2 ignores the field's encoding and always uses two raw floats; ReadBinary and
    // ParseCheckedText do the same.
    return WriteRawFloats(writer, value, 2);
}

bool CPrimitiveVec2::ReadBinary(CBitReader& reader, const CFieldDesc&, CValueNode& value) const
{
    return ReadRawFloats(reader, value, 2);
}

bool CPrimitiveVec2::ParseCheckedText(CLexer& lexer, CValueNode& value, const CFieldDesc& field,
                                      CValueChange* change) const
{
    return ParseCheckedFloats(*this, lexer, value, field, 2, nullptr, change);
}

bool CPrimitiveVec2::WriteText(CStringBufferA& text, const CValueNode& value, const CFieldDesc&, CStringBufferA&) const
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
    // The stream order is X, Y, Z. X and Z share kQuantPositionXZ while Y uses kQuantPositionY,
    // and ReadBinary and ParseCheckedText follow the same order.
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
    // Copied into a plain array for WritePackedVector3. A component it cannot hold shows up here
    // only as the writer's failed state.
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
        // The three components are stored even if the reader fails partway; the result then
        // reports the failure.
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

bool CPrimitiveVec3::ParseCheckedText(CLexer& lexer, CValueNode& value, const CFieldDesc& field,
                                      CValueChange* change) const
{
    // Default limits are unpacked with zero ranges. Every branch below overwrites the ones it
    // uses.
    CQuantLimits limits[3];
    switch (field.encoding) {
    case kEncodingPosition:
        limits[0] = LimitsOf(kQuantPositionXZ);
        limits[1] = LimitsOf(kQuantPositionY);
        limits[2] = LimitsOf(kQuantPositionXZ);
        break;
    case kEncodingScale:
    case kEncodingScaleAlt:
        limits[0] = limits[1] = limits[2] = LimitsOf(kQuantScale);
        break;
    case kEncodingPackedVector:
        limits[0].packed = limits[1].packed = limits[2].packed = true;
        break;
    default:
        // Raw and every encoding not listed above parse as three raw floats, with no round-trip
        // check.
        return ParseCheckedFloats(*this, lexer, value, field, 3, nullptr, change);
    }
    return ParseCheckedFloats(*this, lexer, value, field, 3, limits, change);
}

bool CPrimitiveVec3::WriteText(CStringBufferA& text, const CValueNode& value, const CFieldDesc&, CStringBufferA&) const
{
    FormatFloats(text, value, 3);
    return true;
}

// cVector4, cColor -------------------------------------------------------------------

bool CPrimitiveVec4::WriteBinary(CBitWriter& writer, const CFieldDesc&, const CValueNode& value) const
{
    // cVector4 and cColor always travel as four raw floats, whatever the field's encoding.
    return WriteRawFloats(writer, value, 4);
}

bool CPrimitiveVec4::ReadBinary(CBitReader& reader, const CFieldDesc&, CValueNode& value) const
{
    return ReadRawFloats(reader, value, 4);
}

bool CPrimitiveVec4::ParseCheckedText(CLexer& lexer, CValueNode& value, const CFieldDesc& field,
                                      CValueChange* change) const
{
    return ParseCheckedFloats(*this, lexer, value, field, 4, nullptr, change);
}

bool CPrimitiveVec4::WriteText(CStringBufferA& text, const CValueNode& value, const CFieldDesc&, CStringBufferA&) const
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
        // All four components use the same kQuantQuatComponent record, one after another in order.
        // This code neither normalises them nor drops any.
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

bool CPrimitiveQuat::ParseCheckedText(CLexer& lexer, CValueNode& value, const CFieldDesc& field,
                                      CValueChange* change) const
{
    CQuantLimits limits[4];
    // All four limits use the quaternion record, but they are passed on only for the quantised
    // encoding.
    limits[0] = limits[1] = limits[2] = limits[3] = LimitsOf(kQuantQuatComponent);
    bool quantised = field.encoding == kEncodingQuatComponents;
    return ParseCheckedFloats(*this, lexer, value, field, 4, quantised ? limits : nullptr, change);
}

bool CPrimitiveQuat::WriteText(CStringBufferA& text, const CValueNode& value, const CFieldDesc&, CStringBufferA&) const
{
    FormatFloats(text, value, 4);
    return true;
}

// cAxisAlignedBoundingBox ------------------------------------------------------------

bool CPrimitiveAABBox::WriteBinary(CBitWriter& writer, const CFieldDesc&, const CValueNode& value) const
{
    // The bounding box is six raw floats, the most components any type here has, which matches
    // kMaxComponents.
    return WriteRawFloats(writer, value, 6);
}

bool CPrimitiveAABBox::ReadBinary(CBitReader& reader, const CFieldDesc&, CValueNode& value) const
{
    return ReadRawFloats(reader, value, 6);
}

bool CPrimitiveAABBox::ParseCheckedText(CLexer& lexer, CValueNode& value, const CFieldDesc& field,
                                        CValueChange* change) const
{
    // There are no limits, so with a change to fill only the beyond-float-range check applies.
    return ParseCheckedFloats(*this, lexer, value, field, 6, nullptr, change);
}

bool CPrimitiveAABBox::WriteText(CStringBufferA& text, const CValueNode& value, const CFieldDesc&,
                                 CStringBufferA&) const
{
    // Prints the six floats in ParseFloats' comma-separated order, so the text parses back into
    // the same six components.
    FormatFloats(text, value, 6);
    return true;
}
