// The direct text path: the object's text is scanned once, field by field in the order of
// its type's plan, and each value is written as the built-in type would write the value
// the parser reads from it. The plain form it takes is the form gentext prints: fields in
// their type's order, each once, values quoted without escapes, numbers without a plus
// sign, spaces or leading zeros, floats within float range, integers within their type,
// known flag names, no inline objects, ASCII only. Whatever else it meets makes it give
// the object back, including every case where the parser would warn, clamp, round, wrap
// or fail.
#include "text/direct_parser.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "base/decimal.h"
#include "format/bit_stream.h"
#include "format/escape.h"
#include "format/type_hashes.h"
#include "format/value_node.h"
#include "names/name_hash.h"
#include "types/flag_type.h"
#include "types/value_change.h"

namespace {

enum class EDirectKind : uint8_t {
    kBool,
    kByte,
    kShort,
    kInt,
    kFloats,
    kHash,
    kPointer,
    kString,
    kFlags,
    kComposite,
};

// Digits that always fit: the lexer refuses integer parts and fractions beyond 64 bits
// and exponents beyond 32, and these limits stay well inside.
constexpr uint32_t kMaxNumberDigits = 19;
constexpr uint32_t kMaxExponentDigits = 9;
// A float component whose digits, leading zeros aside, make a number below this (six
// significant digits or fewer) reads back as written.
constexpr uint64_t kAlwaysKeptBelow = 1000000;

// A count written as a varuint must stay below 2^31.
constexpr uint64_t kMaxElementCount = 0x7FFFFFFF;

// What a byte can be to the scan, one bit per class, looked up in one table.
enum ECharClass : uint8_t {
    kBlankClass = 1,      // space, tab, carriage return
    kLineFeedClass = 2,   // '\n'
    kDigitClass = 4,      // '0' to '9'
    kNameStartClass = 8,  // a letter or '_'
    kNameClass = 16,      // what continues an identifier: those, digits and '@'
};

struct CCharClasses {
    uint8_t of[256] = {};

