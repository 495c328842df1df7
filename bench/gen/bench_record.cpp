// How benchmark records are drawn and encoded in both formats.
#include "bench_record.h"

#include <cstdio>

#include "proto_wire.h"

// The field numbers in this schema are the ones AppendBenchMessage writes by hand. The two
// repeated scalars, tags and values, are packed by default in proto3, which is the form
// AppendBenchMessage produces.
const char kBenchProto[] =
    "// The benchmark record in protobuf form; the same fields as the object type cBenchRecord.\n"
    "syntax = \"proto3\";\n"
    "package vlmbench;\n"
    "\n"
    "message Vec3 { float x = 1; float y = 2; float z = 3; }\n"
    "message Quat { float x = 1; float y = 2; float z = 3; float w = 4; }\n"
    "message Inner { int32 a = 1; float b = 2; }\n"
    "\n"
    "message Record {\n"
    "  uint32 object_id = 1;\n"
    "  int32 id = 2;\n"
    "  Vec3 pos = 3;\n"
    "  Quat rot = 4;\n"
    "  float scale = 5;\n"
    "  string name = 6;\n"
    "  repeated fixed32 tags = 7;\n"
    "  uint32 flags = 8;\n"
    "  uint32 ref = 9;\n"
    "  Inner inner = 10;\n"
    "  repeated int32 values = 11;\n"
    "}\n"
    "\n"
    "message RecordFile { repeated Record records = 1; }\n";

namespace {

// n / 8 with |n| below limit: exact in a float, and at most six significant digits
// while limit is at most 8000.
float Eighths(CRng& rng, int32_t limit)
{
    // With limit 9, as used for rotations, the numerator lies between -8 and 8, so the result is
    // between -1 and 1 in steps of 0.125.
    return static_cast<float>(rng.Between(-limit + 1, limit - 1)) / 8.0f;
}

// Below(4) chooses one of four ranges: small non-negative, small negative, up to 2^20, or any
// 32-bit pattern. This gives the protobuf encoding varints of different lengths, including
// negative int32 values, which take ten bytes.
int32_t MixedInt(CRng& rng)
{
    switch (rng.Below(4)) {
    case 0:
        return rng.Between(0, 1000);
    case 1:
        return rng.Between(-1000, -1);
    case 2:
        return rng.Between(0, 1 << 20);
    default:
        // The cast turns patterns at or above 2^31 into negative numbers.
        return static_cast<int32_t>(rng.Next32());
    }
}

// The draw below takes an index under sizeof minus 1, so the terminating zero is never picked. The
// quotation mark and backslash are not in this set; they are injected separately by
// MakeBenchRecord.
const char kNameCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_ -.";

}  // namespace

// For example, index 0 gives j = 1, so kSequential yields 1 and kColliding yields 131069; index 1
// gives 262138 under kColliding.
uint32_t BenchObjectId(uint64_t index, EBenchIds ids)
{
    // An odd multiplier permutes the 32-bit numbers; index + 1 keeps 0 out.
    const uint32_t j = static_cast<uint32_t>(index + 1);
    switch (ids) {
    case EBenchIds::kSequential:
        return j;
    case EBenchIds::kColliding:
        return j * 131069u;
    default:
        // kScrambled, and any enumerator value not listed above, lands here.
        return j * 0x9E3779B1u;
    }
}

// Every field is drawn from rng in a fixed order, so the same seed and ids scheme reproduce the
// same sequence of records. Array slots beyond nameLength + 1, tagCount and valueCount keep
// whatever an earlier call left there.
void MakeBenchRecord(CRng& rng, uint64_t index, CBenchRecord& record, EBenchIds ids)
{
    record.objectId = BenchObjectId(index, ids);
    record.id = MixedInt(rng);
    for (float& c : record.pos) {
        c = Eighths(rng, 8000);
    }
    for (float& c : record.rot) {
        c = Eighths(rng, 9);
    }
    // The scale is at least 1/8, so it is never zero or negative, and at most 160/8 = 20.
    record.scale = static_cast<float>(rng.Between(1, 160)) / 8.0f;

    // 8 + Below(17) keeps the length between 8 and 24, so name[25] always has room for the
    // terminating zero stored below.
    record.nameLength = 8 + rng.Below(17);
    for (uint32_t i = 0; i < record.nameLength; ++i) {
        record.name[i] = kNameCharacters[rng.Below(sizeof kNameCharacters - 1)];
    }
    // In roughly 15 percent of records, one character is overwritten with a quotation mark or a
    // backslash, so that AppendBenchText's escaping is exercised.
    if (rng.Percent(15)) {
        record.name[rng.Below(record.nameLength)] = rng.Percent(50) ? '"' : '\\';
    }
    record.name[record.nameLength] = 0;

    // Zero to four tags, matching the size of tags[4].
    record.tagCount = rng.Below(5);
    for (uint32_t i = 0; i < record.tagCount; ++i) {
        record.tags[i] = rng.Next32();
    }
    record.flags = rng.Below(256);
    // Of the 20 outcomes, 3 give no reference, 1 gives a random ID, and the other 16 give an
    // earlier record's ID. The first record has nothing earlier to name, so index 0 always gets 0.
    const uint32_t refKind = rng.Below(20);
    if (refKind < 3 || index == 0) {
        record.ref = 0;
    } else if (refKind == 3) {
        record.ref = rng.Next32();  // an object outside the file
    } else {
        // Below draws an earlier index, and the clamp keeps its argument within 32 bits. For
        // example, at index 5 one of 0 to 4 is drawn and passed through the same ID scheme, so the
        // reference names a record already produced.
        record.ref = BenchObjectId(rng.Below(static_cast<uint32_t>(index < 0xFFFFFFFFu ? index : 0xFFFFFFFFu)), ids);
    }
    record.innerA = MixedInt(rng);
    record.innerB = Eighths(rng, 8000);
    // Zero to six values, matching values[6] and the bound of 6 that BenchRecordTypes gives the
    // Values field.
    record.valueCount = rng.Below(7);
    for (uint32_t i = 0; i < record.valueCount; ++i) {
        record.values[i] = MixedInt(rng);
    }
}

