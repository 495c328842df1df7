// The name dictionary: the name list's line rules, string table validation and bounds,
// the answer for every lookup kind, and a conversion's scope installing and withdrawing its
// thread's lookup.
#include "names/name_dictionary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "names/name_hash.h"

namespace {

// Type names and objects as a command would supply them.
struct FakeSource : CNameSource {
    std::map<uint32_t, std::string> types;
    std::map<uint32_t, uint32_t> objects;  // object ID -> type hash

    const char* TypeName(uint32_t typeHash) const override
    {
        auto it = types.find(typeHash);
        return it != types.end() ? it->second.c_str() : nullptr;
    }
    const char* ObjectTypeName(uint32_t objectId) const override
    {
        auto it = objects.find(objectId);
        return it != objects.end() ? TypeName(it->second) : nullptr;
    }
};

void PutU32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        s.push_back(static_cast<char>(v >> (8 * i)));
    }
}

// A string table file: count, keys, offsets (given, or pointing at the strings that
// follow, each zero-terminated).
std::string TableBytes(const std::vector<std::pair<uint32_t, std::string>>& entries)
{
    std::string file;
    PutU32(file, static_cast<uint32_t>(entries.size()));
    for (const auto& e : entries) {
        PutU32(file, e.first);
    }
    uint32_t offset = static_cast<uint32_t>(4 + 8 * entries.size());
    for (const auto& e : entries) {
        PutU32(file, offset);
        offset += static_cast<uint32_t>(e.second.size() + 1);
    }
    for (const auto& e : entries) {
        file += e.second;
        file.push_back(0);
    }
    return file;
}

bool IndexBytes(StringTable& table, const std::string& bytes)
{
    CByteBuffer& buffer = table.Bytes();
    buffer.ZeroAll();
    EXPECT_TRUE(buffer.Grow(bytes.size()));
    if (!bytes.empty()) {
        std::memcpy(buffer.Data(), bytes.data(), bytes.size());
    }
    buffer.SetUsed(bytes.size());
    return table.Index();
}

std::string Str(const char* s)
{
    return s != nullptr ? std::string(s) : std::string("<null>");
}

}  // namespace

TEST(NameDictionary, NameListLinesBreakAtAnyRunOfCrAndLf)
{
    FakeSource source;
    for (const char* text :
         {"Alpha\r\nBeta\r\n\r\n  \r\nGamma", "Alpha\nBeta\n\n  \nGamma\n", "Alpha\rBeta\r  \rGamma\r"}) {
        NameDictionary dictionary;
        dictionary.SetNames(text);
        CNameScope names(dictionary, source);
        for (const char* name : {"Alpha", "Beta", "Gamma", "  "}) {
            EXPECT_EQ(Str(names.Lookup(NameHash(name), 0)), name) << text;
        }
        EXPECT_EQ(names.Lookup(0, 0), nullptr) << "blank lines are no names";
    }
}

TEST(NameDictionary, NameListKeepsEveryByteOfALine)
{
    FakeSource source;
    NameDictionary dictionary;
    dictionary.SetNames(
        "\xEF\xBB\xBF"
        "First\nSecond # not a comment\n");
    CNameScope names(dictionary, source);
    EXPECT_EQ(names.Lookup(NameHash("First"), 0), nullptr);
    EXPECT_EQ(Str(names.Lookup(NameHash("\xEF\xBB\xBF"
                                        "First"),
                               0)),
              "\xEF\xBB\xBF"
              "First");
    EXPECT_EQ(Str(names.Lookup(NameHash("Second # not a comment"), 0)), "Second # not a comment");
}

TEST(NameDictionary, LaterNameWithTheSameHashWins)
{
    ASSERT_EQ(NameHash("0000o"), NameHash("0Q1Q0"));
    FakeSource source;
    NameDictionary dictionary;
    dictionary.SetNames("0000o\nOther\n0Q1Q0\n");
    CNameScope names(dictionary, source);
    EXPECT_EQ(Str(names.Lookup(NameHash("0000o"), 0)), "0Q1Q0");
    EXPECT_EQ(Str(names.Lookup(NameHash("Other"), 0)), "Other");
}