    constexpr CCharClasses()
    {
        of[static_cast<uint8_t>(' ')] = kBlankClass;
        of[static_cast<uint8_t>('\t')] = kBlankClass;
        of[static_cast<uint8_t>('\r')] = kBlankClass;
        of[static_cast<uint8_t>('\n')] = kLineFeedClass;
        for (int c = '0'; c <= '9'; ++c) {
            of[c] = kDigitClass | kNameClass;
        }
        for (int c = 'A'; c <= 'Z'; ++c) {
            of[c] = kNameStartClass | kNameClass;
            of[c + 32] = kNameStartClass | kNameClass;
        }
        of[static_cast<uint8_t>('_')] = kNameStartClass | kNameClass;
        of[static_cast<uint8_t>('@')] = kNameClass;
    }
};

constexpr CCharClasses kCharClasses;

bool IsClass(char c, uint8_t classes)
{
    return (kCharClasses.of[static_cast<uint8_t>(c)] & classes) != 0;
}

bool IsDigit(char c)
{
    return IsClass(c, kDigitClass);
}

bool StartsIdentifier(char c)
{
    return IsClass(c, kNameStartClass);
}

bool ContinuesIdentifier(char c)
{
    return IsClass(c, kNameClass);
}

// Bytes a quoted value or comment may hold here: printable ASCII.
bool IsPlainByte(char c)
{
    return c >= 0x20 && c <= 0x7E;
}

bool IsKeyword(const char* start, uint64_t length)
{
    return (length == 4 && std::memcmp(start, "true", 4) == 0) || (length == 5 && std::memcmp(start, "false", 5) == 0);
}

// The value of the eight decimal digits at p, or false when they are not all digits.
bool ReadEightDigits(const char* p, uint64_t* value)
{
    constexpr uint64_t kZeros = 0x3030303030303030u;
    uint64_t v;
    std::memcpy(&v, p, 8);
    // Each byte 0x30 to 0x39: high nibble 3, and adding 6 does not carry out of it.
    if ((v & 0xF0F0F0F0F0F0F0F0u) != kZeros || ((v + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) != kZeros) {
        return false;
    }
    // The first digit is the lowest byte: pairs, then fours, then all eight.
    v -= kZeros;
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFu;
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFu;
    v = (v * 10000 + (v >> 32)) & 0xFFFFFFFFu;
    *value = v;
    return true;
}

// An unsigned decimal of 1 to maxDigits digits, without leading zeros, filling [p, end).
bool ReadPlainUnsigned(const char* p, const char* end, uint32_t maxDigits, uint64_t* value)
{
    uint64_t length = static_cast<uint64_t>(end - p);
    if (length == 0 || length > maxDigits || (p[0] == '0' && length > 1)) {
        return false;
    }
    uint64_t v = 0;
    if (length >= 8) {
        if (!ReadEightDigits(p, &v)) {
            return false;
        }
        p += 8;
    }
    for (; p != end; ++p) {
        if (!IsDigit(*p)) {
            return false;
        }
        v = v * 10 + static_cast<uint64_t>(*p - '0');
    }
    *value = v;
    return true;
}

// A signed decimal filling [p, end) within low..high; "-0" is not plain.
bool ReadPlainSigned(const char* p, const char* end, int64_t low, int64_t high, int64_t* value)
{
    bool negative = p != end && *p == '-';
    uint64_t magnitude = 0;
    if (!ReadPlainUnsigned(p + (negative ? 1 : 0), end, 10, &magnitude) || (negative && magnitude == 0)) {
        return false;
    }
    int64_t v = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    if (v < low || v > high) {
        return false;
    }
    *value = v;
    return true;
}

// A run of 1 to maxDigits digits from p; the end of the run, or null.
const char* SkipDigits(const char* p, uint32_t maxDigits)
{
    const char* start = p;
    while (IsDigit(*p)) {
        ++p;
    }
    uint64_t count = static_cast<uint64_t>(p - start);
    return count == 0 || count > maxDigits ? nullptr : p;
}

// One float component from p, ending at a comma or at end: the number the lexer reads
// from it, narrowed as the parser narrows it, when that is a finite normal float or
// zero. The end of the number, or null.
const char* ReadPlainFloat(const char* p, const char* end, uint32_t* bits)
{
    const char* start = p;
    const bool negative = *p == '-';
    if (negative) {
        ++p;
    }
    // All digits as one integer while it fits (at most 19 digits in all), and how many
    // of them follow the point.
    uint64_t digits = 0;
    const char* run = p;
    while (IsDigit(*p)) {
        digits = digits * 10 + static_cast<uint64_t>(*p - '0');
        ++p;
    }
    uint64_t integerLength = static_cast<uint64_t>(p - run);
    if (integerLength == 0 || integerLength > kMaxNumberDigits) {
        return nullptr;
    }
    uint64_t fractionLength = 0;
    if (*p == '.') {
        run = ++p;
        while (IsDigit(*p)) {
            if (integerLength + static_cast<uint64_t>(p - run) < kMaxNumberDigits) {
                digits = digits * 10 + static_cast<uint64_t>(*p - '0');
            }
            ++p;
        }
        fractionLength = static_cast<uint64_t>(p - run);
        if (fractionLength == 0 || fractionLength > kMaxNumberDigits) {
            return nullptr;
        }
    }
    bool exponent = false;
    int64_t exponentValue = 0;
    if (*p == 'e' || *p == 'E') {
        exponent = true;
        ++p;
        const bool negativeExponent = *p == '-';
        if (*p == '-' || *p == '+') {
            ++p;
        }
        const char* exponentDigits = p;
        p = SkipDigits(p, kMaxExponentDigits);
        if (p == nullptr) {
            return nullptr;
        }
        for (const char* d = exponentDigits; d != p; ++d) {
            exponentValue = exponentValue * 10 + (*d - '0');
        }
        if (negativeExponent) {
            exponentValue = -exponentValue;
        }
    }
    if (p == nullptr || p > end || (p != end && *p != ',')) {
        return nullptr;
    }
    // Few digits: one exact division. Otherwise the text itself, which the lexer's
    // conversion of the same number rounds alike.
    double value = 0.0;
    if (!exponent && integerLength + fractionLength <= kMaxNumberDigits &&
        ExactQuotientToDouble(digits, fractionLength, &value)) {
        if (negative) {
            value = -value;
        }
    } else if (!DecimalTextToDouble(start, static_cast<uint64_t>(p - start), &value)) {
        return nullptr;
    }
    float narrowed = DoubleToFloat(value);
    if (!std::isfinite(narrowed) || (narrowed == 0.0f && value != 0.0) ||
        (narrowed != 0.0f && std::fabs(narrowed) < std::numeric_limits<float>::min())) {
        return nullptr;
    }
    // The float must say what the text wrote, as the parser judges it (half a unit in
    // the last written digit, with the float's own step); otherwise the parser warns.
    // Six significant digits or fewer always do (all gentext prints but its lossless
    // form): half a unit in the last of them is more than 5 * 10^-7 of the number, while
    // the float lies within half a step of it, at most 2^-24 (6 * 10^-8) of it, and the
    // double it came through much closer.
    if (integerLength + fractionLength <= kMaxNumberDigits && digits < kAlwaysKeptBelow) {
        std::memcpy(bits, &narrowed, sizeof(float));
        return p;
    }
    CWrittenNumber written{};
    written.negative = negative;
    written.isFloat = true;
    written.value = value;
    written.place = exponentValue - static_cast<int64_t>(fractionLength);
    if (!FloatKept(written, narrowed, 0.0)) {
        return nullptr;
    }
    std::memcpy(bits, &narrowed, sizeof(float));
    return p;
}

// A hash or object ID as the hash types read it: a plain number below 2^32, or an
// identifier (its name hash), filling [p, end).
bool ReadPlainHash(const char* p, const char* end, uint32_t* hash)
{
    if (p != end && StartsIdentifier(*p)) {
        for (const char* q = p + 1; q != end; ++q) {
            if (!ContinuesIdentifier(*q)) {
                return false;
            }
        }
        uint64_t length = static_cast<uint64_t>(end - p);
        if (IsKeyword(p, length)) {
            return false;
        }
        *hash = NameHash(p, length);
        return true;
    }
    uint64_t value = 0;
    if (!ReadPlainUnsigned(p, end, 10, &value) || value > UINT32_MAX) {
        return false;
    }
    *hash = static_cast<uint32_t>(value);
    return true;
}

// Which of the eight bytes at p end a plain run of quoted text (a byte below 0x20 or
// above 0x7E, the closing character or a backslash), as the top bit of each. A borrow or
// carry can only mark a byte above one that truly matches: the mask is zero exactly when
// no byte matches, and its lowest mark is the first byte that does.
uint64_t QuotedStops(const char* p, char closing)
{
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHighs = 0x8080808080808080u;
    uint64_t v;
    std::memcpy(&v, p, 8);
    uint64_t quote = v ^ (kOnes * static_cast<uint8_t>(closing));
    uint64_t backslash = v ^ (kOnes * static_cast<uint8_t>('\\'));
    uint64_t control = (v - kOnes * 0x20) & ~v;
    uint64_t isQuote = (quote - kOnes) & ~quote;
    uint64_t isBackslash = (backslash - kOnes) & ~backslash;
    uint64_t isHigh = (v + kOnes) | v;
    return (control | isQuote | isBackslash | isHigh) & kHighs;
}

// The quoted content [p, end) with its simple escapes resolved, into text.
void ResolveSimpleEscapes(const char* p, const char* end, CStringBufferA& text)
{
    text.Clear(false);
    while (p != end) {
        const char* run = p;
        while (p != end && *p != '\\') {
            ++p;
        }
        text.Append(run, static_cast<uint64_t>(p - run));
        if (p != end) {
            text.AppendChar(static_cast<char>(SimpleEscape(p[1])));
            p += 2;
        }
    }
}

}  // namespace

struct CDirectFieldPlan {
    const CFieldDesc* field = nullptr;
    // Where "name =", as gentext writes it after the field's line feed and indentation,
    // stands in the plan's named text, and its length.
    uint64_t namedAt = 0;
    uint64_t namedLength = 0;
    EDirectKind kind = EDirectKind::kBool;
    // Float components, or a flag type's mask width.
    uint32_t width = 0;
    const CFlagNameIndex* flagNames = nullptr;
};

struct CDirectTypePlan {
    const CCompositeType* type = nullptr;
    // False when some field is beyond the direct path: every object of the type then
    // goes to the parser.
    bool usable = true;
    TArray<CDirectFieldPlan> fields;
    // Each field's "name =", one after another.
    CStringBufferA named;
};

namespace {

// The encodings under which the direct path writes a primitive as its type does.
enum class EEncodings : uint8_t {
    kAny,           // the type ignores the encoding
    kRaw,           // raw only: the other encodings quantise
    kRawOrVarUInt,  // raw, or a varuint of a value that is not negative
};

struct CPrimitivePlan {
    uint32_t typeHash;
    EDirectKind kind;
    uint32_t width;  // float components
    EEncodings encodings;
};

constexpr CPrimitivePlan kPrimitivePlans[] = {
    {kHashCBool, EDirectKind::kBool, 0, EEncodings::kAny},
    {kHashCByte, EDirectKind::kByte, 0, EEncodings::kRawOrVarUInt},
    {kHashCShort, EDirectKind::kShort, 0, EEncodings::kRawOrVarUInt},
    {kHashCInt, EDirectKind::kInt, 0, EEncodings::kRawOrVarUInt},
    {kHashCFloat, EDirectKind::kFloats, 1, EEncodings::kRaw},
    {kHashCAngle, EDirectKind::kFloats, 1, EEncodings::kRaw},
    {kHashCVector2, EDirectKind::kFloats, 2, EEncodings::kAny},
    {kHashCVector3, EDirectKind::kFloats, 3, EEncodings::kRaw},
    {kHashCVector4, EDirectKind::kFloats, 4, EEncodings::kAny},
    {kHashCColor, EDirectKind::kFloats, 4, EEncodings::kAny},
    {kHashCQuat, EDirectKind::kFloats, 4, EEncodings::kRaw},
    {kHashCAxisAlignedBoundingBox, EDirectKind::kFloats, 6, EEncodings::kAny},
    {kHashCHash, EDirectKind::kHash, 0, EEncodings::kAny},
    {kHashCStringHash, EDirectKind::kHash, 0, EEncodings::kAny},
    {kHashCTextID, EDirectKind::kHash, 0, EEncodings::kAny},
    {kHashCStringHashRef, EDirectKind::kHash, 0, EEncodings::kAny},
    {kHashCPointer, EDirectKind::kPointer, 0, EEncodings::kAny},
    {kHashCString, EDirectKind::kString, 0, EEncodings::kAny},
};

// How the direct path reads and writes a value of the field's type (a primitive of the
// table, a flag type or a composite), or false when it does not.
bool PlanField(const CFieldDesc& field, const CBuiltinTypeMap& builtinTypeMap, const CTypeDatabase& typeDatabase,
               CDirectFieldPlan& plan)
{
    plan.field = &field;
    const CFieldType type = FindFieldType(builtinTypeMap, typeDatabase, field.typeHash);
    const CBuiltinType* builtin = type.builtin;
    if (builtin == nullptr) {
        plan.kind = EDirectKind::kComposite;
        return type.composite != nullptr;
    }
    for (const CPrimitivePlan& primitive : kPrimitivePlans) {
        if (primitive.typeHash == field.typeHash) {
            plan.kind = primitive.kind;
            plan.width = primitive.width;
            switch (primitive.encodings) {
            case EEncodings::kAny:
                return true;
            case EEncodings::kRaw:
                return field.encoding == kEncodingRaw;
            case EEncodings::kRawOrVarUInt:
                return field.encoding == kEncodingRaw || field.encoding == kEncodingVarUInt;
            }
            return false;
        }
    }
    plan.kind = EDirectKind::kFlags;
    plan.flagNames = builtin->FlagNames(&plan.width);
    return plan.flagNames != nullptr;
}

// Writes the value of a built-in field from the content of its quoted text, [p, end).
bool WriteBuiltinValue(const CDirectFieldPlan& plan, const char* p, const char* end, CBitWriter& writer)
{
    const CFieldDesc& field = *plan.field;
    switch (plan.kind) {
    case EDirectKind::kString: {
        uint64_t length = static_cast<uint64_t>(end - p);
        writer.WriteBits(static_cast<uint32_t>(length), 32);
        if (length != 0) {
            writer.WriteString(p, length);
        }
        return true;
    }
    case EDirectKind::kBool: {
        uint64_t length = static_cast<uint64_t>(end - p);
        if (!IsKeyword(p, length)) {
            return false;
        }
        writer.WriteBits(length == 4 ? 1u : 0u, 1);
        return true;
    }
    case EDirectKind::kByte:
    case EDirectKind::kShort:
    case EDirectKind::kInt: {
        const uint32_t bits = plan.kind == EDirectKind::kByte ? 8 : (plan.kind == EDirectKind::kShort ? 16 : 32);
        int64_t low = 0;
        int64_t high = (int64_t{1} << bits) - 1;
        if (plan.kind == EDirectKind::kInt || !field.isUnsigned) {
            low = -(int64_t{1} << (bits - 1));
            high = (int64_t{1} << (bits - 1)) - 1;
        }
        int64_t value = 0;
        if (!ReadPlainSigned(p, end, low, high, &value)) {
            return false;
        }
        if (field.encoding == kEncodingVarUInt) {
            // Negative values take the width of their sign extension, which a varuint
            // cannot give: the parser's path decides about them.
            if (value < 0) {
                return false;
            }
            writer.WriteVarUInt(static_cast<uint32_t>(value));
            return true;
        }
        writer.WriteBits(static_cast<uint32_t>(static_cast<uint64_t>(value)), bits);
        return true;
    }
    case EDirectKind::kFloats:
        for (uint32_t i = 0; i < plan.width; ++i) {
            if (i != 0) {
                if (p == end || *p != ',') {
                    return false;
                }
                ++p;
            }
            uint32_t bits = 0;
            p = ReadPlainFloat(p, end, &bits);
            if (p == nullptr) {
                return false;
            }
            writer.WriteBits(bits, 32);
        }
        return p == end;
    case EDirectKind::kHash: {
        uint32_t hash = 0;
        if (!ReadPlainHash(p, end, &hash)) {
            return false;
        }
        writer.WriteBits(hash, 32);
        return true;
    }
    case EDirectKind::kPointer: {
        uint32_t id = 0;
        if (p == end || *p != '@' || !ReadPlainHash(p + 1, end, &id)) {
            return false;
        }
        writer.WriteBits(id, 32);
        return true;
    }
    case EDirectKind::kFlags: {
        uint32_t mask = 0;
        while (p != end) {
            const char* word = p;
            if (!StartsIdentifier(*p)) {
                return false;
            }
            while (p != end && ContinuesIdentifier(*p)) {
                ++p;
            }
            uint64_t length = static_cast<uint64_t>(p - word);
            uint32_t bits = 0;
            if (IsKeyword(word, length) || !plan.flagNames->Find(word, length, &bits)) {
                return false;
            }
            mask |= bits;
            if (p != end) {
                // A comma, and another name after it.
                if (*p != ',' || p + 1 == end) {
                    return false;
                }
                ++p;
            }
        }
        if (plan.width < 32 && (mask >> plan.width) != 0) {
            return false;
        }
        writer.WriteBits(mask, plan.width);
        return true;
    }
    case EDirectKind::kComposite:
        return false;
    }
    return false;
}

}  // namespace

// The read position, the end of the text and the line feeds passed.
struct CDirectObjectParser::CScan {
    const char* p;
    const char* textEnd;
    uint64_t lines;

