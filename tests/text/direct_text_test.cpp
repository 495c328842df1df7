// The direct text path against the reference one (loading value nodes, then the text
// writer): every built-in type in every encoding, alone and in arrays, nested, with and
// without a name lookup, must print the same bytes; what the direct path cannot print the
// same way, and every invalid object, it must refuse.
#include "text/direct_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/hash_map.h"
#include "data/object_loader.h"
#include "format/type_hashes.h"
#include "names/name_hash.h"
#include "support.h"
#include "text/text_writer.h"
#include "types/float_text.h"

namespace {

const CBuiltinTypeMap& Builtins()
{
    return TestTypeMap();
}

// A field with ranges that every encoding can use: integers -5 to 300 in steps of 3,
// floats -2.5 to 10 in eighths; odd encodings unsigned.
CFieldDesc* AddRangedField(CCompositeType* type, const char* name, uint32_t typeHash, uint32_t encoding = 0,
                           uint32_t maxCount = 0)
{
    CFieldDesc* field = AddField(type, name, typeHash, maxCount, encoding);
    field->intRange = CIntRange{-5, 300, 3};
    field->floatRange = CFloatRange{-2.5f, 10.0f, 0.125f};
    field->isUnsigned = (encoding & 1) != 0;
    return field;
}

// Names for a few hashes and IDs, installed while it lives.
class FakeNames {
public:
    FakeNames()
    {
        SetNameLookup({&Lookup, nullptr});
    }
    ~FakeNames() { SetNameLookup({}); }

private:
    static const char* Lookup(uint32_t hash, uint32_t kind, void*)
    {
        if (hash % 3 != 0) {
            return nullptr;
        }
        return kind == kLookupText ? "a text\nwith a break" : (kind == kLookupObjectType ? "cTarget" : "Name's");
    }
};

struct Pieces {
    std::string text;
    static void Take(void* context, const char* text, uint64_t length)
    {
        static_cast<Pieces*>(context)->text.append(text, length);
    }
};

// The reference text of data; false when loading or printing fails.
bool ReferenceText(const CTypeDatabase& database, const std::vector<uint8_t>& data, std::string* text,
                   uint64_t maxLength = UINT64_MAX)
{
    CObjectList objects;
    CBitReader reader(data.data(), data.size());
    if (!LoadObjects(objects, database, Builtins(), reader)) {
        return false;
    }
    CStringBufferA out;
    bool printed = GenerateText(objects, database, Builtins(), out, maxLength);
    text->assign(out.Data(), out.Length());
    return printed;
}

// The direct text of data, handed over in pieces of pieceSize bytes.
bool DirectText(const CTypeDatabase& database, const std::vector<uint8_t>& data, std::string* text,
                CDirectTextWriter::Failure* failure, uint64_t maxLength = UINT64_MAX, uint64_t pieceSize = 64)
{
    CDirectTextWriter writer(database, Builtins());
    Pieces pieces;
    bool written = writer.WriteText(data.data(), data.size(), maxLength, pieceSize, Pieces::Take, &pieces);
    *text = pieces.text;
    *failure = writer.LastFailure();
    return written;
}

// A small deterministic generator.
struct Random {
    uint64_t state;
    uint32_t Next()
    {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<uint32_t>(state >> 33);
    }
};

// One object of type hash typeHash whose fields are random bits: the bytes of the first
// prefix of the random stream that loads as one whole object, or empty when none does.
std::vector<uint8_t> RandomObject(const CTypeDatabase& database, uint32_t typeHash, Random& random)
{
    std::vector<uint8_t> data(8 + 96);
    std::memcpy(data.data(), &typeHash, 4);
    uint32_t id = random.Next() % 1000;
    std::memcpy(data.data() + 4, &id, 4);
    for (size_t i = 8; i < data.size(); ++i) {
        uint32_t r = random.Next();
        // Small bytes now and then, so that widths and lengths stay within the data.
        data[i] = static_cast<uint8_t>(r % 4 == 0 ? (r >> 8) % 5 : r >> 8);
    }
    CBitReader reader(data.data(), data.size());
    CObjectReader objects(database, Builtins(), reader);
    CValueNode* object = objects.Next();
    if (object == nullptr) {
        return {};
    }
    DestroyNode(object);
    data.resize((reader.Position() + 7) / 8);
    return data;
}

TEST(DirectText, PrintsWhatTheReferencePathPrintsForEveryBuiltInTypeAndEncoding)
{
    int compared = 0;
    for (bool names : {false, true}) {
        for (CBuiltinType* builtin = BuiltinTypeRegistryHead(); builtin != nullptr; builtin = builtin->Next()) {
            for (uint32_t encoding = 0; encoding <= 8; ++encoding) {
                CTypeDatabase database;
                CCompositeType* inner = database.CreateTypeIfAbsent("cInner", 0);
                AddRangedField(inner, "Value", builtin->NameHash(), encoding);
                AddRangedField(inner, "Flag", kHashCBool);
                CCompositeType* outer = database.CreateTypeIfAbsent("cOuter", 0);
                AddRangedField(outer, "Single", builtin->NameHash(), encoding);
                AddRangedField(outer, "Many", builtin->NameHash(), encoding, kUnboundedCount);
                AddRangedField(outer, "Inner", inner->nameHash);
                AddRangedField(outer, "Inners", inner->nameHash, 0, kUnboundedCount);
                Random random{builtin->NameHash() * 31u + encoding};
                FakeNames* installed = names ? new FakeNames : nullptr;
                for (int attempt = 0; attempt < 12; ++attempt) {
                    std::vector<uint8_t> data = RandomObject(database, outer->nameHash, random);
                    if (data.empty()) {
                        continue;
                    }
                    std::string reference;
                    std::string direct;
                    CDirectTextWriter::Failure failure;
                    bool printed = ReferenceText(database, data, &reference);
                    bool written = DirectText(database, data, &direct, &failure);
                    SCOPED_TRACE(std::string(builtin->Name()) + " encoding " + std::to_string(encoding) +
                                 (names ? " with names" : ""));
                    ASSERT_EQ(written, printed);
                    if (printed) {
                        EXPECT_EQ(direct, reference);
                        ++compared;
                    } else {
                        EXPECT_EQ(failure, CDirectTextWriter::Failure::kInvalid);
                    }
                }
                delete installed;
            }
        }
    }
    // Most types print in most encodings: the comparison must not pass by printing nothing.
    EXPECT_GT(compared, 500);
}

// A file of several objects of the example types: the pieces join into the whole text.
std::vector<uint8_t> ManyObjects(uint32_t count)
{
    CByteBuffer buffer;
    CBitWriter writer(buffer);
    for (uint32_t id = 1; id <= count; ++id) {
        writer.WriteBits(NameHash("cOuter"), 32);
        writer.WriteBits(id, 32);
        writer.WriteBits(id * 1000u, 32);  // Count
        writer.WriteVarUInt(id % 7);       // Values: a few floats
        for (uint32_t i = 0; i < id % 7; ++i) {
            writer.WriteFloat(0.1f * static_cast<float>(i));
        }
        writer.WriteBits(1, 32);  // Label: a marker, then the string
        writer.WriteString("say \"hi\"\n");
    }
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Used());
}

