// How random built-in values are laid out for each type and encoding.
#include "random_value.h"

#include <cmath>

namespace {

// Selects the branch in WriteRandomBuiltin that decides how many bits a value takes; several type
// names share one kind and are written alike.
enum class EKind { Bool, Byte, Short, Int, Float, Vec2, Vec3, Vec4, Quat, Box, Hash, String, Flags, Handle };

// One row of the built-in table, tying a type name to the way its values are written and to its
// share of random picks.
struct CBuiltin {
    const char* name;
    EKind kind;
    // Only Flags rows use this: a value of such a type is written in exactly this many bits. It is
    // 0 in every other row.
    uint32_t flagBits;  // the width of a flag type
    // The weights sum to 88, so a row with weight 12 is picked with a chance of 12 in 88.
    uint32_t weight;    // how often ChooseBuiltinField picks it
};

// Rows are matched by the hash of their name, and a lookup returns the first matching row. The
// order of rows is also the order in which ChooseBuiltinField walks the weights, so reordering
// them changes which type a given seed produces.
const CBuiltin kBuiltins[] = {
    {"cBool", EKind::Bool, 0, 8},
    {"cByte", EKind::Byte, 0, 4},
    {"cShort", EKind::Short, 0, 2},
    {"cInt", EKind::Int, 0, 12},
    {"cFloat", EKind::Float, 0, 12},
    {"cAngle", EKind::Float, 0, 2},
    {"cVector2", EKind::Vec2, 0, 2},
    {"cVector3", EKind::Vec3, 0, 8},
    {"cVector4", EKind::Vec4, 0, 1},
    {"cColor", EKind::Vec4, 0, 2},
    {"cQuat", EKind::Quat, 0, 3},
    {"cAxisAlignedBoundingBox", EKind::Box, 0, 1},
    {"cHash", EKind::Hash, 0, 6},
    {"cStringHash", EKind::Hash, 0, 3},
    {"cTextID", EKind::Hash, 0, 2},
    {"cStringHashRef", EKind::Hash, 0, 2},
    {"cPointer", EKind::Hash, 0, 6},
    {"cString", EKind::String, 0, 6},
    {"cSpeakerMask", EKind::Flags, 8, 1},
    {"cUILockFlag", EKind::Flags, 5, 1},
    {"cAnimStateFlag", EKind::Flags, 31, 1},
    {"cGunSlotFlag", EKind::Flags, 10, 1},
    {"cBeaconType", EKind::Flags, 21, 1},
    {"cGameObjectHnd", EKind::Handle, 0, 1},
};

// Returns the row whose name hashes to typeHash, or null for any other hash, including composite
// types.
const CBuiltin* FindBuiltin(uint32_t typeHash)
{
    // The hashes are computed on the first call and kept in function statics, so later calls only
    // scan them linearly.
    static uint32_t hashes[sizeof kBuiltins / sizeof kBuiltins[0]] = {};
    static bool ready = false;
    if (!ready) {
        for (size_t i = 0; i < sizeof kBuiltins / sizeof kBuiltins[0]; ++i) {
            hashes[i] = NameHash(kBuiltins[i].name);
        }
        ready = true;
    }
    for (size_t i = 0; i < sizeof kBuiltins / sizeof kBuiltins[0]; ++i) {
        if (hashes[i] == typeHash) {
            return &kBuiltins[i];
        }
    }
    return nullptr;
}

// Encoding 1: q takes the bit length of (max - min) / step + step / 2 bits.
uint32_t IntRangeBits(const CFieldModel& field)
{
    // The span is taken in signed 32-bit arithmetic. For SetIntRange(-1000, 1000, 5): span 2000,
    // 2000 / 5 + 5 / 2 = 400 + 2 = 402, which has a bit length of 9.
    const int32_t span = static_cast<int32_t>(field.intMaximum) - field.intMinimum;
    const int32_t step = static_cast<int32_t>(field.intStep);
    return BitLengthOf(static_cast<uint32_t>(span / step + step / 2));
}

// The number of steps above the minimum. WriteRandomBuiltin draws from 0 to this count inclusive,
// so for -1000..1000 by 5 it draws from 401 values, and the largest, 400, fits the 9 bits computed
// above.
uint32_t IntRangeSteps(const CFieldModel& field)
{
    return static_cast<uint32_t>((static_cast<int32_t>(field.intMaximum) - field.intMinimum) /
                                 static_cast<int32_t>(field.intStep));
}

// Encoding 2: q takes the bit length of (max - min) / step + step x 0.5, in floats.
uint32_t FloatRangeBits(const CFieldModel& field)
{
    // For 0..100 by 0.5: 200 + 0.25 = 200.25, truncated to 200, which gives 8 bits. For -10..10 by
    // 0.25: 80 + 0.125, truncated to 80, which gives 7 bits.
    const float t = (field.floatMaximum - field.floatMinimum) / field.floatStep + field.floatStep * 0.5f;
    return BitLengthOf(static_cast<uint32_t>(t));
}

uint32_t FloatRangeSteps(const CFieldModel& field)
{
    // The step count, truncated toward zero: 200 for 0..100 by 0.5 and 80 for -10..10 by 0.25.
    return static_cast<uint32_t>((field.floatMaximum - field.floatMinimum) / field.floatStep);
}

void SetIntRange(CFieldModel& field, int32_t minimum, uint32_t maximum, uint32_t step)
{
    field.encoding = 1;
    field.intMinimum = minimum;
    field.intMaximum = maximum;
    field.intStep = step;
}

void SetFloatRange(CFieldModel& field, float minimum, float maximum, float step)
{
    field.encoding = 2;
    field.floatMinimum = minimum;
    field.floatMaximum = maximum;
    field.floatStep = step;
}

// Writes a random multiple of 1/8 from -999.875 to 999.875. Each of these is exact in a float, so
// the written bits do not depend on rounding.
void WriteNiceFloat(CBitSink& sink, CRng& rng)
{
    sink.WriteFloat(static_cast<float>(rng.Between(-7999, 7999)) / 8.0f);
}

void WriteNiceFloats(CBitSink& sink, CRng& rng, int count)
{
    for (int i = 0; i < count; ++i) {
        WriteNiceFloat(sink, rng);
    }
}

}  // namespace