TEST(StringTable, ValidatesTheCountAndBoundsEveryString)
{
    StringTable table;
    EXPECT_FALSE(IndexBytes(table, ""));
    EXPECT_FALSE(IndexBytes(table, std::string("\x00\x00\x00", 3)));
    EXPECT_TRUE(IndexBytes(table, std::string(4, '\0'))) << "four bytes with N = 0 are a valid, empty table";
    EXPECT_EQ(table.Lookup(0), nullptr);

    std::string promising = TableBytes({{1, "one"}});
    promising[0] = 2;  // two entries need 20 bytes before the strings
    EXPECT_FALSE(IndexBytes(table, promising.substr(0, 19)));
    EXPECT_EQ(table.Lookup(1), nullptr);
    std::string huge(16, '\0');
    huge[0] = huge[1] = huge[2] = huge[3] = '\xFF';  // 4 + 8 x 0xFFFFFFFF must not wrap
    EXPECT_FALSE(IndexBytes(table, huge));

    std::string file = TableBytes({{10, "ten"}, {20, "twenty"}, {10, "ten again"}, {30, "x"}, {40, "y"}});
    // Entry 30 points at the last byte of the file, entry 40 just past it.
    std::string last = "tail";
    file += last;  // "tail" runs to the end without a terminator
    uint32_t tailOffset = static_cast<uint32_t>(file.size() - last.size());
    uint32_t pastEnd = static_cast<uint32_t>(file.size());
    std::memcpy(&file[4 + 4 * 5 + 4 * 3], &tailOffset, 4);
    std::memcpy(&file[4 + 4 * 5 + 4 * 4], &pastEnd, 4);
    ASSERT_TRUE(IndexBytes(table, file));
    EXPECT_EQ(Str(table.Lookup(10)), "ten again");
    EXPECT_EQ(Str(table.Lookup(20)), "twenty");
    EXPECT_EQ(Str(table.Lookup(30)), "tail");
    EXPECT_EQ(table.Lookup(40), nullptr);
    EXPECT_EQ(table.Lookup(50), nullptr);
}

TEST(NameDictionary, AnswersEveryKind)
{
    const uint32_t typeHash = NameHash("cCrate");
    const uint32_t textId = NameHash("cTextID");
    const uint32_t stringHash = NameHash("cStringHash");
    const uint32_t stringHashRef = NameHash("cStringHashRef");
    const uint32_t hashKind = NameHash("cHash");
    const uint32_t pointerKind = NameHash("cPointer");
    FakeSource source;
    source.types[typeHash] = "cCrate";
    source.objects[77] = typeHash;
    source.objects[78] = NameHash("cUnknownType");
    // Types whose stored hash is not their name's: a name printed for one of those hashes
    // would be read back as another value.
    const uint32_t wrongKey = 4242;
    source.types[wrongKey] = "cWrongKey";
    source.types[NameHash("OnlyListed")] = "cAlsoWrong";
    source.objects[80] = wrongKey;

    NameDictionary dictionary;
    dictionary.SetNames("cCrate\nListed\nOnlyListed\n");
    // Ids entries whose text is not the hash of their key are no names either.
    ASSERT_TRUE(IndexBytes(dictionary.Ids(), TableBytes({{NameHash("Listed"), "from ids"},
                                                         {NameHash("Ids name"), "Ids name"},
                                                         {typeHash, "ids type"},
                                                         {wrongKey, "cWrongKey"}})));
    ASSERT_TRUE(IndexBytes(dictionary.En(), TableBytes({{NameHash("Listed"), "english"}})));
    CNameScope names(dictionary, source);

    struct Case {
        uint32_t hash;
        uint32_t kind;
        const char* expected;
    };
    const Case cases[] = {
        {0, kLookupObjectType, "NULL"},
        {77, kLookupObjectType, "cCrate"},
        {78, kLookupObjectType, "<null>"},
        {79, kLookupObjectType, "<null>"},
        {typeHash, kLookupObjectType, "<null>"},
        {NameHash("Listed"), kLookupText, "english"},
        {typeHash, kLookupText, "<null>"},
        {NameHash("OnlyListed"), kLookupText, "<null>"},
        {NameHash("Ids name"), textId, "Ids name"},
        {NameHash("Ids name"), stringHash, "Ids name"},
        {NameHash("Ids name"), stringHashRef, "Ids name"},
        {NameHash("Ids name"), hashKind, "<null>"},
        // The ids text does not hash back: the type database, then the name list.
        {NameHash("Listed"), textId, "Listed"},
        {NameHash("Listed"), stringHash, "Listed"},
        {typeHash, stringHashRef, "cCrate"},
        {NameHash("OnlyListed"), textId, "OnlyListed"},
        {typeHash, hashKind, "cCrate"},
        {NameHash("Listed"), hashKind, "Listed"},
        {typeHash, pointerKind, "cCrate"},
        {typeHash, kLookupObjectName, "cCrate"},
        {NameHash("OnlyListed"), kLookupObjectName, "OnlyListed"},
        {12345, hashKind, "<null>"},
        // A type name that is not the hash of its name is passed over, down to the number.
        {NameHash("OnlyListed"), hashKind, "OnlyListed"},
        {NameHash("OnlyListed"), pointerKind, "OnlyListed"},
        {wrongKey, hashKind, "<null>"},
        {wrongKey, pointerKind, "<null>"},
        {wrongKey, kLookupObjectName, "<null>"},
        {wrongKey, textId, "<null>"},
        // Comments print texts as they are.
        {80, kLookupObjectType, "cWrongKey"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Str(names.Lookup(c.hash, c.kind)), c.expected) << c.hash << " kind " << c.kind;
        EXPECT_EQ(Str(LookupNameFor(c.hash, c.kind)), c.expected) << "through the thread's lookup";
    }
    EXPECT_EQ(LookupName(1, 0, nullptr), nullptr);
}

