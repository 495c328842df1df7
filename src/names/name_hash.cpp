// The name hash: each byte is added as a signed value, so bytes 0x80 to 0xFF add -128 to -1.
#include "names/name_hash.h"

namespace {

constinit thread_local CNameLookup tLookup;

}  // namespace

CNameLookup CurrentNameLookup()
{
    return tLookup;
}

CNameLookup SetNameLookup(CNameLookup lookup)
{
    CNameLookup previous = tLookup;
    tLookup = lookup;
    return previous;
}

const char* LookupNameFor(uint32_t hash, uint32_t kind)
{
    const CNameLookup& lookup = tLookup;
    return lookup.function != nullptr ? lookup.function(hash, kind, lookup.context) : nullptr;
}

uint32_t NameHash(const char* name)
{
    uint32_t h = 0;
    for (const char* p = name; *p != 0; ++p) {
        h = h * 65599u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    }
    return h;
}

uint32_t NameHash(const char* name, uint64_t count)
{
    uint32_t h = 0;
    for (uint64_t i = 0; i < count; ++i) {
        h = h * 65599u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(name[i])));
    }
    return h;
}