bool IsKnownBuiltin(uint32_t typeHash)
{
    return FindBuiltin(typeHash) != nullptr;
}

void ChooseBuiltinField(CRng& rng, CFieldModel& field)
{
    // The total is recomputed on every call from the weights, so editing a weight in the table
    // needs no other change.
    uint32_t total = 0;
    for (const CBuiltin& builtin : kBuiltins) {
        total += builtin.weight;
    }
    // Walks the rows, subtracting each weight until the pick falls inside one. For example, pick
    // 10 passes cBool (weight 8, leaving 2) and lands in cByte (weight 4).
    uint32_t pick = rng.Below(total);
    const CBuiltin* chosen = &kBuiltins[0];
    for (const CBuiltin& builtin : kBuiltins) {
        if (pick < builtin.weight) {
            chosen = &builtin;
            break;
        }
        pick -= builtin.weight;
    }
    field.typeHash = NameHash(chosen->name);
    field.encoding = 0;
    // One roll of 0 to 9 chooses the encoding, so the chance of each branch below is its range out
    // of ten. For example, an Int gets a range 20% of the time, encoding 3 another 20%, and
    // encoding 0 the rest.
    const uint32_t roll = rng.Below(10);
    switch (chosen->kind) {
    case EKind::Byte:
        if (roll < 2) {
            SetIntRange(field, 0, 200, 1);
        } else if (roll < 3) {
            field.encoding = 3;
        }
        break;
    case EKind::Int:
        if (roll < 2) {
            SetIntRange(field, -1000, 1000, 5);
        } else if (roll < 4) {
            field.encoding = 3;
        }
        break;
    case EKind::Float:
        if (roll < 2) {
            SetFloatRange(field, 0.0f, 100.0f, 0.5f);
        } else if (roll < 3) {
            SetFloatRange(field, -10.0f, 10.0f, 0.25f);
        }
        break;
    case EKind::Vec3:
        if (roll < 2) {
            field.encoding = 4;
        } else if (roll < 3) {
            field.encoding = 8;
        }
        break;
    case EKind::Quat:
        if (roll < 3) {
            field.encoding = 7;
        }
        break;
    default:
        break;
    }
}

