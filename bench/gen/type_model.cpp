// How type entries, tables and the type library image are laid out in bits.
#include "type_model.h"

uint32_t NameHash(const std::string& name)
{
    // For example, "a" hashes to 97, and "ab" to 97 x 65599 + 98 = 6363201.
    uint32_t h = 0;
    for (char c : name) {
        // Each char is taken as a signed byte, so a byte of 0x80 or more adds a negative number
        // and wraps modulo 2^32.
        h = h * 65599u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    }
    return h;
}

CFieldModel MakeField(const std::string& name, const std::string& typeName, uint32_t maxCount)
{
    CFieldModel field;
    field.name = name;
    field.nameHash = NameHash(name);
    field.typeHash = NameHash(typeName);
    field.maxCount = maxCount;
    return field;
}

CTypeModel MakeType(const std::string& name, uint32_t signature)
{
    CTypeModel type;
    type.name = name;
    type.nameHash = NameHash(name);
    type.signature = signature;
    return type;
}

namespace {

void WriteFieldEntry(CBitSink& sink, const CFieldModel& field)
{
    // The order here is the order a reader must consume: name, two hashes, count, encoding, then
    // parameters.
    sink.WriteString(field.name.data(), static_cast<uint32_t>(field.name.size()));
    sink.WriteBits(field.nameHash, 32);
    sink.WriteBits(field.typeHash, 32);
    // A 1 bit marks an unbounded count and is not followed by a number. Otherwise a 0 bit comes
    // first, and then the count, where 0 means a single value.
    if (field.maxCount == kUnboundedCount) {
        sink.WriteBits(1, 1);
    } else {
        sink.WriteBits(0, 1);
        sink.WriteVarUInt(field.maxCount);
    }
    sink.WriteVarUInt(field.encoding);
    // Only encodings 1 and 2 carry parameters; for any other encoding the entry ends after the
    // encoding number.
    if (field.encoding == 1) {
        // The signed minimum goes out as its 32-bit two's-complement pattern, while the maximum
        // and step go out as varints.
        sink.WriteBits(static_cast<uint32_t>(field.intMinimum), 32);
        sink.WriteVarUInt(field.intMaximum);
        sink.WriteVarUInt(field.intStep);
    } else if (field.encoding == 2) {
        sink.WriteFloat(field.floatMinimum);
        sink.WriteFloat(field.floatMaximum);
        sink.WriteFloat(field.floatStep);
    }
}

}  // namespace

void WriteTypeEntry(CBitSink& sink, const CTypeModel& type)
{
    sink.WriteString(type.name.data(), static_cast<uint32_t>(type.name.size()));
    sink.WriteBits(type.nameHash, 32);
    sink.WriteBits(type.signature, 32);
    sink.WriteBits(static_cast<uint32_t>(type.fields.size()), 32);
    for (const CFieldModel& field : type.fields) {
        WriteFieldEntry(sink, field);
    }
}

void WriteTypeTable(CBitSink& sink, const std::vector<const CTypeModel*>& types)
{
    sink.WriteBits(static_cast<uint32_t>(types.size()), 32);
    for (const CTypeModel* type : types) {
        WriteTypeEntry(sink, *type);
    }
    // Entries are bit-packed with no alignment between them, so only the table as a whole ends on
    // a byte boundary.
    sink.PadToByte();
}

std::vector<CTypeModel> SupplementaryTypes()
{
    std::vector<CTypeModel> types;
    CTypeModel pair = MakeType("cCommandEventPair", 0x59BB8F5Du);
    // These fields use the default count of 0, so each holds a single value.
    pair.fields.push_back(MakeField("Logic", "cPointer"));
    pair.fields.push_back(MakeField("EventToFire", "cPointer"));
    types.push_back(pair);
    CTypeModel ragdoll = MakeType("cRagdollPartialControllerEntry", 0xFAC1E6B6u);
    ragdoll.fields.push_back(MakeField("RagdollPartialController", "cPointer"));
    ragdoll.fields.push_back(MakeField("RagdollBone", "cPointer"));
    types.push_back(ragdoll);
    return types;
}

std::vector<uint8_t> TypeLibraryImage(const std::vector<const CTypeModel*>& types)
{
    // Built once and kept for the program's life, which keeps the pointers pushed into the list
    // valid after this call returns.
    static const std::vector<CTypeModel> supplementary = SupplementaryTypes();
    std::vector<const CTypeModel*> all = types;
    for (const CTypeModel& extra : supplementary) {
        bool present = false;
        for (const CTypeModel* type : types) {
            // A supplementary type is matched by name hash against the given types only; when one
            // matches, it is left out rather than written twice.
            present = present || type->nameHash == extra.nameHash;
        }
        if (!present) {
            all.push_back(&extra);
        }
    }
    CBitSink sink;
    // Writes the four characters of the tag, without a terminating zero, as four 8-bit fields.
    for (char c : std::string("BILT")) {
        sink.WriteBits(static_cast<uint8_t>(c), 8);
    }
    WriteTypeTable(sink, all);
    sink.Finish();
    return sink.Bytes();
}

void WriteObjectFileHeader(CBitSink& sink)
{
    // The header is written as eight 8-bit fields with no padding before them, so it lands on byte
    // boundaries only at the start of the sink or after a byte-aligned write.
    static const uint8_t kHeader[8] = {0, 0, 0, 0, 'v', '0', '0', '2'};
    for (uint8_t byte : kHeader) {
        sink.WriteBits(byte, 8);
    }
}
