// Type tables: the reader that merges a table into a database (first definition of a
// name hash wins; later ones are parsed and dropped) and the writers of tables and entries.
#include "data/type_table.h"

#include "format/type_hashes.h"

namespace {

// The fewest bits a field entry takes: an empty name (5), the two hashes (64), the
// unbounded bit set (1) and an encoding of 0 (5).
constexpr uint64_t kMinFieldEntryBits = 5 + 32 + 32 + 1 + 5;

// A table ends before bit 2^32.
constexpr uint64_t kMaxTableBits = uint64_t{1} << 32;

// Moves past a string without storing it; a length the stream cannot hold fails.
void SkipString(CBitReader& reader)
{
    uint32_t width = reader.ReadBits(5);
    uint64_t length = reader.ReadBits(width);
    if (reader.Failed()) {
        return;
    }
    if (length > reader.BitsLeft() / 8) {
        reader.Fail();
        return;
    }
    reader.SetPosition(reader.Position() + 8 * length);
}

// A field count that the remaining bits cannot hold fails before storage is reserved.
bool FieldCountFits(uint32_t count, const CBitReader& reader)
{
    return count <= reader.BitsLeft() / kMinFieldEntryBits;
}

// The members after the name and the two hashes, the same for a kept or a skipped field.
void ReadFieldShape(CFieldDesc& field, CBitReader& reader)
{
    uint32_t unbounded = reader.ReadBits(1);
    field.maxCount = (!reader.Failed() && unbounded == 1) ? kUnboundedCount : reader.ReadVarUInt();
    field.encoding = reader.ReadVarUInt();
    if (field.encoding == kEncodingIntRange) {
        field.intRange.minimum = static_cast<int32_t>(reader.ReadBits(32));
        field.intRange.maximum = static_cast<int32_t>(reader.ReadVarUInt());
        field.intRange.step = static_cast<int32_t>(reader.ReadVarUInt());
    } else if (field.encoding == kEncodingFloatRange) {
        field.floatRange.minimum = reader.ReadFloat();
        field.floatRange.maximum = reader.ReadFloat();
        field.floatRange.step = reader.ReadFloat();
    }
}

// Byte, short and int fields with a non-negative integer range hold unsigned values when
// the maximum passes the signed limit (for bytes already at 127).
bool IsUnsignedRange(const CFieldDesc& field)
{
    if (field.encoding != kEncodingIntRange || field.intRange.minimum < 0) {
        return false;
    }
    switch (field.typeHash) {
    case kHashCByte:
        return field.intRange.maximum >= 127;
    case kHashCShort:
        return field.intRange.maximum > 32767;
    case kHashCInt:
        return static_cast<uint32_t>(field.intRange.maximum) > 0x7FFFFFFFu;
    default:
        return false;
    }
}

// Whether the type's name or a field's could not be held (the read then failed too).
bool NameNotHeld(const CCompositeType& type)
{
    if (type.name.Failed()) {
        return true;
    }
    for (const CFieldDesc& field : type.fields) {
        if (field.name.Failed()) {
            return true;
        }
    }
    return false;
}

// Parses one type entry of the layout ReadTypeEntry reads, storing nothing.
bool SkipTypeEntry(CBitReader& reader)
{
    SkipString(reader);
    reader.ReadBits(32);
    reader.ReadBits(32);
    uint32_t count = reader.ReadBits(32);
    if (reader.Failed() || !FieldCountFits(count, reader)) {
        reader.Fail();
        return false;
    }
    CFieldDesc scratch;
    for (uint32_t i = 0; i < count; ++i) {
        SkipString(reader);
        reader.ReadBits(32);
        reader.ReadBits(32);
        ReadFieldShape(scratch, reader);
        if (reader.Failed()) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool ReadFieldEntry(CFieldDesc& field, CBitReader& reader)
{
    reader.ReadString(field.name);
    field.nameHash = reader.ReadBits(32);
    field.typeHash = reader.ReadBits(32);
    ReadFieldShape(field, reader);
    field.isUnsigned = IsUnsignedRange(field);
    return !reader.Failed();
}

bool ReadTypeEntry(CCompositeType& type, CBitReader& reader)
{
    reader.ReadString(type.name);
    type.nameHash = reader.ReadBits(32);
    type.signature = reader.ReadBits(32);
    uint32_t count = reader.ReadBits(32);
    if (reader.Failed()) {
        return false;
    }
    if (!FieldCountFits(count, reader)) {
        reader.Fail();
        return false;
    }
    if (!type.ResizeFields(count)) {
        return false;  // no memory for the fields; the reader has not failed
    }
    for (CFieldDesc& field : type.fields) {
        if (!ReadFieldEntry(field, reader)) {
            return false;
        }
    }
    return !reader.Failed();
}

uint64_t ReadTypeTable(CTypeDatabase& database, const uint8_t* data, uint64_t size, ETableFailure* failure)
{
    ETableFailure ignored = ETableFailure::kNone;
    ETableFailure& why = failure != nullptr ? *failure : ignored;
    why = ETableFailure::kNone;
    if (size < 4) {
        why = ETableFailure::kTooShort;
        return 0;
    }
    CBitReader reader(data, size);
    uint32_t count = reader.ReadBits(32);
    if (count == 0) {
        return 4;
    }
    // The type count reserves nothing: entries are read one by one, and the types before
    // an entry that runs past the end stay in the database.
    for (uint32_t i = 0; i < count; ++i) {
        // Peek at the entry's name hash, which follows its name, and at its field count:
        // an entry must hold at least these.
        uint64_t start = reader.Position();
        SkipString(reader);
        uint32_t hash = reader.ReadBits(32);
        reader.ReadBits(32);
        uint32_t fieldCount = reader.ReadBits(32);
        if (reader.Failed()) {
            why = ETableFailure::kEntryBeyondData;
            return 0;
        }
        // A failing entry whose field count fits ran past the data.
        why =
            FieldCountFits(fieldCount, reader) ? ETableFailure::kEntryBeyondData : ETableFailure::kFieldCountBeyondData;
        reader.SetPosition(start);
        if (database.Find(hash) != nullptr) {
            if (!SkipTypeEntry(reader)) {
                return 0;
            }
            why = ETableFailure::kNone;
            continue;
        }
        CCompositeType* type = CTypeDatabase::NewType();
        if (type == nullptr) {
            why = ETableFailure::kNoMemory;
            return 0;
        }
        if (!ReadTypeEntry(*type, reader)) {
            if (!reader.Failed() || NameNotHeld(*type)) {
                why = ETableFailure::kNoMemory;
            }
            CTypeDatabase::DestroyType(type);
            return 0;
        }
        if (!database.Insert(type)) {
            CTypeDatabase::DestroyType(type);
            why = ETableFailure::kNoMemory;
            return 0;
        }
        why = ETableFailure::kNone;
    }
    if (reader.Position() >= kMaxTableBits) {
        why = ETableFailure::kTableTooLong;
        return 0;
    }
    return (reader.Position() + 7) / 8;
}

bool WriteFieldEntry(const CFieldDesc& field, CBitWriter& writer)
{
    writer.WriteString(field.name.Data(), field.name.Length());
    writer.WriteBits(field.nameHash, 32);
    writer.WriteBits(field.typeHash, 32);
    if (field.maxCount < kUnboundedCount) {
        writer.WriteBits(0, 1);
        writer.WriteVarUInt(field.maxCount);
    } else {
        writer.WriteBits(1, 1);
    }
    writer.WriteVarUInt(field.encoding);
    if (field.encoding == kEncodingIntRange) {
        // The maximum and the step are varuints: negative ones fail the write.
        writer.WriteBits(static_cast<uint32_t>(field.intRange.minimum), 32);
        writer.WriteVarUInt(static_cast<uint32_t>(field.intRange.maximum));
        writer.WriteVarUInt(static_cast<uint32_t>(field.intRange.step));
    } else if (field.encoding == kEncodingFloatRange) {
        writer.WriteFloat(field.floatRange.minimum);
        writer.WriteFloat(field.floatRange.maximum);
        writer.WriteFloat(field.floatRange.step);
    }
    return !writer.Failed();
}

bool WriteTypeEntry(const CCompositeType& type, CBitWriter& writer)
{
    uint64_t count = type.FieldCount();
    if (count > UINT32_MAX) {
        writer.Fail();
        return false;
    }
    writer.WriteString(type.name.Data(), type.name.Length());
    writer.WriteBits(type.nameHash, 32);
    writer.WriteBits(type.signature, 32);
    writer.WriteBits(static_cast<uint32_t>(count), 32);
    if (writer.Failed()) {
        return false;
    }
    for (const CFieldDesc& field : type.fields) {
        if (!WriteFieldEntry(field, writer)) {
            return false;
        }
    }
    return !writer.Failed();
}

uint64_t WriteTypeTable(const CTypeDatabase& database, CByteBuffer& buffer)
{
    uint64_t count = database.Count();
    if (count > UINT32_MAX) {
        return 0;
    }
    for (uint64_t i = 0; i < count; ++i) {
        if (database.TypeAt(i) == nullptr) {
            return 0;
        }
    }
    CBitWriter writer(buffer);
    writer.WriteBits(static_cast<uint32_t>(count), 32);
    for (uint64_t i = 0; i < count && !writer.Failed(); ++i) {
        WriteTypeEntry(*database.TypeAt(i), writer);
    }
    if (writer.Failed()) {
        return 0;
    }
    return (writer.Position() + 7) / 8;
}

const char* TableFailureName(ETableFailure failure)
{
    switch (failure) {
    case ETableFailure::kNone:
        return "none";
    case ETableFailure::kTooShort:
        return "too short";
    case ETableFailure::kEntryBeyondData:
        return "entry beyond the data";
    case ETableFailure::kFieldCountBeyondData:
        return "field count beyond the data";
    case ETableFailure::kTableTooLong:
        return "table too long";
    case ETableFailure::kNoMemory:
        return "no memory";
    }
    return "?";
}
