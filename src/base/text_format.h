// Number and text helpers whose output must be the same bytes on every platform: the
// "%G" float form without the C library's printf, integers in decimal and hexadecimal
// without its format parsing, and ASCII case-insensitive comparison.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "base/little_endian.h"
#include "base/string_buffer.h"

constexpr size_t kFloatTextSize = 40;

// Writes value as printf's "%.*G" with the given significant digits (1 to 17) would, and
// a terminator; returns the text's length. Infinities and NaN print as INF, -INF, NAN,
// -NAN. out must hold kFloatTextSize bytes.
size_t FormatFloatG(char* out, double value, int precision = 6);

// Writes a float as FormatFloatG(out, value, 6) does (the same bytes and terminator),
// straight from the float's bits: whole sixteenths whose digits fit in six print their
// whole part and a fraction from a table; other values' six digits come from one exact
// scaled product or division with its remainder, not from the whole decimal expansion.
// out must hold kFloatTextSize bytes.
size_t FormatFloatG6(char* out, float value);

// The eight decimal digits of value (below 10^8), leading zeros included, as one number
// whose lowest byte holds the first digit: digit values 0 to 9, not characters. All the
// digits come from a few multiplications on the number's pieces side by side.
inline uint64_t EightDigitValues(uint32_t value)
{
    // Two four-digit halves in 32-bit lanes; n / 100 is (n * 5243) >> 19 for n below 10^4.
    uint64_t high = value / 10000;
    uint64_t halves = high | (uint64_t{value - 10000 * static_cast<uint32_t>(high)} << 32);
    uint64_t hundreds = ((halves * 5243) >> 19) & 0x0000007F0000007Fu;
    // Four two-digit pieces in 16-bit lanes; n / 10 is (n * 103) >> 10 for n below 100.
    uint64_t pairs = hundreds | ((halves - 100 * hundreds) << 16);
    uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Fu;
    return tens | ((pairs - 10 * tens) << 8);
}

// The text of each number below 1000 (one to three digits, the first in the lowest
// byte) with its length in the top byte.
struct CSmallDecimals {
    uint32_t text[1000] = {};
    constexpr CSmallDecimals()
    {
        for (uint32_t n = 0; n < 1000; ++n) {
            uint32_t length = n >= 100 ? 3 : (n >= 10 ? 2 : 1);
            uint32_t word = length << 24;
            for (uint32_t i = 0, rest = n; i < length; ++i, rest /= 10) {
                word |= ('0' + rest % 10) << (8 * (length - 1 - i));
            }
            text[n] = word;
        }
    }
};
inline constexpr CSmallDecimals kSmallDecimals;

// Writes value in decimal as printf's "%u" would, without a terminator, and returns the
// end of the digits; it may store up to 16 bytes from p.
inline char* PutDecimal(char* p, uint32_t value)
{
    constexpr uint64_t kZeros = 0x3030303030303030u;
    if (value < 1000) {
        uint32_t text = kSmallDecimals.text[value];
        StoreLittleEndian32(reinterpret_cast<uint8_t*>(p), text);
        return p + (text >> 24);
    }
    if (value >= 100000000u) {
        // One or two digits before the last eight.
        uint32_t high = value / 100000000u;
        value -= high * 100000000u;
        if (high >= 10) {
            *p++ = static_cast<char>('0' + high / 10);
            high %= 10;
        }
        *p++ = static_cast<char>('0' + high);
        StoreLittleEndian64(reinterpret_cast<uint8_t*>(p), EightDigitValues(value) | kZeros);
        return p + 8;
    }
    // The leading zeros are the lowest bytes that are zero (a zero value keeps one digit).
    uint64_t digits = EightDigitValues(value);
    uint32_t zeroBits = static_cast<uint32_t>(std::countr_zero(digits | (uint64_t{1} << 56))) & 56u;
    StoreLittleEndian64(reinterpret_cast<uint8_t*>(p), (digits | kZeros) >> zeroBits);
    return p + 8 - zeroBits / 8;
}

// Appends value as printf's "%llu" would.
void AppendUnsigned(CStringBufferA& out, uint64_t value);
// Appends value as printf's "%lld" would.
void AppendSigned(CStringBufferA& out, int64_t value);
// Appends value as printf's "%.*llX" would: upper-case digits, at least minDigits of them
// (1 to 16), zeros in front.
void AppendHex(CStringBufferA& out, uint64_t value, int minDigits = 1);

// Compares two zero-terminated texts with ASCII letters folded to lower case; <0, 0, >0.
int AsciiCompareNoCase(const char* a, const char* b);