// The table is built once, on the first call, into a function-local static and returned by
// reference. The field order must stay the order in which WriteBenchObject writes the fields.
// cBenchRecord names cBenchInner, which is listed after it.
const std::vector<CTypeModel>& BenchRecordTypes()
{
    static const std::vector<CTypeModel> types = [] {
        CTypeModel record = MakeType("cBenchRecord", 0x4BE7C001u);
        record.fields.push_back(MakeField("Id", "cInt"));
        record.fields.push_back(MakeField("Pos", "cVector3"));
        record.fields.push_back(MakeField("Rot", "cQuat"));
        record.fields.push_back(MakeField("Scale", "cFloat"));
        record.fields.push_back(MakeField("Name", "cString"));
        // An unbounded field; its count precedes the elements, as WriteBenchObject does with
        // WriteVarUInt.
        record.fields.push_back(MakeField("Tags", "cHash", kUnboundedCount));
        record.fields.push_back(MakeField("Flags", "cSpeakerMask"));
        record.fields.push_back(MakeField("Ref", "cPointer"));
        record.fields.push_back(MakeField("Inner", "cBenchInner"));
        record.fields.push_back(MakeField("Values", "cInt", 6));
        CTypeModel inner = MakeType("cBenchInner", 0x4BE7C002u);
        inner.fields.push_back(MakeField("A", "cInt"));
        inner.fields.push_back(MakeField("B", "cFloat"));
        return std::vector<CTypeModel>{record, inner};
    }();
    return types;
}

// Mirrors the field order of BenchRecordTypes. Tags and Values carry a varuint count before their
// elements. The other fields are fixed 32-bit values, except Flags at 8 bits and the name's bytes.
void WriteBenchObject(CBitSink& sink, const CBenchRecord& record)
{
    // The hash is computed once, on the first call, and reused.
    static const uint32_t typeHash = NameHash("cBenchRecord");
    sink.WriteBits(typeHash, 32);
    sink.WriteBits(record.objectId, 32);
    sink.WriteBits(static_cast<uint32_t>(record.id), 32);
    for (float c : record.pos) {
        sink.WriteFloat(c);
    }
    for (float c : record.rot) {
        sink.WriteFloat(c);
    }
    sink.WriteFloat(record.scale);
    // A string: its length in 32 bits, then (unless empty) the length-prefixed bytes.
    sink.WriteBits(record.nameLength, 32);
    if (record.nameLength != 0) {
        sink.WriteString(record.name, record.nameLength);
    }
    sink.WriteVarUInt(record.tagCount);
    for (uint32_t i = 0; i < record.tagCount; ++i) {
        sink.WriteBits(record.tags[i], 32);
    }
    // Only the low 8 bits are written; Below(256) already keeps the flags within them.
    sink.WriteBits(record.flags, 8);
    sink.WriteBits(record.ref, 32);
    sink.WriteBits(static_cast<uint32_t>(record.innerA), 32);
    sink.WriteFloat(record.innerB);
    sink.WriteVarUInt(record.valueCount);
    for (uint32_t i = 0; i < record.valueCount; ++i) {
        sink.WriteBits(static_cast<uint32_t>(record.values[i]), 32);
    }
}

namespace {

// Indexed by bit position, so a flags value of 5 (bits 0 and 2) prints LEFT,CENTER.
const char* const kSpeakerNames[8] = {"LEFT",          "RIGHT",          "CENTER",    "LFE",
                                      "SURROUND_LEFT", "SURROUND_RIGHT", "REAR_LEFT", "REAR_RIGHT"};

// "%G": six significant digits, which every value drawn here needs at most.
void AppendFloat(std::string& out, float value)
{
    char text[32];
    // %G uses exponent form only for exponents below -4 or at least 6. Drawn values stay below
    // 1000 in magnitude and are multiples of 1/8, so for example 999.875 and 0.125 print digit for
    // digit.
    std::snprintf(text, sizeof text, "%G", static_cast<double>(value));
    out += text;
}

void AppendFloats(std::string& out, const float* values, int count)
{
    for (int i = 0; i < count; ++i) {
        if (i != 0) {
            out += ',';
        }
        AppendFloat(out, values[i]);
    }
}

void AppendNumber(std::string& out, long long value)
{
    // Taking long long lets uint32_t IDs and tags above 2^31 print as unsigned values, while
    // int32_t fields keep their sign.
    out += std::to_string(value);
}

}  // namespace