std::vector<uint8_t> ThreeObjects()
{
    return ManyObjects(3);
}

struct ThreeObjectTypes {
    CTypeDatabase database;
    ThreeObjectTypes()
    {
        CCompositeType* outer = database.CreateTypeIfAbsent("cOuter", 0);
        AddField(outer, "Count", kHashCInt);
        AddField(outer, "Values", kHashCFloat, kUnboundedCount);
        AddField(outer, "Label", kHashCString);
    }
};

TEST(DirectText, PiecesOfAnySizeJoinIntoTheWholeText)
{
    ThreeObjectTypes types;
    std::vector<uint8_t> data = ThreeObjects();
    std::string reference;
    ASSERT_TRUE(ReferenceText(types.database, data, &reference));
    EXPECT_NE(reference.find("\t\t\"0.1\"\r\n"), std::string::npos);
    EXPECT_NE(reference.find("\tLabel = \"say \\\"hi\\\"\\n\"\r\n"), std::string::npos);
    for (uint64_t pieceSize : {uint64_t{1}, uint64_t{100}, uint64_t{1} << 20}) {
        std::string direct;
        CDirectTextWriter::Failure failure;
        ASSERT_TRUE(DirectText(types.database, data, &direct, &failure, UINT64_MAX, pieceSize));
        EXPECT_EQ(direct, reference) << pieceSize;
    }
}

