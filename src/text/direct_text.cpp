// The direct text path: object loading's walk over the bits (the same reads, checks and
// node budget, one level of recursion per nesting) fused with the text writer's walk over
// the values (the same lines), through a plan per composite type. The fixed-width kinds
// print from the bits with writers of their own; every other built-in value is read into
// one scratch node and printed by its own type, as the reference path does.
#include "text/direct_text.h"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "base/little_endian.h"
#include "base/text_format.h"
#include "data/object_loader.h"
#include "format/escape.h"
#include "format/type_hashes.h"
#include "format/value_node.h"
#include "names/name_hash.h"
#include "text/text_writer.h"
#include "types/flag_names.h"
#include "types/flag_type.h"
#include "types/float_text.h"

namespace {

// How a value is read and printed.
enum ValueKind : uint8_t {
    kValueUnresolved,  // no built-in or composite type of that hash: fails when read
    kValueComposite,
    kValueGeneric,  // the built-in type's own read and text
    kValueBool,
    kValueUnsigned8,
    kValueSigned8,
    kValueUnsigned16,
    kValueSigned16,
    kValueSigned32,
    kValueFloats,      // raw floats, one to six
    kValueHashNumber,  // a hash as its number (no dictionary)
    kValueReference,   // an object reference as "@" and its number (no dictionary)
    kValueString,
    kValueFlags,  // a flag type's mask, printed as its names
    kValueArray,  // (a field's only: an array of its values)
};

// The most text one fixed-width value takes: six floats of at most 40 bytes, commas.
constexpr uint64_t kFixedValueRoom = 6 * kFloatTextSize + 8;

// Short pieces are copied 32 bytes at a time whatever their length (one or two vector
// moves instead of a call): every piece's source has that many readable bytes after it,
// and the text keeps that many bytes of room past what it asks for.
constexpr uint64_t kShortCopy = 32;
constexpr uint64_t kSlack = 2 * kShortCopy;

constexpr char kTabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
static_assert(sizeof(kTabs) > kShortCopy);

char* PutIndent(char* p, uint32_t depth)
{
    if (depth <= kShortCopy) {
        std::memcpy(p, kTabs, kShortCopy);
    } else {
        std::memset(p, '\t', depth);
    }
    return p + depth;
}

// length bytes of source, which has kShortCopy readable bytes from its start.
char* PutShort(char* p, const char* source, uint64_t length)
{
    if (length <= kShortCopy) {
        std::memcpy(p, source, kShortCopy);
    } else {
        std::memcpy(p, source, length);
    }
    return p + length;
}

char* PutSigned(char* p, int32_t value)
{
    *p = '-';
    uint32_t magnitude = static_cast<uint32_t>(value);
    if (value < 0) {
        ++p;
        magnitude = 0u - magnitude;
    }
    return PutDecimal(p, magnitude);
}

// The floats as FormatFloats prints them: the float text of each in the mode given,
// separated by commas.
template <size_t (*kFormat)(char*, float)>
[[gnu::always_inline]] inline char* PutFloatsAs(char* p, CBitReader& reader, uint32_t count)
{
    p += kFormat(p, std::bit_cast<float>(reader.ReadBits(32)));
    for (uint32_t i = 1; i < count; ++i) {
        *p++ = ',';
        p += kFormat(p, std::bit_cast<float>(reader.ReadBits(32)));
    }
    return p;
}
[[gnu::always_inline]] inline char* PutFloats(char* p, CBitReader& reader, uint32_t count, bool lossless)
{
    // (FormatFloatText's two modes, chosen once for the run.)
    return lossless ? PutFloatsAs<FormatExactFloatText>(p, reader, count) : PutFloatsAs<FormatFloatG6>(p, reader, count);
}

// The bytes from text that print as they are, up to the first that takes an escape or
// needs a closer look (a byte below 0x20, from 0x7F, '"' or '\\'), eight at a time: such
// a byte sets its top bit in the tests below, and a byte that does not is never flagged
// before the first that does (carries and borrows only run upwards from a flagged byte).
// Reads whole words: text has 8 readable bytes past length.
uint64_t PlainLength(const char* text, uint64_t length)
{
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kTops = 0x8080808080808080u;
    for (uint64_t i = 0; i < length; i += 8) {
        uint64_t x = LoadLittleEndian64(reinterpret_cast<const uint8_t*>(text + i));
        uint64_t below = (x - kOnes * 0x20) & ~x;
        uint64_t high = (x + kOnes * 0x01) | x;
        uint64_t quote = x ^ (kOnes * '"');
        uint64_t backslash = x ^ (kOnes * '\\');
        uint64_t isQuote = (quote - kOnes) & ~quote;
        uint64_t isBackslash = (backslash - kOnes) & ~backslash;
        uint64_t flagged = (below | high | isQuote | isBackslash) & kTops;
        if (length - i < 8) {
            flagged &= (uint64_t{1} << (8 * (length - i))) - 1;  // the bytes past length
        }
        if (flagged != 0) {
            return i + static_cast<uint64_t>(std::countr_zero(flagged)) / 8;
        }
    }
    return length;
}

}  // namespace

