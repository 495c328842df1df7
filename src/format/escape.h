// The two escaping routines of the text form: names as extended identifiers between
// apostrophes, and string values between quotation marks. Bytes that are not valid UTF-8
// are written as a backslash, "x" and two upper-case hexadecimal digits, which the lexer
// reads back as that raw byte.
#pragma once

#include "base/string_buffer.h"

// Appends name between apostrophes, escaped.
void AppendExtendedIdentifier(CStringBufferA& out, const char* name);
// Replaces out with the escaped form of text (no quotes; apostrophes stay as they are).
void EscapeString(CStringBufferA& out, const char* text);
