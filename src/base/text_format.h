// Number and text helpers whose output must be the same bytes on every platform: the
// "%G" float form without the C library's printf, and ASCII case-insensitive comparison.
#pragma once

#include <cstddef>

constexpr size_t kFloatTextSize = 40;

// Writes value as printf's "%.*G" with the given significant digits (1 to 17) would, and
// a terminator; returns the text's length. Infinities and NaN print as INF, -INF, NAN,
// -NAN. out must hold kFloatTextSize bytes.
size_t FormatFloatG(char* out, double value, int precision = 6);

// Compares two zero-terminated texts with ASCII letters folded to lower case; <0, 0, >0.
int AsciiCompareNoCase(const char* a, const char* b);