struct CDirectTextWriter::CValueStep {
    ValueKind kind = kValueUnresolved;
    uint8_t floats = 0;
    // A flag type's mask width, its names (flagCount entries from flagFirst in the
    // writer's flag texts), and the most text they print.
    uint8_t flagWidth = 0;
    uint32_t flagFirst = 0;
    uint32_t flagCount = 0;
    uint64_t flagRoom = 0;
    // Whether the names are one per bit (flagCount entries, one per bit of the mask,
    // those of flagNamedBits with names), and the bits with names.
    bool flagsByBit = false;
    uint32_t flagNamedBits = 0;
    const CBuiltinType* builtin = nullptr;
    uint32_t storage = 0;
    CPlan* plan = nullptr;
};

struct CDirectTextWriter::CFieldStep {
    const CFieldDesc* field = nullptr;
    // The value's kind, or kValueArray for an array of such values.
    ValueKind kind = kValueUnresolved;
    CValueStep value;
    // The field's line after its indentation, in the plan's prefixes: its name, " = ",
    // and what opens its value ("[" and a line break for an array, "{" and a line break
    // for a composite, the quotation mark for the others). kShortCopy tabs stand before
    // it, so that the indentation and the prefix are one copy.
    uint64_t prefixOffset = 0;
    uint32_t prefixLength = 0;
};

struct CDirectTextWriter::CPlan {
    const CCompositeType* type = nullptr;
    bool built = false;
    bool usable = false;
    TArray<CFieldStep> steps;
    // The type's name as an object's line starts with it, then each field's prefix, then
    // kShortCopy zero bytes.
    CStringBufferA prefixes;
    uint64_t typeNameLength = 0;
    // The nodes of the values that are neither arrays nor composites, one each.
    uint64_t valueNodes = 0;
};

CDirectTextWriter::CDirectTextWriter(const CTypeDatabase& database, const CBuiltinTypeMap& builtinTypes)
    : database_(database), builtinTypes_(builtinTypes), namesInstalled_(CurrentNameLookup().function != nullptr)
{
    plans_.Rehash(database.Count());
    for (uint64_t i = 0; i < database.Count(); ++i) {
        const CCompositeType* type = database.TypeAt(i);
        CPlan** plan = plans_.FindOrInsert(type->nameHash);
        if (plan != nullptr && *plan == nullptr) {
            *plan = new (std::nothrow) CPlan;
        }
        if (plan == nullptr || *plan == nullptr) {
            outOfMemory_ = true;
            return;
        }
        (*plan)->type = type;
    }
}

CDirectTextWriter::CDirectTextWriter(const CDirectTextWriter& sameTypes, bool)
    : database_(sameTypes.database_), builtinTypes_(sameTypes.builtinTypes_), namesInstalled_(sameTypes.namesInstalled_)
{
    outOfMemory_ = sameTypes.outOfMemory_;
    plans_.Rehash(sameTypes.plans_.Count());
    for (const auto& entry : sameTypes.plans_) {
        CPlan** plan = plans_.FindOrInsert(entry.key);
        if (plan != nullptr) {
            *plan = new (std::nothrow) CPlan;
        }
        if (plan == nullptr || *plan == nullptr) {
            outOfMemory_ = true;
            return;
        }
        (*plan)->type = entry.value->type;
    }
}

CDirectTextWriter::~CDirectTextWriter()
{
    for (auto& entry : plans_) {
        delete entry.value;
    }
}

bool CDirectTextWriter::Fail(Failure failure)
{
    if (failure_ == Failure::kNone) {
        failure_ = failure;
    }
    return false;
}

CDirectTextWriter::CPlan* CDirectTextWriter::PlanFor(uint32_t typeHash)
{
    CPlan* const* found = plans_.Find(typeHash);
    if (found == nullptr) {
        return nullptr;
    }
    return Built(*found);
}

CDirectTextWriter::CPlan* CDirectTextWriter::Built(CPlan* plan)
{
    // Plans are built at their first use, so a type that contains itself is no trouble.
    if (!plan->built) {
        plan->usable = BuildPlan(*plan);
        plan->built = true;
    }
    return plan;
}