TEST(DirectText, RefusesWhatTheReferencePathRefuses)
{
    ThreeObjectTypes types;
    std::vector<uint8_t> whole = ThreeObjects();
    std::string reference;
    ASSERT_TRUE(ReferenceText(types.database, whole, &reference));
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        uint64_t maxLength;
    };
    std::vector<uint8_t> unknownType = whole;
    unknownType[0] ^= 1;
    std::vector<uint8_t> cut(whole.begin(), whole.end() - 6);
    // The first object's float count as a width of 31 bits: more elements than bits left.
    CByteBuffer header;
    CBitWriter writer(header);
    writer.WriteBits(NameHash("cOuter"), 32);
    writer.WriteBits(1, 32);
    writer.WriteBits(1000, 32);
    writer.WriteVarUInt(0x7FFFFFFFu);
    std::vector<uint8_t> tooMany(header.Data(), header.Data() + header.Used());
    tooMany.resize(tooMany.size() + 64, 0);
    const Case cases[] = {
        {"an unknown object type", unknownType, UINT64_MAX},
        {"data cut inside an object", cut, UINT64_MAX},
        {"more elements than bits left", tooMany, UINT64_MAX},
        {"text one byte past the limit", whole, reference.size() - 1},
    };
    for (const Case& c : cases) {
        std::string text;
        std::string direct;
        CDirectTextWriter::Failure failure;
        EXPECT_FALSE(ReferenceText(types.database, c.data, &text, c.maxLength)) << c.name;
        EXPECT_FALSE(DirectText(types.database, c.data, &direct, &failure, c.maxLength)) << c.name;
        EXPECT_EQ(failure, CDirectTextWriter::Failure::kInvalid) << c.name;
    }
    std::string direct;
    CDirectTextWriter::Failure failure;
    EXPECT_TRUE(DirectText(types.database, whole, &direct, &failure, reference.size()));
}

TEST(DirectText, LeavesTypesWithTwoFieldsOfOneNameHashToTheReferencePath)
{
    // The text writer finds a field's value by name hash, so both fields print the first
    // one's value: only the reference path prints that.
    CTypeDatabase database;
    CCompositeType* type = database.CreateTypeIfAbsent("cTwice", 0);
    AddField(type, "Same", kHashCInt);
    AddField(type, "Same", kHashCInt);
    CByteBuffer buffer;
    CBitWriter writer(buffer);
    writer.WriteBits(type->nameHash, 32);
    writer.WriteBits(7, 32);
    writer.WriteBits(1, 32);
    writer.WriteBits(2, 32);
    std::vector<uint8_t> data(buffer.Data(), buffer.Data() + buffer.Used());
    std::string reference;
    ASSERT_TRUE(ReferenceText(database, data, &reference));
    EXPECT_EQ(reference, "cTwice 7 {\r\n\tSame = \"1\"\r\n\tSame = \"1\"\r\n}\r\n");
    std::string direct;
    CDirectTextWriter::Failure failure;
    EXPECT_FALSE(DirectText(database, data, &direct, &failure));
    EXPECT_EQ(failure, CDirectTextWriter::Failure::kUnsupported);
}

