// Fuzz target: the name dictionary's three files, loaded from bytes as the command loads
// them from disk, and asked for every key and name they hold under every lookup kind.
// Input: two 16-bit little-endian lengths, then that many bytes of "Hash.txt", that many
// of "zuz_stringtable_ids.cvs", and the rest is "zuz_stringtable_en.cvs".
#include <cstdint>
#include <cstring>

#include "fuzz_check.h"
#include "names/name_dictionary.h"
#include "names/name_hash.h"

namespace {

// Composite types and objects as a command would know them: one named type, and objects
// 1 and 2 of that type.
class CFuzzNameSource final : public CNameSource {
public:
    const char* TypeName(uint32_t typeHash) const override
    {
        return typeHash == NameHash("cFuzzType") ? "cFuzzType" : nullptr;
    }
    const char* ObjectTypeName(uint32_t objectId) const override
    {
        return objectId == 1 || objectId == 2 ? "cFuzzType" : nullptr;
    }
};

uint32_t Read32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A part of the input as the file it stands for.
bool LoadTable(StringTable& table, const uint8_t* data, uint64_t size)
{
    if (size != 0) {
        FUZZ_CHECK(table.Bytes().Grow(size));
        std::memcpy(table.Bytes().Data(), data, size);
    }
    table.Bytes().SetUsed(size);
    if (!table.Index()) {
        return false;
    }
    // Every key must answer with a whole string inside the loaded bytes, or nothing.
    uint32_t count = Read32(data);
    for (uint32_t i = 0; i < count; ++i) {
        if (const char* text = table.Lookup(Read32(data + 4 + 4 * static_cast<uint64_t>(i)))) {
            (void)std::strlen(text);
        }
    }
    return true;
}

const uint32_t kKinds[] = {kLookupObjectName, 1,           2,           kLookupText, kLookupObjectType,
                           0xEE05922Bu,       0x6AAD3A82u, 0x7B9A5791u, 0x8A8A6FB1u, 0xADE538BAu};

// Asks every kind for the hash; an answer is a whole string.
void AskAll(uint32_t hash)
{
    for (uint32_t kind : kKinds) {
        if (const char* name = LookupNameFor(hash, kind)) {
            (void)std::strlen(name);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) {
        return 0;
    }
    uint64_t namesSize = data[0] | (data[1] << 8);
    uint64_t idsSize = data[2] | (data[3] << 8);
    data += 4;
    size -= 4;
    namesSize = namesSize < size ? namesSize : size;
    idsSize = idsSize < size - namesSize ? idsSize : size - namesSize;
    uint64_t enSize = size - namesSize - idsSize;

    CFuzzNameSource source;
    NameDictionary dictionary;
    // The command reads Hash.txt followed by a zero byte; the names end at the first zero.
    CStringBufferA names;
    names.Assign(reinterpret_cast<const char*>(data), namesSize);
    dictionary.SetNames(names.Data());
    bool ids = LoadTable(dictionary.Ids(), data + namesSize, idsSize);
    bool en = LoadTable(dictionary.En(), data + namesSize + idsSize, enSize);
    {
        // The dictionary answers this thread while the scope lives.
        CNameScope scope(dictionary, source);
        FUZZ_CHECK(CurrentNameLookup().function != nullptr);

        // Every line is a name: asked by its hash, the type name or some line with that hash
        // comes back.
        const char* text = names.Data();
        uint64_t length = names.Length();
        for (uint64_t start = 0, i = 0; i <= length; ++i) {
            if (i < length && text[i] != '\r' && text[i] != '\n') {
                continue;
            }
            if (i > start) {
                uint32_t hash = NameHash(text + start, i - start);
                const char* name = LookupNameFor(hash, 0x8A8A6FB1u);
                FUZZ_CHECK(name != nullptr && NameHash(name) == hash);
                AskAll(hash);
            }
            start = i + 1;
        }
        if (ids && idsSize >= 4) {
            const uint8_t* table = data + namesSize;
            for (uint64_t i = 0, n = Read32(table); i < n; ++i) {
                AskAll(Read32(table + 4 + 4 * i));
            }
        }
        if (en && enSize >= 4) {
            const uint8_t* table = data + namesSize + idsSize;
            for (uint64_t i = 0, n = Read32(table); i < n; ++i) {
                AskAll(Read32(table + 4 + 4 * i));
            }
        }
        for (uint32_t hash : {0u, 1u, 2u, 3u, NameHash("cFuzzType")}) {
            AskAll(hash);
        }
    }
    dictionary.Release();
    FUZZ_CHECK(CurrentNameLookup().function == nullptr && CurrentNameLookup().context == nullptr);
    return 0;
}
