// TFlagCoreType<N>: the flag types, bit masks of N bits whose text is the list of the
// names of their bits ("LEFT,RIGHT"), each type with its own value-name table. Values are
// held as one 32-bit cHash word.
#pragma once

#include <cstdint>

#include "types/builtin_type.h"
#include "types/flag_names.h"
#include "format/type_hashes.h"

// A flag type's names by hash, case ignored: built once per type, so a name costs one
// probe and one comparison instead of a pass over the table.
class CFlagNameIndex {
public:
    explicit CFlagNameIndex(const CFlagName* names);

    // The bits of every table entry whose name equals the word (length bytes, case
    // ignored); false, bits untouched, when none does.
    bool Find(const char* word, uint64_t length, uint32_t* bits) const;
    const CFlagName* Names() const { return names_; }

private:
    // Open addressing with linear probing, at most half full: 64 names per table. A
    // larger table (none today) is searched entry by entry instead.
    static constexpr uint32_t kSlots = 128;
    static constexpr uint32_t kMaxIndexed = kSlots / 2;

    const CFlagName* names_;
    bool indexed_ = true;
    // 1 + the entry a slot holds, 0 for an empty slot.
    uint8_t slots_[kSlots] = {};
    // Per entry: the bits of it and of every later entry with the same name.
    uint32_t bits_[kMaxIndexed] = {};
    // Per entry: the length of its name.
    uint64_t lengths_[kMaxIndexed] = {};
};

// The low bits of the mask in bits bits; whether the writer holds.
bool WriteFlagBinary(CBitWriter& writer, const CValueNode& value, uint32_t bits);
// The mask from bits bits (0 when the read fails); whether the reader holds.
bool ReadFlagBinary(CBitReader& reader, CValueNode& value, uint32_t bits);
// The names of the table's entries whose bits are all set and not all printed yet,
// joined by commas; the mask 0 gives an empty text.
void WriteFlagText(CStringBufferA& text, const CValueNode& value, const CFlagName* names);
// Names separated by commas (case ignored, unknown names add nothing), or nothing at all.
// An unknown name is a change (when change is not null): the mask is printed without it.
bool ParseFlagText(CLexer& lexer, CValueNode& value, const CFlagNameIndex& names, CValueChange* change = nullptr);

template <int N>
class TFlagCoreType : protected CBuiltinType {
    static_assert(N >= 1 && N <= 31, "flag masks are 1 to 31 bits wide");

public:
    TFlagCoreType(const char* name, const CFlagName* names) : CBuiltinType(name), names_(names), index_(names) {}
    ~TFlagCoreType() override = default;

    bool WriteBinary(CBitWriter& writer, const CFieldDesc&, const CValueNode& value) const override
    {
        return WriteFlagBinary(writer, value, N);
    }
    bool ReadBinary(CBitReader& reader, const CFieldDesc&, CValueNode& value) const override
    {
        return ReadFlagBinary(reader, value, N);
    }
    bool ParseCheckedText(CLexer& lexer, CValueNode& value, const CFieldDesc&, CValueChange* change) const override
    {
        return ParseFlagText(lexer, value, index_, change);
    }
    bool WriteText(CStringBufferA& text, const CValueNode& value, const CFieldDesc&, CStringBufferA&) const override
    {
        WriteFlagText(text, value, names_);
        return true;
    }
    uint32_t GetStorageType() const override { return kHashCHash; }
    const CFlagNameIndex* FlagNames(uint32_t* width) const override
    {
        *width = N;
        return &index_;
    }

private:
    const CFlagName* names_;
    CFlagNameIndex index_;
};