bool WriteRandomBuiltin(CBitSink& sink, const CFieldModel& field, CRng& rng)
{
    const CBuiltin* builtin = FindBuiltin(field.typeHash);
    if (builtin == nullptr) {
        return false;
    }
    switch (builtin->kind) {
    case EKind::Bool:
        sink.WriteBits(rng.Below(2), 1);
        return true;
    case EKind::Byte:
    case EKind::Int:
        if (field.encoding == 1) {
            // Draws a step index from 0 to the step count and writes it in the range's bit width.
            sink.WriteBits(rng.Below(IntRangeSteps(field) + 1), IntRangeBits(field));
        } else if (field.encoding == 3) {
            // For an Int, the draw is first a shift from 0 to 30 and then a value below 2^shift,
            // so small and large magnitudes both occur. A Byte stays below 128.
            sink.WriteVarUInt(builtin->kind == EKind::Byte ? rng.Below(128) : rng.Below(1u << rng.Below(31)));
        } else if (field.encoding == 0) {
            sink.WriteBits(rng.Next32(), builtin->kind == EKind::Byte ? 8 : 32);
        } else {
            return false;
        }
        return true;
    case EKind::Short:
        sink.WriteBits(rng.Next32(), 16);
        return true;
    case EKind::Float:
        if (field.encoding == 2) {
            sink.WriteBits(rng.Below(FloatRangeSteps(field) + 1), FloatRangeBits(field));
        } else {
            WriteNiceFloat(sink, rng);
        }
        return true;
    case EKind::Vec2:
        WriteNiceFloats(sink, rng, 2);
        return true;
    case EKind::Vec3:
        if (field.encoding == 4) {
            // The three widths total 59 bits, one random value per component.
            sink.WriteBits(rng.Below(1u << 21), 21);
            sink.WriteBits(rng.Below(1u << 17), 17);
            sink.WriteBits(rng.Below(1u << 21), 21);
        } else if (field.encoding == 8) {
            // Three non-zero 21-bit components and a zero top bit, as two 32-bit halves.
            uint64_t packed = 0;
            for (int i = 0; i < 3; ++i) {
                // Each component is drawn from 1 to 2^21 - 1 and placed 21 bits apart, so bits 0
                // to 62 are filled and bit 63 stays zero. The low half is written first.
                packed |= static_cast<uint64_t>(1 + rng.Below((1u << 21) - 1)) << (21 * i);
            }
            sink.WriteBits(static_cast<uint32_t>(packed), 32);
            sink.WriteBits(static_cast<uint32_t>(packed >> 32), 32);
        } else {
            WriteNiceFloats(sink, rng, 3);
        }
        return true;
    case EKind::Vec4:
        WriteNiceFloats(sink, rng, 4);
        return true;
    case EKind::Quat:
        if (field.encoding == 7) {
            for (int i = 0; i < 4; ++i) {
                sink.WriteBits(rng.Below(512), 9);
            }
        } else {
            WriteNiceFloats(sink, rng, 4);
        }
        return true;
    case EKind::Box:
        WriteNiceFloats(sink, rng, 6);
        return true;
    case EKind::Hash:
        sink.WriteBits(rng.Next32(), 32);
        return true;
    case EKind::String: {
        static const char kWords[] = "props/barrel_01 levels/town/sector_4 fx_sparks_large ui_hint_reload";
        // The length is 0 to 23. The start is drawn below the text length minus that length, so
        // start + length never passes the end of kWords.
        const uint32_t length = rng.Below(24);
        const uint32_t start = rng.Below(sizeof kWords - 1 - length);
        // The length always goes out as a full 32-bit word, and the characters follow only when
        // the length is not zero.
        sink.WriteBits(length, 32);
        if (length != 0) {
            sink.WriteString(kWords + start, length);
        }
        return true;
    }
    case EKind::Flags:
        sink.WriteBits(rng.Next32(), builtin->flagBits);
        return true;
    case EKind::Handle:
        // The three single bits and two 32-bit words are always written in this order; only the
        // two words are random.
        sink.WriteBits(1, 1);
        sink.WriteBits(1, 1);
        sink.WriteBits(rng.Next32(), 32);
        sink.WriteBits(1, 1);
        sink.WriteBits(rng.Next32(), 32);
        return true;
    }
    return false;
}