bool CDirectTextWriter::ResolveValue(const CFieldDesc& field, CValueStep& value)
{
    // Built-in types first, as loading and printing resolve them.
    const CBuiltinType* builtin = FindBuiltinType(builtinTypes_, field.typeHash);
    if (builtin == nullptr) {
        CPlan* const* plan = plans_.Find(field.typeHash);
        value.kind = plan != nullptr ? kValueComposite : kValueUnresolved;
        value.plan = plan != nullptr ? *plan : nullptr;
        return true;
    }
    value.builtin = builtin;
    value.storage = builtin->GetStorageType();
    value.kind = kValueGeneric;
    // Flag types read their mask's bits whatever the encoding and print its names.
    uint32_t flagWidth = 0;
    if (builtin->FlagNames(&flagWidth) != nullptr) {
        value.kind = kValueFlags;
        value.flagWidth = static_cast<uint8_t>(flagWidth);
        value.flagFirst = static_cast<uint32_t>(flagTexts_.Count());
        const CFlagName* names = builtin->FlagNames(&flagWidth)->Names();
        // Names of one bit each, in the order of their bits, print as the mask's set bits
        // that have names, lowest first: then the texts stand one per bit (empty for a
        // bit without a name).
        uint32_t lastBit = 0;
        bool byBit = true;
        for (const CFlagName* entry = names; entry->name != nullptr && byBit; ++entry) {
            byBit = std::has_single_bit(entry->bits) && entry->bits > lastBit && entry->bits < (uint64_t{1} << flagWidth);
            lastBit = entry->bits;
            value.flagNamedBits |= entry->bits;
        }
        value.flagsByBit = byBit;
        for (uint32_t bit = 0; byBit && bit < flagWidth; ++bit) {
            CFlagText text{uint32_t{1} << bit, 0, 0};
            if (!flagTexts_.Append(text)) {
                return false;
            }
            ++value.flagCount;
        }
        for (const CFlagName* entry = names; entry->name != nullptr; ++entry) {
            CFlagText text;
            text.bits = entry->bits;
            text.length = static_cast<uint32_t>(std::strlen(entry->name));
            text.offset = flagChars_.Length();
            flagChars_.Append(entry->name, text.length);
            if (byBit) {
                flagTexts_[value.flagFirst + static_cast<uint32_t>(std::countr_zero(entry->bits))] = text;
            } else if (!flagTexts_.Append(text)) {
                return false;
            } else {
                ++value.flagCount;
            }
            value.flagRoom += text.length + 1;
        }
        // Room for copying the last name kShortCopy bytes at a time.
        uint64_t length = flagChars_.Length();
        if (flagChars_.Failed() || !flagChars_.Reserve(length + kShortCopy + 1)) {
            return false;
        }
        std::memset(flagChars_.Data() + length, 0, kShortCopy + 1);
        return true;
    }
    // The fixed-width kinds' own writers stand in for the type's read and text only
    // where they are the same: storage of the type's own, and the encodings named.
    CValueNode probe;
    SetupNode(&probe, field.typeHash, 0, false, value.storage);
    if (value.storage != 0 || probe.IsArray() || probe.IsComposite()) {
        return true;
    }
    bool raw = field.encoding == kEncodingRaw;
    switch (field.typeHash) {
    case kHashCBool:
        value.kind = kValueBool;
        break;
    case kHashCByte:
        value.kind = !raw ? kValueGeneric : (field.isUnsigned ? kValueUnsigned8 : kValueSigned8);
        break;
    case kHashCShort:
        value.kind = !raw ? kValueGeneric : (field.isUnsigned ? kValueUnsigned16 : kValueSigned16);
        break;
    case kHashCInt:
        value.kind = raw ? kValueSigned32 : kValueGeneric;
        break;
    case kHashCFloat:
    case kHashCAngle:
        value.kind = raw ? kValueFloats : kValueGeneric;
        value.floats = 1;
        break;
    case kHashCVector2:
        value.kind = kValueFloats;
        value.floats = 2;
        break;
    case kHashCVector3:
        value.kind = raw ? kValueFloats : kValueGeneric;
        value.floats = 3;
        break;
    case kHashCVector4:
    case kHashCColor:
        value.kind = kValueFloats;
        value.floats = 4;
        break;
    case kHashCQuat:
        value.kind = raw ? kValueFloats : kValueGeneric;
        value.floats = 4;
        break;
    case kHashCAxisAlignedBoundingBox:
        value.kind = kValueFloats;
        value.floats = 6;
        break;
    case kHashCHash:
    case kHashCStringHash:
    case kHashCTextID:
    case kHashCStringHashRef:
        value.kind = namesInstalled_ ? kValueGeneric : kValueHashNumber;
        break;
    case kHashCPointer:
        value.kind = namesInstalled_ ? kValueGeneric : kValueReference;
        break;
    case kHashCString:
        value.kind = kValueString;
        break;
    default:
        break;
    }
    return true;
}

bool CDirectTextWriter::BuildPlan(CPlan& plan)
{
    const CCompositeType& type = *plan.type;
    if (!plan.steps.Reserve(type.fields.Count())) {
        return false;
    }
    // The text writer finds each field's value by name hash: two fields of one hash both
    // print the first one's value, which only the reference path reproduces.
    TArray<uint32_t> hashes;
    if (!hashes.Reserve(type.fields.Count())) {
        return false;
    }
    for (const CFieldDesc& field : type.fields) {
        hashes.Append(field.nameHash);
    }
    std::sort(hashes.begin(), hashes.end());
    if (std::adjacent_find(hashes.begin(), hashes.end()) != hashes.end()) {
        return false;
    }
    WriteObjectTypeName(type, plan.prefixes);
    plan.typeNameLength = plan.prefixes.Length();
    for (const CFieldDesc& field : type.fields) {
        CFieldStep step;
        step.field = &field;
        if (!ResolveValue(field, step.value)) {
            return false;
        }
        step.kind = field.IsArray() ? kValueArray : step.value.kind;
        plan.valueNodes += step.kind != kValueArray && step.kind != kValueComposite ? 1 : 0;
        plan.prefixes.Append(kTabs, kShortCopy);
        step.prefixOffset = plan.prefixes.Length();
        WriteFieldName(field, plan.prefixes);
        if (field.IsArray()) {
            plan.prefixes.Append("[\r\n", 3);
        } else if (step.value.kind == kValueComposite) {
            plan.prefixes.Append("{\r\n", 3);
        } else {
            plan.prefixes.AppendChar('"');
        }
        step.prefixLength = static_cast<uint32_t>(plan.prefixes.Length() - step.prefixOffset);
        plan.steps.Append(step);
    }
    // Room for copying the last prefix kShortCopy bytes at a time.
    uint64_t length = plan.prefixes.Length();
    if (plan.prefixes.Failed() || !plan.prefixes.Reserve(length + kShortCopy + 1)) {
        return false;
    }
    std::memset(plan.prefixes.Data() + length, 0, kShortCopy + 1);
    return true;
}