    // Blanks, line feeds and comments of printable ASCII; false at anything the lexer
    // would stop or fail at inside them.
    bool SkipBlanks()
    {
        for (;;) {
            char c = *p;
            const uint8_t classes = kCharClasses.of[static_cast<uint8_t>(c)];
            if ((classes & (kBlankClass | kLineFeedClass)) != 0) {
                lines += (classes & kLineFeedClass) != 0 ? 1 : 0;
                ++p;
            } else if (c == '/' && p[1] == '/') {
                p += 2;
                while (*p != '\n') {
                    if (!IsPlainByte(*p) && *p != '\t' && *p != '\r') {
                        return false;
                    }
                    ++p;
                }
            } else if (c == '/' && p[1] == '*') {
                p += 2;
                while (!(p[0] == '*' && p[1] == '/')) {
                    if (*p == '\n') {
                        ++lines;
                    } else if (!IsPlainByte(*p) && *p != '\t' && *p != '\r') {
                        return false;
                    }
                    ++p;
                }
                p += 2;
            } else {
                return true;
            }
        }
    }

    // Blanks, then the character c.
    bool Expect(char c)
    {
        if (!SkipBlanks() || *p != c) {
            return false;
        }
        ++p;
        return true;
    }

    // Blanks, then an identifier other than a keyword: its span.
    bool Identifier(const char** start, uint64_t* length)
    {
        if (!SkipBlanks() || !StartsIdentifier(*p)) {
            return false;
        }
        *start = p;
        do {
            ++p;
        } while (ContinuesIdentifier(*p));
        *length = static_cast<uint64_t>(p - *start);
        return !IsKeyword(*start, *length);
    }

