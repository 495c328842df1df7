// The two escaping routines of the text form: names as extended identifiers between
// apostrophes, and string values between quotation marks. Bytes that are not valid UTF-8
// are written as a backslash, "x" and two upper-case hexadecimal digits, which the lexer
// reads back as that raw byte.
#pragma once

#include "base/string_buffer.h"

// Appends name between apostrophes, escaped.
void AppendExtendedIdentifier(CStringBufferA& out, const char* name);
// The same for length bytes of name, which may hold zero bytes (written as \x00).
void AppendExtendedIdentifier(CStringBufferA& out, const char* name, uint64_t length);
// Replaces out with the escaped form of text (no quotes; apostrophes stay as they are).
void EscapeString(CStringBufferA& out, const char* text);

// True when the lexer reads the length bytes of name back as this same identifier: an
// ASCII letter or "_", then ASCII letters, digits, "_" or "@", and neither "true" nor
// "false".
bool IsPlainIdentifier(const char* name, uint64_t length);
// Appends a type or field name as the text writes it: as it stands when it is a plain
// identifier, else as an extended identifier (which the parser takes wherever a type or
// field name stands), so that every name reads back as itself.
void AppendName(CStringBufferA& out, const char* name, uint64_t length);
