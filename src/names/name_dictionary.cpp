// Name lookups: string tables answer in place from their file bytes, the name list from
// one copy of its text, composite types and objects through the command's name source.
#include "names/name_dictionary.h"

#include <cstring>

#include "base/little_endian.h"
#include "names/name_hash.h"

bool StringTable::Index()
{
    offsets_.Destroy();
    uint64_t size = bytes_.Used();
    if (size < 4) {
        Clear();
        return false;
    }
    uint64_t count = LoadLittleEndian32(bytes_.Data());
    // count is below 2^32, so 4 + 8 x count cannot overflow 64 bits.
    if (size < 4 + 8 * count || !bytes_.Grow(size + 1)) {
        Clear();
        return false;
    }
    // One zero byte after the file ends every string that runs to the end unterminated.
    bytes_.Data()[size] = 0;
    size_ = size;
    if (!offsets_.Rehash(count)) {
        Clear();
        return false;
    }
    const uint8_t* keys = bytes_.Data() + 4;
    const uint8_t* offsets = keys + 4 * count;
    for (uint64_t i = 0; i < count; ++i) {
        uint32_t* offset = offsets_.FindOrInsert(LoadLittleEndian32(keys + 4 * i));
        if (offset == nullptr) {
            Clear();
            return false;
        }
        *offset = LoadLittleEndian32(offsets + 4 * i);
    }
    return true;
}

const char* StringTable::Lookup(uint32_t hash) const
{
    const uint32_t* offset = offsets_.Find(hash);
    if (offset == nullptr || *offset >= size_) {
        return nullptr;
    }
    return reinterpret_cast<const char*>(bytes_.Data() + *offset);
}

void StringTable::Clear()
{
    offsets_.Destroy();
    bytes_.Release();
    size_ = 0;
}

bool NameDictionary::SetNames(const char* text)
{
    names_.Destroy();
    namesSet_ = false;
    namesText_.Clear(true);
    namesText_.Assign(text);
    if (namesText_.Failed()) {
        return false;
    }
    char* data = namesText_.Data();
    uint64_t length = namesText_.Length();
    uint64_t start = 0;
    for (uint64_t i = 0; i <= length; ++i) {
        if (i < length && data[i] != '\r' && data[i] != '\n') {
            continue;
        }
        // The line is data[start, i); a break byte becomes its terminator.
        data[i] = 0;
        if (i > start) {
            uint32_t* name = names_.FindOrInsert(NameHash(data + start, i - start));
            if (name == nullptr) {
                names_.Destroy();
                return false;
            }
            *name = static_cast<uint32_t>(start);
        }
        start = i + 1;
    }
    namesSet_ = true;
    return true;
}

void NameDictionary::Release()
{
    names_.Destroy();
    namesText_.Clear(true);
    namesSet_ = false;
    ids_.Clear();
    en_.Clear();
}

CNameScope::CNameScope(const NameDictionary& dictionary, const CNameSource& source)
    : dictionary_(dictionary), source_(source)
{
    if (dictionary.HasNames()) {
        previous_ = SetNameLookup({LookupName, this});
        installed_ = true;
    }
}

CNameScope::~CNameScope()
{
    if (installed_) {
        SetNameLookup(previous_);
    }
}

namespace {

// A name printed for a hash or an object ID is read back as its own name hash, so a
// candidate stands for the value only when it hashes to it.
const char* IfHashesTo(const char* name, uint32_t hash)
{
    return name != nullptr && NameHash(name) == hash ? name : nullptr;
}

}  // namespace

const char* NameDictionary::NameOf(uint32_t hash, const CNameSource* source) const
{
    if (source != nullptr) {
        if (const char* typeName = IfHashesTo(source->TypeName(hash), hash)) {
            return typeName;
        }
    }
    const uint32_t* offset = names_.Find(hash);
    return offset != nullptr ? IfHashesTo(namesText_.Data() + *offset, hash) : nullptr;
}

const char* NameDictionary::Lookup(uint32_t hash, uint32_t kind, const CNameSource* source) const
{
    // The two comment kinds print texts as they are; every other kind asks for a name
    // that the text stands for, which must hash back to the value.
    if (kind == kLookupObjectType) {
        if (hash == 0) {
            return "NULL";
        }
        return source != nullptr ? source->ObjectTypeName(hash) : nullptr;
    }
    if (kind == kLookupText) {
        return en_.Lookup(hash);
    }
    // The kinds the three string-hash types pass: their own type names' hashes.
    static const uint32_t kTextIdKind = NameHash("cTextID");
    static const uint32_t kStringHashKind = NameHash("cStringHash");
    static const uint32_t kStringHashRefKind = NameHash("cStringHashRef");
    if (kind == kTextIdKind || kind == kStringHashKind || kind == kStringHashRefKind) {
        if (const char* text = IfHashesTo(ids_.Lookup(hash), hash)) {
            return text;
        }
    }
    return NameOf(hash, source);
}

const char* LookupName(uint32_t hash, uint32_t kind, void* context)
{
    if (context == nullptr) {
        return nullptr;
    }
    return static_cast<const CNameScope*>(context)->Lookup(hash, kind);
}