bool CDirectTextWriter::TakeNode()
{
    if (nodesLeft_ == 0) {
        return false;
    }
    --nodesLeft_;
    return true;
}

// The text is written through a cursor into out_'s storage; out_'s length is brought up
// to it (Sync) before out_ itself is appended to or handed over, and the cursor reloaded
// after (Reload).
inline char* CDirectTextWriter::Room(uint64_t n)
{
    if (static_cast<uint64_t>(limit_ - cursor_) <= n && !Grow(n)) {
        return nullptr;
    }
    return cursor_;
}

bool CDirectTextWriter::Grow(uint64_t n)
{
    Sync();
    bool grown = out_.Reserve(out_.Length() + n + kSlack + 1);
    Reload();
    return grown && static_cast<uint64_t>(limit_ - cursor_) >= n;
}

void CDirectTextWriter::Sync()
{
    out_.SetLength(static_cast<uint64_t>(cursor_ - out_.Data()));
}

void CDirectTextWriter::Reload()
{
    // At least kSlack bytes (and the terminator) stay free past the limit; a buffer too
    // small for that has its limit at the cursor, so that any request grows it.
    cursor_ = out_.Data() + out_.Length();
    uint64_t free = out_.Capacity() - out_.Length();
    limit_ = free > kSlack + 1 ? cursor_ + (free - kSlack - 1) : cursor_;
    // The text may reach maxLength_ bytes; a limit past the storage is met only after it
    // grows, which sets it again.
    uint64_t lengthLeft = maxLength_ > taken_ ? maxLength_ - taken_ : 0;
    textEnd_ = out_.Data() + std::min<uint64_t>(lengthLeft, out_.Capacity());
}

void CDirectTextWriter::Flush()
{
    Sync();
    sink_(sinkContext_, out_.Data(), out_.Length());
    taken_ += out_.Length();
    out_.Clear(false);
    Reload();
}

bool CDirectTextWriter::CloseLine(uint32_t depth, char bracket)
{
    char* p = Room(depth + 3);
    if (p == nullptr) {
        return Fail(Failure::kInvalid);
    }
    p = PutIndent(p, depth);
    p[0] = bracket;
    p[1] = '\r';
    p[2] = '\n';
    cursor_ = p + 3;
    return true;
}

bool CDirectTextWriter::GenericValue(const CValueStep& value, const CFieldDesc& field, uint32_t nameHash, bool text)
{
    CValueNode node;
    SetupNode(&node, field.typeHash, nameHash, false, value.storage);
    bool read = value.builtin->ReadBinary(*reader_, field, node);
    if (!read) {
        ReleasePayload(node);
        return Fail(Failure::kInvalid);
    }
    if (!text) {
        ReleasePayload(node);
        return true;
    }
    comment_.Clear(false);
    bool printed =
        !node.IsArray() && !node.IsComposite() && value.builtin->WriteText(valueText_, node, field, comment_);
    ReleasePayload(node);
    if (!printed || valueText_.Failed() || comment_.Failed()) {
        return Fail(Failure::kInvalid);
    }
    Sync();
    out_.Append(valueText_.Data(), valueText_.Length());
    out_.AppendChar('"');
    WriteComment(comment_.Data(), out_);
    out_.Append("\r\n", 2);
    Reload();
    return !out_.Failed() || Fail(Failure::kInvalid);
}

template <bool kText>
bool CDirectTextWriter::StringValue()
{
    // A 32-bit marker: 0 for the empty string, else the string follows.
    CBitReader& reader = *reader_;
    uint32_t marker = reader.ReadBits(32);
    uint64_t length = marker != 0 ? reader.ReadStringLength() : 0;
    if (reader.Failed()) {
        return Fail(Failure::kInvalid);
    }
    if constexpr (!kText) {
        reader.SetPosition(reader.Position() + 8 * length);
        return true;
    }
    // The bytes are read into the text where they go; the plain bytes up to the first
    // that may need an escape stay as they are, and from that one on the string (up to
    // its first zero byte, where it ends) goes through the escaping of the reference path.
    char* p = Room(length + 3);
    if (p == nullptr) {
        return Fail(Failure::kInvalid);
    }
    reader.ReadBytes(p, length);
    uint64_t plain = PlainLength(p, length);
    if (plain < length) {
        const void* zero = std::memchr(p + plain, 0, length - plain);
        uint64_t end = zero != nullptr ? static_cast<uint64_t>(static_cast<const char*>(zero) - p) : length;
        if (plain < end) {
            string_.Clear(false);
            string_.Append(p + plain, end - plain);
            cursor_ = p + plain;
            Sync();
            AppendEscapedString(out_, string_.Data(), string_.Length());
            Reload();
            p = Room(3);
            if (p == nullptr || out_.Failed() || string_.Failed()) {
                return Fail(Failure::kInvalid);
            }
            plain = 0;
        }
    }
    p += plain;
    std::memcpy(p, "\"\r\n", 4);
    cursor_ = p + 3;
    return true;
}