    // The line break (CR LF, as gentext writes it, or LF), depth tabs and "name =" that
    // stand before a field in gentext's layout, taken at once; false, with nothing
    // taken, for a text laid out otherwise.
    bool FieldLine(uint32_t depth, const char* named, uint64_t length)
    {
        const char* q = p + (*p == '\r' ? 1 : 0);
        if (*q != '\n' || static_cast<uint64_t>(textEnd - q) <= depth + length) {
            return false;
        }
        for (uint32_t i = 1; i <= depth; ++i) {
            if (q[i] != '\t') {
                return false;
            }
        }
        if (std::memcmp(q + 1 + depth, named, length) != 0) {
            return false;
        }
        p = q + 1 + depth + length;
        ++lines;
        return true;
    }

    // Blanks, then exactly this identifier (a plain name), not the start of a longer one.
    bool Name(const CStringBufferA& name)
    {
        if (!SkipBlanks()) {
            return false;
        }
        const char* expected = name.Data();
        uint64_t length = name.Length();
        // Byte by byte: the text's terminator differs from every byte of a name.
        for (uint64_t i = 0; i < length; ++i) {
            if (p[i] != expected[i]) {
                return false;
            }
        }
        if (ContinuesIdentifier(p[length])) {
            return false;
        }
        p += length;
        return true;
    }

