// The two escaping routines of the text form: names as extended identifiers between
// apostrophes, and string values between quotation marks. Bytes that are not valid UTF-8
// are written as a backslash, "x" and two upper-case hexadecimal digits, which the lexer
// reads back as that raw byte.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/string_buffer.h"

// Appends name between apostrophes, escaped.
void AppendExtendedIdentifier(CStringBufferA& out, const char* name);
// The same for length bytes of name, which may hold zero bytes (written as \x00); a zero
// byte must follow them (as it does in every string buffer).
void AppendExtendedIdentifier(CStringBufferA& out, const char* name, uint64_t length);
// Replaces out with the escaped form of text (no quotes; apostrophes stay as they are).
void EscapeString(CStringBufferA& out, const char* text);
// Appends the escaped form of length bytes of text to out.
void AppendEscapedString(CStringBufferA& out, const char* text, uint64_t length);

namespace escape_detail {

// What a byte may be in a plain identifier: its start (an ASCII letter or "_"), only a
// later character (a digit or "@"), or neither (0).
constexpr uint8_t kNameStart = 1;
constexpr uint8_t kNameMore = 2;

struct NameClasses {
    uint8_t of[256];
};

constexpr NameClasses MakeNameClasses()
{
    NameClasses classes{};
    for (int c = 0; c < 256; ++c) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') {
            classes.of[c] = kNameStart;
        } else if ((c >= '0' && c <= '9') || c == '@') {
            classes.of[c] = kNameMore;
        }
    }
    return classes;
}

inline constexpr NameClasses kNameClasses = MakeNameClasses();

}  // namespace escape_detail

// True when the lexer reads the length bytes of name back as this same identifier: an
// ASCII letter or "_", then ASCII letters, digits, "_" or "@", and neither "true" nor
// "false". Inline: every field line of a text asks it.
inline bool IsPlainIdentifier(const char* name, uint64_t length)
{
    using escape_detail::kNameClasses;
    if (length == 0 || kNameClasses.of[static_cast<unsigned char>(name[0])] != escape_detail::kNameStart) {
        return false;
    }
    for (uint64_t i = 1; i < length; ++i) {
        if (kNameClasses.of[static_cast<unsigned char>(name[i])] == 0) {
            return false;
        }
    }
    // The two keywords read as themselves, not as names.
    return !(length == 4 && std::memcmp(name, "true", 4) == 0) && !(length == 5 && std::memcmp(name, "false", 5) == 0);
}

// Appends a type or field name as the text writes it: as it stands when it is a plain
// identifier, else as an extended identifier (which the parser takes wherever a type or
// field name stands), so that every name reads back as itself. A zero byte must follow
// the name.
inline void AppendName(CStringBufferA& out, const char* name, uint64_t length)
{
    if (IsPlainIdentifier(name, length)) {
        out.Append(name, length);
    } else {
        AppendExtendedIdentifier(out, name, length);
    }
}

// The character a backslash and c stand for, for the escapes that stand for one ASCII
// character (\" \' \\ \b \f \n \r \t); -1 for every other c.
inline int32_t SimpleEscape(int32_t c)
{
    switch (c) {
    case '"':
    case '\'':
    case '\\':
        return c;
    case 'b':
        return 8;
    case 'f':
        return 12;
    case 'n':
        return 10;
    case 'r':
        return 13;
    case 't':
        return 9;
    default:
        return -1;
    }
}