template <bool kText>
bool CDirectTextWriter::FlagsValue(const CValueStep& value)
{
    uint32_t mask = reader_->ReadBits(value.flagWidth);
    if constexpr (kText) {
        // The names whose bits are all set, unless earlier names printed them all,
        // joined by commas.
        char* p = Room(value.flagRoom + 3);
        if (p == nullptr) {
            return Fail(Failure::kInvalid);
        }
        const char* chars = flagChars_.Data();
        const CFlagText* entry = flagTexts_.Data() + value.flagFirst;
        if (value.flagsByBit) {
            // The names of the set bits, lowest first: the first without a comma.
            uint32_t named = mask & value.flagNamedBits;
            if (named != 0) {
                const CFlagText& text = entry[std::countr_zero(named)];
                p = PutShort(p, chars + text.offset, text.length);
                named &= named - 1;
            }
            for (; named != 0; named &= named - 1) {
                const CFlagText& text = entry[std::countr_zero(named)];
                *p = ',';
                p = PutShort(p + 1, chars + text.offset, text.length);
            }
        } else {
            const CFlagText* end = entry + value.flagCount;
            uint32_t printed = 0;
            bool first = true;
            for (; entry != end; ++entry) {
                if ((mask & entry->bits) == entry->bits && (printed & entry->bits) != entry->bits) {
                    *p = ',';
                    p = PutShort(p + (first ? 0 : 1), chars + entry->offset, entry->length);
                    first = false;
                    printed |= entry->bits;
                }
            }
        }
        std::memcpy(p, "\"\r\n", 4);
        cursor_ = p + 3;
    }
    return true;
}

// One built-in value after its line's indentation and prefix; when printing, the text
// has room for a fixed-width value at the cursor. Its node is taken (with the others of
// its composite or array), and a failed reader is found before the next composite value
// or at the end of this one (its reads give zeros until then).
template <bool kText>
__attribute__((always_inline)) inline bool CDirectTextWriter::Value(const CValueStep& value, const CFieldDesc& field,
                                                                  uint32_t nameHash)
{
    CBitReader& reader = *reader_;
    char* p = cursor_;
    switch (value.kind) {
    case kValueFloats:
        if constexpr (kText) {
            p = PutFloats(p, reader, value.floats, losslessFloats_);
        } else {
            for (uint32_t i = 0; i < value.floats; ++i) {
                reader.ReadBits(32);
            }
        }
        break;
    case kValueSigned32: {
        uint32_t word = reader.ReadBits(32);
        if constexpr (kText) {
            p = PutSigned(p, static_cast<int32_t>(word));
        }
        break;
    }
    case kValueHashNumber: {
        uint32_t word = reader.ReadBits(32);
        if constexpr (kText) {
            p = PutDecimal(p, word);
        }
        break;
    }
    case kValueReference: {
        uint32_t word = reader.ReadBits(32);
        if constexpr (kText) {
            *p = '@';
            p = PutDecimal(p + 1, word);
            // Padded for the short copy.
            static constexpr char kExternal[kShortCopy + 1] = "\" //External object\r\n";
            cursor_ = PutShort(p, kExternal, 21);
        }
        return true;
    }
    case kValueString:
        return StringValue<kText>();
    case kValueFlags:
        return FlagsValue<kText>(value);
    case kValueBool: {
        uint32_t bit = reader.ReadBits(1);
        if constexpr (kText) {
            std::memcpy(p, bit != 0 ? "true" : "false", 5);
            p += bit != 0 ? 4 : 5;
        }
        break;
    }
    case kValueUnsigned8:
    case kValueSigned8: {
        uint32_t byte = reader.ReadBits(8);
        if constexpr (kText) {
            p = value.kind == kValueUnsigned8 ? PutDecimal(p, byte)
                                              : PutSigned(p, static_cast<int8_t>(static_cast<uint8_t>(byte)));
        }
        break;
    }
    case kValueUnsigned16:
    case kValueSigned16: {
        uint32_t word = reader.ReadBits(16);
        if constexpr (kText) {
            p = value.kind == kValueUnsigned16 ? PutDecimal(p, word)
                                               : PutSigned(p, static_cast<int16_t>(static_cast<uint16_t>(word)));
        }
        break;
    }
    case kValueGeneric:
        return GenericValue(value, field, nameHash, kText);
    default:
        return Fail(Failure::kInvalid);
    }
    if constexpr (kText) {
        std::memcpy(p, "\"\r\n", 4);
        cursor_ = p + 3;
    }
    return true;
}

// A composite value after its field line (which opened it): its fields one level
// deeper, "}" at depth.
template <bool kText>
bool CDirectTextWriter::CompositeValue(CPlan* plan, uint32_t depth)
{
    // (A reader that failed on a plain value before stops here, not deeper down.)
    if (plan == nullptr || reader_->Failed() || !TakeNode()) {
        return Fail(Failure::kInvalid);
    }
    if (!Fields<kText>(*Built(plan), depth + 1)) {
        return false;
    }
    if constexpr (kText) {
        return CloseLine(depth, '}');
    }
    return true;
}