TEST(NameDictionary, ScopeInstallsOnlyWhenTheDictionaryHasNamesAndWithdrawsAtItsEnd)
{
    FakeSource source;
    NameDictionary empty;
    {
        CNameScope names(empty, source);
        EXPECT_FALSE(names.IsInstalled());
        EXPECT_EQ(CurrentNameLookup().function, nullptr);
    }
    NameDictionary dictionary;
    dictionary.SetNames("");
    {
        CNameScope names(dictionary, source);
        EXPECT_TRUE(names.IsInstalled());
        EXPECT_EQ(CurrentNameLookup().function, &LookupName);
        EXPECT_EQ(CurrentNameLookup().context, &names);
        EXPECT_EQ(Str(LookupNameFor(0, kLookupObjectType)), "NULL");
        {
            // A scope inside another (a conversion started by a conversion) gives the
            // outer one back.
            CNameScope inner(dictionary, source);
            EXPECT_EQ(CurrentNameLookup().context, &inner);
        }
        EXPECT_EQ(CurrentNameLookup().context, &names);
    }
    EXPECT_EQ(CurrentNameLookup().function, nullptr);
    EXPECT_EQ(CurrentNameLookup().context, nullptr);
    dictionary.Release();
    EXPECT_FALSE(dictionary.HasNames());
}

TEST(NameDictionary, ThreadsShareADictionaryEachWithItsOwnSource)
{
    // Two conversions on two threads at once, one dictionary: each thread's lookups name
    // its own objects' types, never the other's.
    NameDictionary dictionary;
    dictionary.SetNames("Listed\n");
    FakeSource sources[2];
    sources[0].types[NameHash("cFirst")] = "cFirst";
    sources[0].objects[5] = NameHash("cFirst");
    sources[1].types[NameHash("cSecond")] = "cSecond";
    sources[1].objects[5] = NameHash("cSecond");
    const char* expected[2] = {"cFirst", "cSecond"};
    int wrong[2] = {0, 0};
    auto ask = [&](int k) {
        CNameScope names(dictionary, sources[k]);
        for (int i = 0; i < 20000; ++i) {
            if (Str(LookupNameFor(5, kLookupObjectType)) != expected[k] ||
                Str(LookupNameFor(NameHash("Listed"), kLookupPlainName)) != "Listed") {
                ++wrong[k];
            }
        }
    };
    std::thread first(ask, 0);
    std::thread second(ask, 1);
    first.join();
    second.join();
    EXPECT_EQ(wrong[0], 0);
    EXPECT_EQ(wrong[1], 0);
    EXPECT_EQ(CurrentNameLookup().function, nullptr) << "this thread asked for no names";
}
