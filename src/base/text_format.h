// Number and text helpers whose output must be the same bytes on every platform: the
// "%G" float form without the C library's printf, integers in decimal and hexadecimal
// without its format parsing, and ASCII case-insensitive comparison.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/string_buffer.h"

constexpr size_t kFloatTextSize = 40;

// Writes value as printf's "%.*G" with the given significant digits (1 to 17) would, and
// a terminator; returns the text's length. Infinities and NaN print as INF, -INF, NAN,
// -NAN. out must hold kFloatTextSize bytes.
size_t FormatFloatG(char* out, double value, int precision = 6);

// Writes a float as FormatFloatG(out, value, 6) does (the same bytes and terminator),
// straight from the float's bits: the six digits come from one exact scaled division with
// its remainder, not from the whole decimal expansion. out must hold kFloatTextSize bytes.
size_t FormatFloatG6(char* out, float value);

// Appends value as printf's "%llu" would.
void AppendUnsigned(CStringBufferA& out, uint64_t value);
// Appends value as printf's "%lld" would.
void AppendSigned(CStringBufferA& out, int64_t value);
// Appends value as printf's "%.*llX" would: upper-case digits, at least minDigits of them
// (1 to 16), zeros in front.
void AppendHex(CStringBufferA& out, uint64_t value, int minDigits = 1);

// Compares two zero-terminated texts with ASCII letters folded to lower case; <0, 0, >0.
int AsciiCompareNoCase(const char* a, const char* b);