template <bool kText>
bool CDirectTextWriter::Array(const CFieldStep& step, uint32_t depth)
{
    CBitReader& reader = *reader_;
    uint32_t count = reader.ReadVarUInt();
    if (reader.Failed() || !TakeNode()) {
        return Fail(Failure::kInvalid);
    }
    const CValueStep& value = step.value;
    const CFieldDesc& field = *step.field;
    if (count != 0 && value.kind == kValueUnresolved) {
        return Fail(Failure::kInvalid);
    }
    uint64_t before = reader.Position();
    if (value.kind == kValueComposite) {
        for (uint32_t i = 0; i < count; ++i) {
            // Elements that take bits cannot outnumber the bits left (checked once the
            // first has shown whether they take any, as loading does).
            if (i == 1 && reader.Position() != before && count - 1 > reader.BitsLeft()) {
                return Fail(Failure::kInvalid);
            }
            // Composite elements' braces stand at the field line's own depth.
            if constexpr (kText) {
                char* p = TooLong() ? nullptr : Room(depth + 3);
                if (p == nullptr) {
                    return Fail(Failure::kInvalid);
                }
                p = PutIndent(p, depth);
                std::memcpy(p, "{\r\n", 4);
                cursor_ = p + 3;
            }
            if (!CompositeValue<kText>(value.plan, depth)) {
                return false;
            }
        }
    } else {
        // A node for each element, taken at once: an array the budget cannot hold fails
        // as it would part of the way through.
        if (count > nodesLeft_) {
            return Fail(Failure::kInvalid);
        }
        nodesLeft_ -= count;
        for (uint32_t i = 0; i < count; ++i) {
            if (i == 1 && reader.Position() != before && count - 1 > reader.BitsLeft()) {
                return Fail(Failure::kInvalid);
            }
            // Built-in elements stand one level deeper than their field line.
            if constexpr (kText) {
                char* p = TooLong() ? nullptr : Room(depth + 2 + kFixedValueRoom);
                if (p == nullptr) {
                    return Fail(Failure::kInvalid);
                }
                p = PutIndent(p, depth + 1);
                *p++ = '"';
                cursor_ = p;
            }
            if (!Value<kText>(value, field, 0)) {
                return false;
            }
        }
    }
    if constexpr (kText) {
        return CloseLine(depth, ']');
    }
    return true;
}

// The fields of one composite value at nesting level depth (a top-level object is 1).
template <bool kText>
bool CDirectTextWriter::Fields(CPlan& plan, uint32_t depth)
{
    if (depth > kMaxNesting) {
        return Fail(Failure::kInvalid);
    }
    if (!plan.usable) {
        return Fail(Failure::kUnsupported);
    }
    // The plain values' nodes, taken at once: a composite the budget cannot hold fails as
    // it would part of the way through.
    if (plan.valueNodes > nodesLeft_) {
        return Fail(Failure::kInvalid);
    }
    nodesLeft_ -= plan.valueNodes;
    const char* prefixes = plan.prefixes.Data();
    for (const CFieldStep& step : plan.steps) {
        if constexpr (kText) {
            // The field's line up to its value, with room for a fixed-width value.
            char* p = TooLong() ? nullptr : Room(depth + step.prefixLength + kFixedValueRoom);
            if (p == nullptr) {
                return Fail(Failure::kInvalid);
            }
            const char* prefix = prefixes + step.prefixOffset;
            if (depth <= kShortCopy) {
                cursor_ = PutShort(p, prefix - depth, depth + step.prefixLength);
            } else {
                cursor_ = PutShort(PutIndent(p, depth), prefix, step.prefixLength);
            }
        }
        bool read;
        switch (step.kind) {
        case kValueArray:
            read = Array<kText>(step, depth);
            break;
        case kValueComposite:
            read = CompositeValue<kText>(step.value.plan, depth);
            break;
        default:
            read = Value<kText>(step.value, *step.field, step.field->nameHash);
            break;
        }
        if (!read) {
            return false;
        }
    }
    return !reader_->Failed() || Fail(Failure::kInvalid);
}

