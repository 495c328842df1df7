// Writes the seed corpora of the fuzz targets from the fuzz schema: for every built-in
// type a text file with an object of each of its encoding variants, the object file that
// genbin makes of each variant it can encode, and type libraries of those types and of
// the schema's composites.
//   make_corpus CORPUS_FOLDER
#include <cstdio>
#include <cstring>

#include "app/file_io.h"
#include "data/object_writer.h"
#include "data/type_table.h"
#include "fuzz_schema.h"
#include "names/name_hash.h"
#include "format/escape.h"
#include "text/text_parser.h"
#include "types/builtin_type.h"
#include "format/type_hashes.h"

namespace {

// A value of the built-in type with a payload that is not all zeros.
void FillSample(CValueNode& node, const CBuiltinType& builtin, uint32_t salt)
{
    SetupNode(&node, builtin.NameHash(), 0, false, builtin.GetStorageType());
    const float floats[6] = {1.5f, -2.25f, 3.0f, 0.5f, 100.0f, -7.0f};
    switch (node.kind) {
    case kHashCBool:
        node.SetU8(1);
        break;
    case kHashCByte:
        node.SetU8(static_cast<uint8_t>(200 + salt));
        break;
    case kHashCShort:
        node.SetU16(static_cast<uint16_t>(0xFF38u + salt));
        break;
    case kHashCInt:
        node.SetU32(0xFFFE1DC0u + salt);
        break;
    case kHashCString:
        node.SetString(salt == 0 ? "hello \"world\"" : "x", salt == 0 ? 13 : 1);
        break;
    case kHashCHash:
        node.SetU32(salt == 0 ? 0x5u : 0x12345u + salt, 0);
        node.SetU32(0x77u, 1);
        break;
    default:
        for (int i = 0; i < 6; ++i) {
            node.SetF32(floats[i] + static_cast<float>(salt), i);
        }
        break;
    }
}

// The value as the text form quotes it.
void AppendValue(CStringBufferA& out, const CBuiltinType& builtin, const CFieldDesc& field, uint32_t salt)
{
    CValueNode node;
    std::memset(&node, 0, sizeof node);
    FillSample(node, builtin, salt);
    CStringBufferA text;
    CStringBufferA comment;
    builtin.WriteText(text, node, field, comment);
    if (node.kind == kHashCString) {
        node.SetString(nullptr, 0);
    }
    CStringBufferA escaped;
    EscapeString(escaped, text.Data());
    out.Append("\"");
    out.Append(escaped.Data());
    out.Append("\"");
}

// One object of a value type: the single field and both arrays.
void AppendObject(CStringBufferA& out, const CCompositeType& type, const CBuiltinType& builtin, uint32_t id)
{
    out.AppendFormat("%s %u {\r\n", type.name.Data(), id);
    out.Append("\tv = ");
    AppendValue(out, builtin, type.fields[0], 0);
    out.Append("\r\n\ta = [\r\n\t\t");
    AppendValue(out, builtin, type.fields[1], 1);
    out.Append("\r\n\t\t");
    AppendValue(out, builtin, type.fields[1], 2);
    out.Append("\r\n\t]\r\n\tb = [\r\n\t]\r\n}\r\n");
}

bool Write(const char* folder, const char* target, const char* name, const void* data, uint64_t size)
{
    CStringBufferA path;
    path.Format("%s/%s/%s", folder, target, name);
    if (!SaveFile(path.Data(), data, size)) {
        std::fprintf(stderr, "make_corpus: cannot write %s\n", path.Data());
        return false;
    }
    return true;
}

struct CWorld {
    CTypeDatabase database;
    CBuiltinTypeMap builtins;
};

// Parses text against the schema; the seeds must be valid.
bool Parse(const CWorld& world, const char* text, CObjectList& objects)
{
    CStringBufferA errors;
    if (!ParseObjects(objects, world.database, world.builtins, text, errors)) {
        std::fprintf(stderr, "make_corpus: seed text does not parse: %s\n%s", errors.Data(), text);
        return false;
    }
    return true;
}

// A library of the given types, in their order.
bool WriteLibrary(const char* folder, const char* name, const CCompositeType* const* types, int count)
{
    CTypeDatabase subset;
    for (int i = 0; i < count; ++i) {
        CCompositeType* copy = CTypeDatabase::NewType();
        if (copy == nullptr) {
            return false;
        }
        copy->name.Assign(types[i]->name.Data());
        copy->nameHash = types[i]->nameHash;
        copy->signature = types[i]->signature;
        for (const CFieldDesc& field : types[i]->fields) {
            CFieldDesc* to = copy->AddField();
            to->name.Assign(field.name.Data());
            to->nameHash = field.nameHash;
            to->typeHash = field.typeHash;
            to->encoding = field.encoding;
            to->intRange = field.intRange;
            to->floatRange = field.floatRange;
            to->maxCount = field.maxCount;
        }
        subset.Insert(copy);
    }
    CByteBuffer image;
    image.Grow(4);
    std::memcpy(image.Data(), "BILT", 4);
    image.SetUsed(4);
    return WriteTypeTable(subset, image) != 0 && Write(folder, "type_library", name, image.Data(), image.Used());
}

// The object of one variant, parsed and encoded; false when it does not encode.
bool EncodeVariant(const CWorld& world, const CCompositeType& type, const CBuiltinType& builtin, uint32_t id,
                   CStringBufferA& text, CByteBuffer& image, bool* parsed)
{
    text.Clear(false);
    AppendObject(text, type, builtin, id);
    CObjectList objects;
    *parsed = Parse(world, text.Data(), objects);
    return *parsed && SaveObjects(objects, world.database, world.builtins, image);
}

// A built-in type that encodes under an encoding nobody uses ignores the encoding: its
// first variant stands for all. The others get a seed for every variant.
bool WriteBuiltinSeeds(const CWorld& world, const char* folder, const CBuiltinType& builtin,
                       const CCompositeType** types, int* typeCount)
{
    CStringBufferA all;
    CStringBufferA one;
    CByteBuffer image;
    bool parsed = false;
    TStringBufferA<96> name;
    name.Format("%s_e9", builtin.Name());
    const CCompositeType* probe = world.database.Find(NameHash(name.Data()));
    bool sensitive = probe == nullptr || !EncodeVariant(world, *probe, builtin, 1, one, image, &parsed);
    for (unsigned variant = 0; FuzzVariantSuffix(variant) != nullptr && (sensitive || variant == 0); ++variant) {
        name.Format("%s_%s", builtin.Name(), FuzzVariantSuffix(variant));
        const CCompositeType* type = world.database.Find(NameHash(name.Data()));
        if (type == nullptr) {
            continue;
        }
        types[(*typeCount)++] = type;
        bool encoded = EncodeVariant(world, *type, builtin, variant + 1, one, image, &parsed);
        if (!parsed) {
            return false;
        }
        all.Append(one.Data());
        name.Append(".bin");
        if (encoded && !Write(folder, "object_file", name.Data(), image.Data(), image.Used())) {
            return false;
        }
    }
    name.Format("%s.txt", builtin.Name());
    return Write(folder, "text", name.Data(), all.Data(), all.Length());
}

// Texts of the composite types: a tree with inline objects, and the types that cannot
// be written.
const char* const kCompositeTexts[][2] = {
    {"tree.txt",
     "// a small tree\r\n"
     "Node 'Root' {\r\n"
     "\ti = \"1\"\r\n"
     "\tref = Node 7 { i = \"2\" ref = \"0\" kids = [] pair = { v = \"3\" a = [ \"4\" ] b = [] } }\r\n"
     "\tkids = [\r\n"
     "\t\t{ i = \"5\" ref = \"'Root'\" kids = [ { i = \"6\" ref = \"7\" kids = [] pair = { v = \"0\" a = [] b = [] } } "
     "]"
     " pair = { v = \"-1\" a = [] b = [ \"1\" \"2\" \"3\" ] } }\r\n"
     "\t]\r\n"
     "\tpair = { v = \"9\" a = [] b = [] }\r\n"
     "}\r\n"},
    {"loop.txt", "Loop 1 { self = { self = { } } }\r\nLoopA 2 { b = { c = { a = { } } } }\r\n"},
    {"holder.txt",
     "Holder 3 { odd = { i = \"1\" } node = { i = \"2\" ref = \"3\" kids = [] pair = { v = \"1\" a = [] b = [] } } "
     "}\r\n"},
    {"broken.txt", "Broken 4 { u = \"1\" s = \"x\" }\r\n"},
    {"supplementary.txt",
     "cCommandEventPair 5 { Logic = \"0\" EventToFire = \"5\" }\r\n"
     "cRagdollPartialControllerEntry 6 { RagdollPartialController = \"1\" RagdollBone = \"2\" }\r\n"},
};

// A string table file: the count, the keys, the offsets, then the strings; offsets and
// the count are taken as given, so malformed tables can be written too.
void AppendStringTable(CStringBufferA& out, uint32_t count, const uint32_t* keys, const uint32_t* offsets,
                       const char* strings, uint64_t stringsSize)
{
    auto append32 = [&out](uint32_t v) {
        char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                         static_cast<char>(v >> 24)};
        out.Append(bytes, 4);
    };
    append32(count);
    for (uint32_t i = 0; i < count; ++i) {
        append32(keys[i]);
    }
    for (uint32_t i = 0; i < count; ++i) {
        append32(offsets[i]);
    }
    out.Append(strings, stringsSize);
}

