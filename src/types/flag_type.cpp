// The operations shared by all flag types, whatever their width: the mask's bits and its
// text as a comma-separated list of names.
#include "types/flag_type.h"

#include <cstring>

#include "base/text_format.h"
#include "format/bit_stream.h"
#include "format/value_node.h"
#include "format/lexer.h"
#include "types/value_change.h"

namespace {

// Every byte with ASCII upper-case letters made lower case.
struct CFoldTable {
    unsigned char of[256] = {};

    constexpr CFoldTable()
    {
        for (int c = 0; c < 256; ++c) {
            of[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        }
    }
};

constexpr CFoldTable kFold;

unsigned char FoldCase(char c)
{
    return kFold.of[static_cast<unsigned char>(c)];
}

// A hash of the length and of the first, middle and last bytes with ASCII letters folded
// to lower case: names of one table seldom share all four, and the probe compares the
// whole name anyway.
uint32_t FoldedHash(const char* word, uint64_t length)
{
    if (length == 0) {
        return 0;
    }
    uint32_t h = static_cast<uint32_t>(length);
    h = h * 31 + FoldCase(word[0]);
    h = h * 31 + FoldCase(word[length / 2]);
    h = h * 31 + FoldCase(word[length - 1]);
    h *= 0x9E3779B1u;
    return h ^ (h >> 15);
}

// Whether the word (length bytes) equals the terminated name, case ignored.
bool EqualsNoCase(const char* word, uint64_t length, const char* name)
{
    for (uint64_t i = 0; i < length; ++i) {
        if (name[i] == 0 || FoldCase(word[i]) != FoldCase(name[i])) {
            return false;
        }
    }
    return name[length] == 0;
}

uint64_t NameLength(const char* name)
{
    uint64_t length = 0;
    while (name[length] != 0) {
        ++length;
    }
    return length;
}

}  // namespace

CFlagNameIndex::CFlagNameIndex(const CFlagName* names) : names_(names)
{
    uint32_t count = 0;
    while (names[count].name != nullptr) {
        if (++count > kMaxIndexed) {
            indexed_ = false;
            return;
        }
    }
    // Entries are entered last to first, so an entry's bits can take in those of the
    // later entries of the same name, which then leave the slot to it.
    for (uint32_t i = count; i-- > 0;) {
        const char* name = names[i].name;
        uint64_t length = NameLength(name);
        bits_[i] = names[i].bits;
        lengths_[i] = length;
        for (uint32_t slot = FoldedHash(name, length) % kSlots;; slot = (slot + 1) % kSlots) {
            if (slots_[slot] == 0) {
                slots_[slot] = static_cast<uint8_t>(i + 1);
                break;
            }
            uint32_t other = slots_[slot] - 1u;
            if (EqualsNoCase(name, length, names[other].name)) {
                bits_[i] |= bits_[other];
                slots_[slot] = static_cast<uint8_t>(i + 1);
                break;
            }
        }
    }
}

bool CFlagNameIndex::Find(const char* word, uint64_t length, uint32_t* bits) const
{
    if (!indexed_) {
        bool found = false;
        for (const CFlagName* entry = names_; entry->name != nullptr; ++entry) {
            if (EqualsNoCase(word, length, entry->name)) {
                *bits = found ? *bits | entry->bits : entry->bits;
                found = true;
            }
        }
        return found;
    }
    for (uint32_t slot = FoldedHash(word, length) % kSlots; slots_[slot] != 0; slot = (slot + 1) % kSlots) {
        uint32_t entry = slots_[slot] - 1u;
        // Texts mostly write a name as the table does: the exact bytes first.
        if (lengths_[entry] == length && (std::memcmp(word, names_[entry].name, length) == 0 ||
                                          EqualsNoCase(word, length, names_[entry].name))) {
            *bits = bits_[entry];
            return true;
        }
    }
    return false;
}

bool WriteFlagBinary(CBitWriter& writer, const CValueNode& value, uint32_t bits)
{
    writer.WriteBits(value.U32(), bits);
    return !writer.Failed();
}

bool ReadFlagBinary(CBitReader& reader, CValueNode& value, uint32_t bits)
{
    value.SetU32(reader.ReadBits(bits));
    return !reader.Failed();
}

void WriteFlagText(CStringBufferA& text, const CValueNode& value, const CFlagName* names)
{
    text.Clear(false);
    uint32_t mask = value.U32();
    uint32_t printed = 0;
    bool first = true;
    for (const CFlagName* entry = names; entry->name != nullptr; ++entry) {
        // A name prints when all its bits are set, unless earlier names printed them all.
        if ((mask & entry->bits) == entry->bits && (printed & entry->bits) != entry->bits) {
            if (!first) {
                text.AppendChar(',');
            }
            text.Append(entry->name);
            first = false;
            printed |= entry->bits;
        }
    }
}

bool ParseFlagText(CLexer& lexer, CValueNode& value, const CFlagNameIndex& names, CValueChange* change)
{
    uint32_t token = lexer.NextToken();
    uint32_t mask = 0;
    // The names no entry knows, for the change.
    TStringBufferA<64> unknown;
    uint32_t unknownCount = 0;
    if (token != TOKEN_EOF) {
        for (;;) {
            if (token != TOKEN_IDENTIFIER) {
                return false;
            }
            const CStringBufferA& word = lexer.IdentifierText();
            uint32_t bits = 0;
            bool known = names.Find(word.Data(), word.Length(), &bits);
            if (known) {
                mask |= bits;
            }
            if (!known && change != nullptr) {
                if (unknownCount++ != 0) {
                    unknown.Append(", ");
                }
                unknown.Append(word.Data());
            }
            token = lexer.NextToken();
            if (token == TOKEN_EOF) {
                break;
            }
            if (token != TOKEN_COMMA) {
                return false;
            }
            token = lexer.NextToken();
        }
    }
    value.SetU32(mask);
    if (unknownCount != 0) {
        NoteChange(change, unknownCount == 1 ? "unknown flag name %s dropped" : "unknown flag names %s dropped",
                   unknown.Data());
        WriteFlagText(change->stored, value, names.Names());
    }
    return true;
}