TEST(DirectText, ResolvesTypesAsTheDatabaseStoodWhenItWasMade)
{
    // A type added afterwards (as the supplementary types are, for the names) is unknown
    // to loading, so an object of it is invalid on both paths.
    CTypeDatabase database;
    CDirectTextWriter writer(database, Builtins());
    CCompositeType* late = database.CreateTypeIfAbsent("cLate", 0);
    AddField(late, "Count", kHashCInt);
    CByteBuffer buffer;
    CBitWriter bits(buffer);
    bits.WriteBits(late->nameHash, 32);
    bits.WriteBits(1, 32);
    bits.WriteBits(5, 32);
    Pieces pieces;
    EXPECT_FALSE(writer.WriteText(buffer.Data(), buffer.Used(), UINT64_MAX, 64, Pieces::Take, &pieces));
    EXPECT_EQ(writer.LastFailure(), CDirectTextWriter::Failure::kInvalid);
}

TEST(DirectText, PartsOnThreadsJoinIntoTheWholeText)
{
    ThreeObjectTypes types;
    std::vector<uint8_t> data = ManyObjects(400);
    std::string reference;
    ASSERT_TRUE(ReferenceText(types.database, data, &reference));
    // As many parts as threads, and many more (taken a few at a time ahead of the one
    // handed over, their storage passed on).
    struct Split {
        unsigned jobs;
        uint64_t bytesPerPart;
    };
    const Split splits[] = {{1, 64}, {2, 64}, {3, 64}, {8, 64}, {2, data.size() / 2}, {3, data.size() / 3}};
    for (const Split& split : splits) {
        CDirectTextWriter writer(types.database, Builtins());
        Pieces pieces;
        bool startAgain = true;
        ASSERT_TRUE(writer.WriteTextInParts(data.data(), data.size(), UINT64_MAX, 256, Pieces::Take, &pieces,
                                            split.jobs, split.bytesPerPart, &startAgain))
            << split.jobs << " " << split.bytesPerPart;
        EXPECT_FALSE(startAgain);
        EXPECT_EQ(pieces.text, reference) << split.jobs << " " << split.bytesPerPart;
    }
    // The text limit and the node budget hold for the parts together, as for one pass.
    CDirectTextWriter writer(types.database, Builtins());
    Pieces pieces;
    bool startAgain = false;
    EXPECT_FALSE(writer.WriteTextInParts(data.data(), data.size(), reference.size() - 1, 256, Pieces::Take, &pieces, 4,
                                         64, &startAgain));
}

TEST(DirectText, PartsThatFailTellWhetherToStartAgain)
{
    ThreeObjectTypes types;
    std::vector<uint8_t> data = ManyObjects(400);
    struct Case {
        const char* name;
        size_t damaged;  // the byte whose type hash is broken
        bool startAgain;
    };
    // An object near the start is unknown to every pass; one in a later part is found by
    // its thread, whose start a single pass cannot confirm.
    const Case cases[] = {{"in the first part", 0, false}, {"in the last part", data.size() * 7 / 8, true}};
    for (const Case& c : cases) {
        std::vector<uint8_t> broken = data;
        for (size_t i = c.damaged; i < c.damaged + 40 && i < broken.size(); ++i) {
            broken[i] = 0xA5;
        }
        std::string reference;
        EXPECT_FALSE(ReferenceText(types.database, broken, &reference)) << c.name;
        CDirectTextWriter writer(types.database, Builtins());
        Pieces pieces;
        bool startAgain = !c.startAgain;
        EXPECT_FALSE(writer.WriteTextInParts(broken.data(), broken.size(), UINT64_MAX, 256, Pieces::Take, &pieces, 4,
                                             64, &startAgain))
            << c.name;
        EXPECT_EQ(startAgain, c.startAgain) << c.name;
    }
}