    // Blanks, then text quoted by the closing character: its content as written, and
    // whether it holds escapes (only the simple ones of SimpleEscape).
    bool Quoted(char closing, const char** start, const char** end, bool* escaped)
    {
        if (!Expect(closing)) {
            return false;
        }
        *start = p;
        *escaped = false;
        for (;;) {
            // Eight bytes at a time, straight to the first that needs a look; byte by
            // byte in the text's last seven.
            if (textEnd - p >= 8) {
                const uint64_t stops = QuotedStops(p, closing);
                if (stops == 0) {
                    p += 8;
                    continue;
                }
                p += std::countr_zero(stops) / 8;
            }
            if (*p == closing) {
                break;
            }
            if (*p == '\\') {
                if (SimpleEscape(p[1]) < 0) {
                    return false;
                }
                *escaped = true;
                p += 2;
                continue;
            }
            if (!IsPlainByte(*p)) {
                return false;
            }
            ++p;
        }
        *end = p;
        ++p;
        return true;
    }
};

CDirectObjectParser::CDirectObjectParser(const CTypeDatabase& typeDatabase, const CBuiltinTypeMap& builtinTypeMap)
    : typeDatabase_(typeDatabase), builtinTypeMap_(builtinTypeMap)
{
}

CDirectObjectParser::~CDirectObjectParser()
{
    for (auto& entry : plans_) {
        delete entry.value;
    }
}

const CDirectTypePlan* CDirectObjectParser::PlanFor(uint32_t typeHash)
{
    if (CDirectTypePlan* const* found = plans_.Find(typeHash)) {
        return *found;
    }
    const CCompositeType* type = typeDatabase_.Find(typeHash);
    if (type == nullptr) {
        return nullptr;
    }
    CDirectTypePlan* plan = new (std::nothrow) CDirectTypePlan;
    if (plan == nullptr) {
        return nullptr;
    }
    plan->type = type;
    // A name that another type also carries is warned of by the parser.
    plan->usable = !type->nameShared;
    for (const CFieldDesc& field : type->fields) {
        CDirectFieldPlan* fieldPlan = plan->fields.Append();
        // The parser finds a field by the hash of the name it reads: a name that does not
        // read back as itself, whose hash is not the field's, or that finds an earlier
        // field, is not plain.
        if (fieldPlan == nullptr || !IsPlainIdentifier(field.name.Data(), field.name.Length()) ||
            NameHash(field.name.Data(), field.name.Length()) != field.nameHash ||
            type->FindField(field.nameHash) != &field ||
            !PlanField(field, builtinTypeMap_, typeDatabase_, *fieldPlan)) {
            plan->usable = false;
            break;
        }
        fieldPlan->namedAt = plan->named.Length();
        plan->named.Append(field.name.Data(), field.name.Length());
        fieldPlan->namedLength = plan->named.Append(" =", 2) - fieldPlan->namedAt;
    }
    if (plan->named.Failed()) {
        plan->usable = false;
    }
    CDirectTypePlan** slot = plans_.FindOrInsert(typeHash);
    if (slot == nullptr) {
        delete plan;
        return nullptr;
    }
    *slot = plan;
    return plan;
}

CByteBuffer* CDirectObjectParser::ElementBuffer(uint32_t level)
{
    while (elementBuffers_.Count() <= level) {
        std::unique_ptr<CByteBuffer> buffer(new (std::nothrow) CByteBuffer(4096));
        if (buffer == nullptr || !elementBuffers_.Append(std::move(buffer))) {
            return nullptr;
        }
    }
    return elementBuffers_[level].get();
}

bool CDirectObjectParser::ReadArray(CScan& scan, const CDirectFieldPlan& field, CBitWriter& writer, uint32_t depth)
{
    if (!scan.Expect('[')) {
        return false;
    }
    // The elements go to a buffer of this level until their count, which comes first,
    // is known. Levels count the arrays open, which never exceed the composite levels.
    CByteBuffer* elements = ElementBuffer(depth);
    if (elements == nullptr) {
        return false;
    }
    CBitWriter elementWriter(*elements);
    elementWriter.Truncate(0);
    const CDirectTypePlan* composite = nullptr;
    if (field.kind == EDirectKind::kComposite) {
        composite = PlanFor(field.field->typeHash);
        if (composite == nullptr || !composite->usable) {
            return false;
        }
    }
    // A maximum count read as signed: -1 (any length) has no limit, and neither has a
    // negative one.
    const int64_t limit = static_cast<int32_t>(field.field->maxCount);
    int64_t count = 0;
    for (;;) {
        if (!scan.SkipBlanks()) {
            return false;
        }
        if (*scan.p == ']') {
            ++scan.p;
            break;
        }
        if (limit >= 0 && count == limit) {
            return false;
        }
        if (composite != nullptr) {
            if (!scan.Expect('{') || !ReadFields(scan, *composite, elementWriter, depth + 1)) {
                return false;
            }
        } else {
            if (!ReadBuiltinValue(scan, field, elementWriter)) {
                return false;
            }
        }
        ++count;
    }
    if (static_cast<uint64_t>(count) > kMaxElementCount || elementWriter.Failed()) {
        return false;
    }
    writer.WriteVarUInt(static_cast<uint32_t>(count));
    writer.WriteBitsFrom(elements->Data(), elementWriter.Position());
    return true;
}

bool CDirectObjectParser::ReadBuiltinValue(CScan& scan, const CDirectFieldPlan& field, CBitWriter& writer)
{
    const char* start = nullptr;
    const char* end = nullptr;
    bool escaped = false;
    if (!scan.Quoted('"', &start, &end, &escaped)) {
        return false;
    }
    if (escaped) {
        // Escapes only in texts, which take the content as it reads.
        if (field.kind != EDirectKind::kString) {
            return false;
        }
        ResolveSimpleEscapes(start, end, resolved_);
        start = resolved_.Data();
        end = start + resolved_.Length();
    }
    return WriteBuiltinValue(field, start, end, writer);
}

bool CDirectObjectParser::ReadFields(CScan& scan, const CDirectTypePlan& plan, CBitWriter& writer, uint32_t depth)
{
    if (depth > kMaxNesting || !plan.usable) {
        return false;
    }
    for (const CDirectFieldPlan& field : plan.fields) {
        if (!scan.FieldLine(depth, plan.named.Data() + field.namedAt, field.namedLength) &&
            (!scan.Name(field.field->name) || !scan.Expect('='))) {
            return false;
        }
        if (field.field->maxCount != 0) {
            if (!ReadArray(scan, field, writer, depth)) {
                return false;
            }
        } else if (field.kind == EDirectKind::kComposite) {
            const CDirectTypePlan* composite = PlanFor(field.field->typeHash);
            if (composite == nullptr || !scan.Expect('{') || !ReadFields(scan, *composite, writer, depth + 1)) {
                return false;
            }
        } else {
            if (!ReadBuiltinValue(scan, field, writer)) {
                return false;
            }
        }
    }
    return scan.Expect('}');
}

bool CDirectObjectParser::Next(const char** position, const char* textEnd, uint64_t* lines, CObjectFileWriter& image,
                               uint32_t* id, uint32_t* typeHash)
{
    CScan scan{*position, textEnd, 0};
    const char* name = nullptr;
    uint64_t length = 0;
    if (!scan.Identifier(&name, &length)) {
        return false;
    }
    uint32_t hash = NameHash(name, length);
    const CDirectTypePlan* plan = PlanFor(hash);
    if (plan == nullptr || !plan->usable || !scan.SkipBlanks()) {
        return false;
    }
    // The ID: a plain number (its low 32 bits), an identifier or a quoted extended
    // identifier without escapes (their name hashes).
    uint32_t objectId = 0;
    if (IsDigit(*scan.p)) {
        const char* digits = scan.p;
        const char* end = SkipDigits(digits, kMaxNumberDigits);
        if (end == nullptr || *end == '.' || *end == 'e' || *end == 'E') {
            return false;
        }
        uint64_t value = 0;
        for (const char* d = digits; d != end; ++d) {
            value = value * 10 + static_cast<uint64_t>(*d - '0');
        }
        objectId = static_cast<uint32_t>(value);
        scan.p = end;
    } else if (*scan.p == '\'') {
        const char* start = nullptr;
        const char* end = nullptr;
        bool escaped = false;
        if (!scan.Quoted('\'', &start, &end, &escaped) || escaped) {
            return false;
        }
        objectId = NameHash(start, static_cast<uint64_t>(end - start));
    } else {
        const char* start = nullptr;
        uint64_t idLength = 0;
        if (!scan.Identifier(&start, &idLength)) {
            return false;
        }
        objectId = NameHash(start, idLength);
    }
    if (!scan.Expect('{')) {
        return false;
    }

    CBitWriter& writer = image.DirectWriter();
    const uint64_t start = writer.Position();
    writer.WriteBits(plan->type->nameHash, 32);
    writer.WriteBits(objectId, 32);
    if (!ReadFields(scan, *plan, writer, 1) || writer.Failed() || !image.EnterTypes(hash)) {
        image.Rewind(start);
        return false;
    }
    *position = scan.p;
    *lines = scan.lines;
    *id = objectId;
    *typeHash = hash;
    return true;
}

bool CDirectObjectParser::Next(CObjectParser& parser, CObjectFileWriter& image, uint32_t* id, uint32_t* typeHash)
{
    if (!parser.Reading()) {
        return false;
    }
    const char* position = parser.Position();
    uint64_t lines = 0;
    if (!Next(&position, parser.End(), &lines, image, id, typeHash)) {
        return false;
    }
    parser.SkipRead(position, lines);
    return true;
}