// A dictionary seed: the two 16-bit lengths of the fuzz target's input, then the parts.
bool WriteDictionarySeed(const char* folder, const char* name, const char* names, const CStringBufferA& ids,
                         const CStringBufferA& en)
{
    CStringBufferA seed;
    uint64_t namesSize = std::strlen(names);
    char lengths[4] = {static_cast<char>(namesSize), static_cast<char>(namesSize >> 8), static_cast<char>(ids.Length()),
                       static_cast<char>(ids.Length() >> 8)};
    seed.Append(lengths, 4);
    seed.Append(names, namesSize);
    seed.Append(ids.Data(), ids.Length());
    seed.Append(en.Data(), en.Length());
    return Write(folder, "dictionary", name, seed.Data(), seed.Length());
}

bool WriteDictionarySeeds(const char* folder)
{
    const uint32_t keys[] = {1, 2, NameHash("Crate"), 0xFFFFFFFFu};
    // Strings at 36, 40 and 50: "one", "two\nlines", and an unterminated last one.
    const char strings[] = "one\0two\nlines\0\xc3\xa9t\xc3\xa9";
    const uint64_t stringsSize = sizeof strings - 1;
    const uint32_t good[] = {36, 40, 50, 36};
    const uint32_t pastEnd[] = {36, 4000, 0xFFFFFFFFu, 58};
    CStringBufferA ids;
    CStringBufferA en;
    CStringBufferA none;
    AppendStringTable(ids, 4, keys, good, strings, stringsSize);
    AppendStringTable(en, 4, keys, pastEnd, strings, stringsSize);
    CStringBufferA empty;
    AppendStringTable(empty, 0, keys, good, "", 0);
    CStringBufferA tooMany;
    AppendStringTable(tooMany, 3, keys, good, "", 0);
    tooMany.Data()[0] = 9;
    return WriteDictionarySeed(folder, "tables.dict",
                               "Crate\r\nBarrel\nLamp\rcFuzzType\n\n\xef\xbb\xbf"
                               "Bom\n",
                               ids, en) &&
           WriteDictionarySeed(folder, "names_only.dict", "a\nb\r\n\r\n  \nsame\nsame", none, none) &&
           WriteDictionarySeed(folder, "empty_tables.dict", "", empty, tooMany);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_corpus CORPUS_FOLDER\n");
        return 2;
    }
    const char* folder = argv[1];
    static CWorld world;
    BuildFuzzSchema(world.database);
    BuildBuiltinTypeMap(world.builtins);
    static const CCompositeType* values[2048];
    int valueCount = 0;
    for (const CBuiltinType* builtin = BuiltinTypeRegistryHead(); builtin != nullptr; builtin = builtin->Next()) {
        if (!WriteBuiltinSeeds(world, folder, *builtin, values, &valueCount)) {
            return 1;
        }
    }
    if (!WriteLibrary(folder, "values.tl", values, valueCount)) {
        return 1;
    }
    for (const auto& seed : kCompositeTexts) {
        if (!Write(folder, "text", seed[0], seed[1], std::strlen(seed[1]))) {
            return 1;
        }
        CObjectList objects;
        CStringBufferA errors;
        // The loops and the broken types parse or not; what parses and encodes is a seed.
        if (ParseObjects(objects, world.database, world.builtins, seed[1], errors)) {
            CByteBuffer image;
            if (SaveObjects(objects, world.database, world.builtins, image)) {
                TStringBufferA<64> name;
                name.Assign(seed[0]);
                name.SetLength(name.Length() - 4);
                name.Append(".bin");
                if (!Write(folder, "object_file", name.Data(), image.Data(), image.Used())) {
                    return 1;
                }
            }
        }
    }
    const CCompositeType* composites[] = {
        world.database.Find(NameHash("Node")),    world.database.Find(NameHash("Loop")),
        world.database.Find(NameHash("LoopA")),   world.database.Find(NameHash("LoopB")),
        world.database.Find(NameHash("LoopC")),   world.database.Find(NameHash("Broken")),
        world.database.Find(kHashStringStorageB), world.database.Find(NameHash("Holder")),
        world.database.Find(NameHash("cInt_e0")),
    };
    return WriteLibrary(folder, "composites.tl", composites, 9) && WriteDictionarySeeds(folder) ? 0 : 1;
}
