// Decimal numbers read from text, as exact binary floating point: the conversion of a
// decimal number to the nearest double, and the narrowing of a double to the nearest
// float.
#pragma once

#include <cstdint>

// A decimal number in parts: sign, integer part, then after the point
// fractionLeadingZeros zeros and the digits of fractionDigits, times 10^exponent.
struct CDecimalNumber {
    bool negative = false;
    uint64_t integerPart = 0;
    uint64_t fractionLeadingZeros = 0;
    uint64_t fractionDigits = 0;
    int32_t exponent = 0;
};

// The double nearest to the number (correctly rounded); infinity or zero, signed, beyond
// the double range.
double DecimalToDouble(const CDecimalNumber& number);

// The same number from its own text, as the lexer read it: an optional "-", digits,
// optionally "." and digits (or a bare "."), optionally "e" or "E", a sign and digits.
// Converted straight from the text when the number is not simple; a text in any other
// form is rebuilt from the parts.
double DecimalToDouble(const CDecimalNumber& number, const char* text, uint64_t length);

// digits / 10^fractionLength when one correctly rounded division gives it: digits at
// most 2^53 and fractionLength at most 22 (both exact doubles). False otherwise.
bool ExactQuotientToDouble(uint64_t digits, uint64_t fractionLength, double* value);

// A number's text converted with correct rounding; false when the text is not wholly
// such a number (an optional "-", digits, an optional fraction and exponent) or lies
// beyond the double range.
bool DecimalTextToDouble(const char* text, uint64_t length, double* value);

// The value of the decimal digits [begin, end), at least one and nothing else; false
// when it does not fit in 64 bits.
bool DecimalDigitsToUInt64(const char* begin, const char* end, uint64_t* value);

// The float nearest to a double (rounding as the hardware does), infinite beyond the
// float range instead of undefined.
float DoubleToFloat(double d);