// Lines end in CR LF and are indented with tabs, and every scalar is quoted. Lists print one entry
// per line between brackets, and Inner prints as a nested block. An empty Tags or Values list
// still prints its brackets.
void AppendBenchText(std::string& out, const CBenchRecord& record)
{
    out += "cBenchRecord ";
    AppendNumber(out, record.objectId);
    out += " {\r\n\tId = \"";
    AppendNumber(out, record.id);
    out += "\"\r\n\tPos = \"";
    AppendFloats(out, record.pos, 3);
    out += "\"\r\n\tRot = \"";
    AppendFloats(out, record.rot, 4);
    out += "\"\r\n\tScale = \"";
    AppendFloat(out, record.scale);
    out += "\"\r\n\tName = \"";
    for (uint32_t i = 0; i < record.nameLength; ++i) {
        // Strings escape only the quotation mark and the backslash.
        if (record.name[i] == '"' || record.name[i] == '\\') {
            out += '\\';
        }
        out += record.name[i];
    }
    out += "\"\r\n\tTags = [\r\n";
    for (uint32_t i = 0; i < record.tagCount; ++i) {
        out += "\t\t\"";
        AppendNumber(out, record.tags[i]);
        out += "\"\r\n";
    }
    out += "\t]\r\n\tFlags = \"";
    bool first = true;
    // The names of set bits are joined by commas in bit order; flags of 0 give an empty string.
    for (uint32_t bit = 0; bit < 8; ++bit) {
        if ((record.flags >> bit) & 1) {
            out += first ? "" : ",";
            out += kSpeakerNames[bit];
            first = false;
        }
    }
    // Without a name dictionary every reference is printed as a number and an outside one.
    out += "\"\r\n\tRef = \"@";
    AppendNumber(out, record.ref);
    out += "\" //External object\r\n\tInner = {\r\n\t\tA = \"";
    AppendNumber(out, record.innerA);
    out += "\"\r\n\t\tB = \"";
    AppendFloat(out, record.innerB);
    out += "\"\r\n\t}\r\n\tValues = [\r\n";
    for (uint32_t i = 0; i < record.valueCount; ++i) {
        out += "\t\t\"";
        AppendNumber(out, record.values[i]);
        out += "\"\r\n";
    }
    out += "\t]\r\n}\r\n";
}

// The Record is built in the static buffer message. The buffer nested is reused for each
// submessage and packed list and cleared after each use. The finished Record is then appended to
// out as field 1 of RecordFile, and the statics keep their capacity from call to call.
void AppendBenchMessage(std::vector<uint8_t>& out, const CBenchRecord& record)
{
    // Fields in number order, defaults left out, repeated scalars packed: the bytes that
    // protoc itself writes for the same message.
    static std::vector<uint8_t> message;
    static std::vector<uint8_t> nested;
    message.clear();
    nested.clear();
    PutUInt32Field(message, 1, record.objectId);
    PutInt32Field(message, 2, record.id);
    for (uint32_t i = 0; i < 3; ++i) {
        // Field numbers i + 1 map pos[0] to pos[2] onto x, y and z of Vec3.
        PutFloatField(nested, i + 1, record.pos[i]);
    }
    PutDelimited(message, 3, nested.data(), nested.size());
    nested.clear();
    for (uint32_t i = 0; i < 4; ++i) {
        PutFloatField(nested, i + 1, record.rot[i]);
    }
    PutDelimited(message, 4, nested.data(), nested.size());
    nested.clear();
    PutFloatField(message, 5, record.scale);
    PutDelimited(message, 6, reinterpret_cast<const uint8_t*>(record.name), record.nameLength);
    if (record.tagCount != 0) {
        for (uint32_t i = 0; i < record.tagCount; ++i) {
            // Packed fixed32 stores four bytes per tag with no per-element key, and the whole run
            // is wrapped as one length-delimited field 7.
            PutFixed32(nested, record.tags[i]);
        }
        PutDelimited(message, 7, nested.data(), nested.size());
        nested.clear();
    }
    PutUInt32Field(message, 8, record.flags);
    PutUInt32Field(message, 9, record.ref);
    PutInt32Field(nested, 1, record.innerA);
    PutFloatField(nested, 2, record.innerB);
    PutDelimited(message, 10, nested.data(), nested.size());
    nested.clear();
    if (record.valueCount != 0) {
        for (uint32_t i = 0; i < record.valueCount; ++i) {
            // Widening to int64_t first sign-extends negative values, so -1 becomes the 64-bit
            // all-ones varint that int32 encoding uses.
            PutVarint(nested, static_cast<uint64_t>(static_cast<int64_t>(record.values[i])));
        }
        PutDelimited(message, 11, nested.data(), nested.size());
    }
    PutDelimited(out, 1, message.data(), message.size());
}