TEST(DirectText, GathersEachObjectsIdAndType)
{
    ThreeObjectTypes types;
    std::vector<uint8_t> data = ThreeObjects();
    CDirectTextWriter writer(types.database, Builtins());
    TArray<uint64_t> found;
    ASSERT_TRUE(writer.GatherObjects(data.data(), data.size(), found));
    ASSERT_EQ(found.Count(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(found[i], uint64_t{i + 1} << 32 | NameHash("cOuter"));
    }
    std::vector<uint8_t> cut(data.begin(), data.end() - 6);
    TArray<uint64_t> partial;
    EXPECT_FALSE(writer.GatherObjects(cut.data(), cut.size(), partial));
}

// Names for hashes divisible by 3: the context's text.
const char* NamedAfterContext(uint32_t hash, uint32_t, void* context)
{
    return hash % 3 == 0 ? static_cast<const char*>(context) : nullptr;
}

struct NamedObjectTypes {
    CTypeDatabase database;
    NamedObjectTypes()
    {
        CCompositeType* type = database.CreateTypeIfAbsent("cNamed", 0);
        AddField(type, "Key", kHashCHash);
        AddField(type, "Values", kHashCFloat, kUnboundedCount);
    }
};

// Objects whose keys are named every other time and whose floats need more than six
// digits to read back.
std::vector<uint8_t> NamedObjects(uint32_t count)
{
    CByteBuffer buffer;
    CBitWriter writer(buffer);
    for (uint32_t id = 1; id <= count; ++id) {
        writer.WriteBits(NameHash("cNamed"), 32);
        writer.WriteBits(id, 32);
        writer.WriteBits(id * 3 + id % 2, 32);
        writer.WriteVarUInt(2);
        writer.WriteFloat(static_cast<float>(id) / 3.0f);
        writer.WriteFloat(static_cast<float>(id) / 7.0f);
    }
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Used());
}

TEST(DirectText, ConversionsOnTwoThreadsKeepTheirOwnNamesAndFloatMode)
{
    // Each thread asks its own names and prints floats in its own mode, and a conversion
    // split over threads hands both to its helpers: two conversions on two threads at
    // once each print what they print alone.
    NamedObjectTypes types;
    std::vector<uint8_t> data = NamedObjects(300);
    struct Setting {
        const char* name;
        bool lossless;
        std::string reference;
        std::string direct;
    };
    Setting settings[2] = {{"FirstName", true, {}, {}}, {"SecondName", false, {}, {}}};
    auto convert = [&](const Setting& setting, std::string* reference, std::string* direct) {
        CNameLookupScope names({NamedAfterContext, const_cast<char*>(setting.name)});
        CFloatTextModeScope mode(setting.lossless);
        bool printed = ReferenceText(types.database, data, reference);
        CDirectTextWriter writer(types.database, Builtins());
        Pieces pieces;
        bool startAgain = false;
        bool written = writer.WriteTextInParts(data.data(), data.size(), UINT64_MAX, 256, Pieces::Take, &pieces, 3,
                                               64, &startAgain);
        *direct = pieces.text;
        return printed && written;
    };
    for (Setting& setting : settings) {
        ASSERT_TRUE(convert(setting, &setting.reference, &setting.direct)) << setting.name;
        EXPECT_EQ(setting.direct, setting.reference) << setting.name;
        EXPECT_NE(setting.reference.find(setting.name), std::string::npos) << setting.name;
    }
    EXPECT_NE(settings[0].reference.find("\"0.33333334\""), std::string::npos);
    EXPECT_NE(settings[1].reference.find("\"0.333333\""), std::string::npos);
    EXPECT_EQ(settings[1].reference.find("0.33333334"), std::string::npos);
    EXPECT_EQ(CurrentNameLookup().function, nullptr);
    EXPECT_FALSE(LosslessFloatText());

    int differed[2] = {0, 0};
    auto repeat = [&](int k) {
        for (int round = 0; round < 20; ++round) {
            std::string reference;
            std::string direct;
            if (!convert(settings[k], &reference, &direct) || reference != settings[k].reference ||
                direct != settings[k].direct) {
                ++differed[k];
            }
        }
    };
    std::thread first(repeat, 0);
    std::thread second(repeat, 1);
    first.join();
    second.join();
    EXPECT_EQ(differed[0], 0);
    EXPECT_EQ(differed[1], 0);
}

}  // namespace
