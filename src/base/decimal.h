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

// The float nearest to a double (rounding as the hardware does), infinite beyond the
// float range instead of undefined.
float DoubleToFloat(double d);