template <bool kText>
bool CDirectTextWriter::Objects(const uint8_t* data, uint64_t size, uint64_t start, uint64_t end, uint64_t maxObjects,
                                uint64_t nodeBudget, TArray<uint64_t>* found)
{
    CBitReader reader(data, size);
    reader.SetPosition(start);
    reader_ = &reader;
    nodeBudget_ = nodeBudget;
    nodesLeft_ = nodeBudget;
    failure_ = Failure::kNone;
    if (outOfMemory_) {
        return Fail(Failure::kInvalid);  // not every type has its plan
    }
    uint32_t lastTypeHash = 0;
    CPlan* lastPlan = nullptr;
    // Objects follow back to back until fewer than 32 bits remain; the rest is padding.
    for (uint64_t count = 0; reader.BitsLeft() >= 32 && reader.Position() < end && count < maxObjects; ++count) {
        uint32_t typeHash = reader.ReadBits(32);
        uint32_t objectId = reader.ReadBits(32);
        // Objects of one type often follow each other.
        CPlan* plan = typeHash == lastTypeHash && lastPlan != nullptr ? lastPlan : PlanFor(typeHash);
        lastTypeHash = typeHash;
        lastPlan = plan;
        if (reader.Failed() || plan == nullptr || !TakeNode()) {
            return Fail(Failure::kInvalid);
        }
        if constexpr (kText) {
            if (TooLong()) {
                return Fail(Failure::kInvalid);
            }
            // (A plan left unbuilt has no type name to print.)
            if (!plan->usable) {
                return Fail(Failure::kUnsupported);
            }
            if (namesInstalled_) {
                Sync();
                out_.Append(plan->prefixes.Data(), plan->typeNameLength);
                WriteObjectHeaderAfterName(objectId, out_);
                Reload();
                if (out_.Failed()) {
                    return Fail(Failure::kInvalid);
                }
            } else {
                // The type's name, the ID, the opening brace.
                char* p = Room(plan->typeNameLength + 16);
                if (p == nullptr) {
                    return Fail(Failure::kInvalid);
                }
                p = PutShort(p, plan->prefixes.Data(), plan->typeNameLength);
                *p++ = ' ';
                p = PutDecimal(p, objectId);
                std::memcpy(p, " {\r\n", 4);
                cursor_ = p + 4;
            }
        } else {
            if (found != nullptr && !found->Append(uint64_t{objectId} << 32 | typeHash)) {
                return Fail(Failure::kInvalid);
            }
        }
        if (!Fields<kText>(*plan, 1)) {
            return false;
        }
        if constexpr (kText) {
            char* p = Room(3);
            if (p == nullptr) {
                return Fail(Failure::kInvalid);
            }
            std::memcpy(p, "}\r\n", 4);
            cursor_ = p + 3;
            if (TooLong()) {
                return Fail(Failure::kInvalid);
            }
            if (sink_ != nullptr && Length() >= pieceSize_) {
                Flush();
            }
        }
    }
    reader_ = nullptr;
    if (end != UINT64_MAX && reader.Position() != end) {
        return Fail(Failure::kMisplaced);
    }
    return true;
}

namespace {

// The node budget of loading the whole object data.
uint64_t NodeBudgetFor(uint64_t size)
{
    return LoadNodeBudget(size * 8);
}

// A part's start is taken once this many objects (or all up to the end) read well from
// it, within this many nodes for all the places tried for one start together: places
// that read long and then fail, as a crafted file can hold by the thousand, cannot make
// the search cost more than one long read.
constexpr uint64_t kObjectsToTrustAStart = 8;
constexpr uint64_t kNodesToTrustAStart = 1u << 20;
// How far a part's start is looked for past the point where the part would begin, and
// how many places that begin with a known type hash are tried at most.
constexpr uint64_t kStartSearchBits = uint64_t{8} << 16;
constexpr uint64_t kStartsToTry = 64;
// The first storage of a part's text that is kept whole.
constexpr uint64_t kKeptTextStart = uint64_t{1} << 20;
// Each thread may print this many parts ahead of the one the sink is waiting for.
constexpr uint64_t kPartsAheadPerThread = 2;

}  // namespace

bool CDirectTextWriter::GatherObjects(const uint8_t* data, uint64_t size, TArray<uint64_t>& found)
{
    return Objects<false>(data, size, 0, UINT64_MAX, UINT64_MAX, NodeBudgetFor(size), &found);
}

bool CDirectTextWriter::WriteRange(const uint8_t* data, uint64_t size, uint64_t start, uint64_t end, uint64_t maxLength,
                                   uint64_t pieceSize, TextSink sink, void* context)
{
    maxLength_ = maxLength;
    losslessFloats_ = LosslessFloatText();
    taken_ = 0;
    out_.Clear(out_.Failed());  // a buffer that failed a pass before starts afresh
    // The text goes out whenever a piece is full; a part kept whole starts smaller.
    out_.Reserve(sink != nullptr ? pieceSize + (pieceSize >> 3) : kKeptTextStart);
    Reload();
    // The objects are printed one at a time; the text goes out whenever a piece is full.
    pieceSize_ = pieceSize;
    sink_ = sink;
    sinkContext_ = context;
    bool written = Objects<true>(data, size, start, end, UINT64_MAX, NodeBudgetFor(size), nullptr);
    Sync();
    if (written && sink != nullptr) {
        Flush();
    }
    return written;
}

bool CDirectTextWriter::WriteText(const uint8_t* data, uint64_t size, uint64_t maxLength, uint64_t pieceSize,
                                  TextSink sink, void* context)
{
    return WriteRange(data, size, 0, UINT64_MAX, maxLength, pieceSize, sink, context);
}

uint64_t CDirectTextWriter::FindObjectStart(const uint8_t* data, uint64_t size, uint64_t from, uint64_t to)
{
    uint64_t tried = 0;
    uint64_t nodes = kNodesToTrustAStart;
    for (uint64_t bit = from; bit < to && size * 8 - bit >= 64 && tried < kStartsToTry && nodes != 0; ++bit) {
        CBitReader reader(data, size);
        reader.SetPosition(bit);
        if (plans_.Find(reader.ReadBits(32)) == nullptr) {
            continue;
        }
        ++tried;
        if (Objects<false>(data, size, bit, UINT64_MAX, kObjectsToTrustAStart, nodes, nullptr)) {
            return bit;
        }
        nodes = nodesLeft_;
    }
    return UINT64_MAX;
}

