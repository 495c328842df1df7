// Decimal to double: one exact operation when the number is simple, else the C++
// library's correctly rounded conversion of the number's text.
#include "base/decimal.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "base/string_buffer.h"

namespace {

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr uint64_t kExactIntegerLimit = uint64_t{1} << 53;

template <typename T>
void AppendDecimal(CStringBufferA& out, T value)
{
    char digits[24];
    std::to_chars_result result = std::to_chars(digits, digits + sizeof(digits), value);
    out.Append(digits, static_cast<uint64_t>(result.ptr - digits));
}

uint32_t DecimalDigitCount(uint64_t value)
{
    uint32_t count = 1;
    while (value >= 10) {
        value /= 10;
        ++count;
    }
    return count;
}

// The number integerPart, then `zeros` zeros and the digits of fraction after the point,
// times 10^exponent, when one correctly rounded operation gives it: all its digits as an
// integer of at most 2^53 and a power of ten of at most 10^22 to multiply or divide by,
// both exact doubles. False when the number is not that simple.
bool SimpleDecimalToDouble(uint64_t integerPart, uint64_t fraction, uint64_t zeros, int64_t exponent, double* value)
{
    uint64_t digits = integerPart;
    int64_t scale = 0;  // the number is digits / 10^scale
    if (fraction != 0) {
        uint64_t fractionLength = zeros + DecimalDigitCount(fraction);
        if (fractionLength > 40) {
            return false;
        }
        for (uint64_t i = 0; i < fractionLength; ++i) {
            if (digits > kExactIntegerLimit / 10) {
                return false;
            }
            digits *= 10;
        }
        digits += fraction;
        scale = static_cast<int64_t>(fractionLength);
    }
    if (digits > kExactIntegerLimit) {
        return false;
    }
    scale -= exponent;
    double exact = static_cast<double>(digits);
    if (scale >= 0 && scale <= 22) {
        *value = exact / kPowersOfTen[scale];
        return true;
    }
    if (scale < 0 && scale >= -22) {
        *value = exact * kPowersOfTen[-scale];
        return true;
    }
    return false;
}

// Too large or too small for a double: infinity or zero, signed, by where the first
// significant digit stands.
double OutOfRange(const CDecimalNumber& number)
{
    int64_t leading = 0;
    if (number.integerPart != 0) {
        leading = static_cast<int64_t>(DecimalDigitCount(number.integerPart)) - 1 + number.exponent;
    } else {
        leading = number.exponent - static_cast<int64_t>(number.fractionLeadingZeros) - 1;
    }
    double value = leading > 0 ? HUGE_VAL : 0.0;
    return number.negative ? -value : value;
}

// Zeros after an integer part that are kept. Every double and every halfway point between
// two is a multiple of 2^-1075, so a number I x 10^E (I from 1 to 2^64) within the double
// range that is none of them lies at least about 10^-650 times itself away from each; a
// fraction after this many zeros moves it by less than 10^-1200 times itself, so it only
// says that the number lies just above I x 10^E, as this many zeros and the same digits
// say too. (Far below the range, both round to zero.)
constexpr uint64_t kKeptFractionZeros = 1200;
// Beyond this the value is zero whatever the digits: the exponent need not go lower.
constexpr uint64_t kMovedFractionZeros = uint64_t{1} << 40;

// The decimal text sign, integer part, ".", leading zeros and fraction digits, "e",
// exponent, converted with correct rounding. Without an integer part the zeros go into
// the exponent; after one, more than kKeptFractionZeros change nothing. The text so fits
// the buffer's own storage (no allocation that could fail), and no digit that matters is
// cut.
double RebuiltToDouble(const CDecimalNumber& number)
{
    TStringBufferA<static_cast<int>(kKeptFractionZeros) + 80> text;
    if (number.negative) {
        text.AppendChar('-');
    }
    AppendDecimal(text, number.integerPart);
    text.AppendChar('.');
    int64_t exponent = number.exponent;
    if (number.integerPart == 0) {
        uint64_t zeros = number.fractionLeadingZeros;
        exponent -= static_cast<int64_t>(zeros < kMovedFractionZeros ? zeros : kMovedFractionZeros);
    } else if (number.fractionDigits != 0) {
        static const char kZeros[] = "0000000000000000000000000000000000000000";
        const uint64_t chunk = sizeof(kZeros) - 1;
        for (uint64_t zeros = number.fractionLeadingZeros < kKeptFractionZeros ? number.fractionLeadingZeros
                                                                                : kKeptFractionZeros;
             zeros != 0;) {
            uint64_t count = zeros < chunk ? zeros : chunk;
            text.Append(kZeros, count);
            zeros -= count;
        }
    }
    AppendDecimal(text, number.fractionDigits);
    text.AppendChar('e');
    AppendDecimal(text, exponent);

    double value = 0.0;
    std::from_chars_result result = std::from_chars(text.Data(), text.Data() + text.Length(), value);
    if (result.ec == std::errc::result_out_of_range) {
        return OutOfRange(number);
    }
    return result.ec == std::errc() ? value : 0.0;
}

}  // namespace

double DecimalToDouble(const CDecimalNumber& number)
{
    double simple = 0.0;
    if (SimpleDecimalToDouble(number.integerPart, number.fractionDigits, number.fractionLeadingZeros, number.exponent,
                              &simple)) {
        return number.negative ? -simple : simple;
    }
    return RebuiltToDouble(number);
}

double DecimalToDouble(const CDecimalNumber& number, const char* text, uint64_t length)
{
    double simple = 0.0;
    if (SimpleDecimalToDouble(number.integerPart, number.fractionDigits, number.fractionLeadingZeros, number.exponent,
                              &simple)) {
        return number.negative ? -simple : simple;
    }
    // The text and the parts are the same number: the correctly rounded conversion of
    // either gives the same double.
    double value = 0.0;
    std::from_chars_result result = std::from_chars(text, text + length, value);
    if (result.ec == std::errc() && result.ptr == text + length) {
        return value;
    }
    if (result.ec == std::errc::result_out_of_range) {
        return OutOfRange(number);
    }
    return RebuiltToDouble(number);
}

bool ExactQuotientToDouble(uint64_t digits, uint64_t fractionLength, double* value)
{
    if (digits > kExactIntegerLimit || fractionLength > 22) {
        return false;
    }
    *value = static_cast<double>(digits) / kPowersOfTen[fractionLength];
    return true;
}

bool DecimalTextToDouble(const char* text, uint64_t length, double* value)
{
    std::from_chars_result result = std::from_chars(text, text + length, *value);
    return result.ec == std::errc() && result.ptr == text + length;
}

bool DecimalDigitsToUInt64(const char* begin, const char* end, uint64_t* value)
{
    std::from_chars_result result = std::from_chars(begin, end, *value);
    return result.ec == std::errc() && result.ptr == end;
}

float DoubleToFloat(double d)
{
    // Halfway between the largest float and 2^128: from here on the nearest float is
    // infinity.
    constexpr double kOverflow = 0x1.ffffffp127;
    if (d >= kOverflow) {
        return std::numeric_limits<float>::infinity();
    }
    if (d <= -kOverflow) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(d);
}