bool CDirectTextWriter::WriteTextInParts(const uint8_t* data, uint64_t size, uint64_t maxLength, uint64_t pieceSize,
                                         TextSink sink, void* context, unsigned jobs, uint64_t bytesPerPart,
                                         bool* startAgain)
{
    *startAgain = false;
    uint64_t threadsWanted = jobs == 0 ? 1 : jobs;
    uint64_t wanted = threadsWanted < 2 ? 1 : size / (bytesPerPart == 0 ? 1 : bytesPerPart);
    // The parts' starts in bits, then the end; a part whose start is not found joins the
    // part before it.
    TArray<uint64_t> starts;
    if (!starts.Append(0)) {
        return WriteText(data, size, maxLength, pieceSize, sink, context);
    }
    for (uint64_t k = 1; k < wanted; ++k) {
        uint64_t from = size * k / wanted * 8;
        uint64_t start =
            from > starts[starts.Count() - 1] ? FindObjectStart(data, size, from, from + kStartSearchBits) : UINT64_MAX;
        if (start != UINT64_MAX) {
            starts.Append(start);
        }
    }
    // Without the memory to print in parts, the data is printed in one pass.
    const uint64_t count = starts.Count();
    if (count < 2 || !starts.Append(UINT64_MAX)) {
        return WriteText(data, size, maxLength, pieceSize, sink, context);
    }

    // Threads take the parts in order, each printing into the part's own text, while
    // this thread hands the texts to the sink in order; a part is taken only while fewer
    // than window parts wait ahead of the one being handed over, and a part handed over
    // passes its storage on to the part window places after it.
    struct CPart {
        CStringBufferA text;
        uint64_t nodes = 0;
        Failure failure = Failure::kNone;
        bool done = false;
        bool ok = false;
    };
    std::unique_ptr<CPart[]> parts(new (std::nothrow) CPart[count]);
    std::mutex mutex;
    std::condition_variable changed;
    uint64_t next = 0;
    uint64_t handed = 0;
    bool stop = false;
    const uint64_t threadCount = std::min<uint64_t>(threadsWanted, count);
    const uint64_t window = kPartsAheadPerThread * threadCount;
    // The threads ask for names and print floats as this thread does.
    const CNameLookup names = CurrentNameLookup();
    const bool lossless = LosslessFloatText();
    auto work = [&](CDirectTextWriter* writer) {
        CNameLookupScope namesScope(names);
        CFloatTextModeScope floatMode(lossless);
        for (;;) {
            uint64_t index = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return stop || next >= count || next < handed + window; });
                if (stop || next >= count) {
                    return;
                }
                index = next++;
            }
            CPart& part = parts[index];
            writer->out_.SwapStorage(part.text);
            bool ok = writer->WriteRange(data, size, starts[index], starts[index + 1], maxLength, UINT64_MAX, nullptr,
                                         nullptr);
            writer->out_.SwapStorage(part.text);
            std::lock_guard<std::mutex> lock(mutex);
            part.done = true;
            part.ok = ok;
            part.failure = writer->failure_;
            part.nodes = writer->nodeBudget_ - writer->nodesLeft_;
            stop = stop || !ok;
            changed.notify_all();
        }
    };
    TArray<CDirectTextWriter*> writers;
    TArray<std::thread*> threads;
    if (parts == nullptr || !writers.Reserve(threadCount) || !threads.Reserve(threadCount)) {
        return WriteText(data, size, maxLength, pieceSize, sink, context);
    }
    for (uint64_t i = 0; i < threadCount; ++i) {
        CDirectTextWriter* writer = new (std::nothrow) CDirectTextWriter(*this, true);
        std::thread* thread = nullptr;
        try {
            thread = writer != nullptr ? new (std::nothrow) std::thread(work, writer) : nullptr;
        } catch (const std::system_error&) {
            thread = nullptr;
        }
        if (thread == nullptr) {
            delete writer;
            break;
        }
        writers.Append(writer);
        threads.Append(thread);
    }
    if (threads.Count() == 0) {
        return WriteText(data, size, maxLength, pieceSize, sink, context);
    }

    // One pass over the whole data would have had one node budget and one text limit.
    bool complete = true;
    uint64_t nodes = 0;
    uint64_t length = 0;
    for (uint64_t i = 0; i < count && complete; ++i) {
        CPart& part = parts[i];
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return part.done || (stop && i >= next); });
        }
        nodes += part.nodes;
        length += part.text.Length();
        complete = part.done && part.ok && nodes <= NodeBudgetFor(size) && length <= maxLength;
        if (complete) {
            sink(context, part.text.Data(), part.text.Length());
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (complete && i + window < count) {
            parts[i + window].text.SwapStorage(part.text);
        }
        part.text.Clear(true);
        handed = i + 1;
        stop = stop || !complete;
        changed.notify_all();
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        changed.notify_all();
    }
    for (uint64_t i = 0; i < threads.Count(); ++i) {
        threads[i]->join();
        delete threads[i];
        delete writers[i];
    }
    if (complete) {
        return true;
    }
    // Only the first part starts where the data starts: its own failure is the data's
    // (unless it did not end where the second began); any other part's, and a total past
    // the limits, may be the split's, which one pass decides.
    const CPart& first = parts[0];
    bool dataFailed = first.done && !first.ok && first.failure != Failure::kMisplaced;
    failure_ = dataFailed ? first.failure : Failure::kMisplaced;
    *startAgain = !dataFailed;
    return false;
}
