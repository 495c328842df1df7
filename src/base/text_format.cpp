// "%G" from a float's exact decimal expansion, or through std::to_chars, both rounding
// exactly as printf does, so the text is the same on every platform whatever its C
// library prints; integers through std::to_chars and a digit table.
#include "base/text_format.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Lays out the decimal value 0.d1d2...dn x 10^(exponent + 1) (digits without trailing
// zeros, first digit not 0) as "%G" does once the value is rounded to precision digits:
// fixed notation when -4 <= exponent < precision, otherwise d.dddE+XX; trailing zeros
// and a bare point are never printed.
size_t LayOutG(char* out, bool negative, const char* digits, int count, int exponent, int precision)
{
    char* p = out;
    if (negative) {
        *p++ = '-';
    }
    if (exponent >= -4 && exponent < precision) {
        if (exponent < 0) {
            *p++ = '0';
            *p++ = '.';
            for (int i = -1; i > exponent; --i) {
                *p++ = '0';
            }
            std::memcpy(p, digits, static_cast<size_t>(count));
            p += count;
        } else {
            // exponent + 1 digits before the point, zeros where the digits run out.
            int whole = exponent + 1;
            for (int i = 0; i < whole; ++i) {
                *p++ = i < count ? digits[i] : '0';
            }
            if (count > whole) {
                *p++ = '.';
                std::memcpy(p, digits + whole, static_cast<size_t>(count - whole));
                p += count - whole;
            }
        }
    } else {
        *p++ = digits[0];
        if (count > 1) {
            *p++ = '.';
            std::memcpy(p, digits + 1, static_cast<size_t>(count - 1));
            p += count - 1;
        }
        *p++ = 'E';
        *p++ = exponent < 0 ? '-' : '+';
        int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10) {
            *p++ = '0';
        }
        p = std::to_chars(p, out + kFloatTextSize - 1, magnitude).ptr;
    }
    *p = 0;
    return static_cast<size_t>(p - out);
}

__extension__ typedef unsigned __int128 UInt128;

// A float m x 2^-k (m below 2^24) is exactly (m x 5^k) / 10^k, an integer of at most 38
// digits for k up to this.
constexpr int kMaxExactFractionBits = 44;
// A float m x 2^e with e up to this is an integer below 2^64.
constexpr int kMaxExactIntegerShift = 40;

// The decimal digits of n, without leading zeros ("0" for 0); returns their count.
int DecimalDigits(UInt128 n, char* out)
{
    constexpr uint64_t kTen19 = 10000000000000000000u;
    if (n >> 64 == 0) {
        return static_cast<int>(std::to_chars(out, out + 40, static_cast<uint64_t>(n)).ptr - out);
    }
    // At most 39 digits: the high part, then the low 19 with their leading zeros.
    uint64_t low = static_cast<uint64_t>(n % kTen19);
    int count = DecimalDigits(n / kTen19, out);
    char* lowDigits = out + count;
    int lowCount = static_cast<int>(std::to_chars(lowDigits, lowDigits + 20, low).ptr - lowDigits);
    std::memmove(lowDigits + (19 - lowCount), lowDigits, static_cast<size_t>(lowCount));
    std::memset(lowDigits, '0', static_cast<size_t>(19 - lowCount));
    return count + 19;
}

// The exact way for a value that is a normal float of moderate size: its exact decimal
// expansion as an integer and a count of fraction digits, rounded to `precision`
// significant digits half to even, as printf rounds. False when the shortcut does not
// apply (not a float, subnormal, or too small or too large for 128 bits).
bool FormatExactFloatG(char* out, double value, int precision, size_t* length)
{
    if (precision < 1 || precision > 17 || value == 0.0) {
        return false;
    }
    float single = static_cast<float>(value);
    if (static_cast<double>(single) != value || std::fpclassify(single) != FP_NORMAL) {
        return false;
    }
    uint32_t bits = std::bit_cast<uint32_t>(single);
    bool negative = (bits >> 31) != 0;
    uint32_t mantissa = (bits & 0x7FFFFFu) | 0x800000u;
    int shift = static_cast<int>((bits >> 23) & 0xFFu) - 150;  // value = mantissa x 2^shift
    if (shift < 0) {
        int zeros = std::countr_zero(mantissa);
        int drop = zeros < -shift ? zeros : -shift;
        mantissa >>= drop;
        shift += drop;
    }
    UInt128 exact;
    int fractionDigits = 0;
    if (shift >= 0) {
        if (shift > kMaxExactIntegerShift) {
            return false;
        }
        exact = static_cast<UInt128>(mantissa) << shift;
    } else {
        if (-shift > kMaxExactFractionBits) {
            return false;
        }
        fractionDigits = -shift;
        exact = mantissa;
        for (int i = 0; i < fractionDigits; ++i) {
            exact *= 5;
        }
    }
    char digits[48];
    int count = DecimalDigits(exact, digits);
    int exponent = count - 1 - fractionDigits;
    if (count > precision) {
        // Half to even on the exact digits: up when the rest is above one half, or
        // exactly one half after an odd digit.
        char first = digits[precision];
        bool above = first > '5';
        if (first == '5') {
            for (int i = precision + 1; i < count && !above; ++i) {
                above = digits[i] != '0';
            }
            above = above || ((digits[precision - 1] - '0') & 1) != 0;
        }
        count = precision;
        if (above) {
            int i = count - 1;
            while (i >= 0 && digits[i] == '9') {
                digits[i--] = '0';
            }
            if (i >= 0) {
                ++digits[i];
            } else {
                // All nines: the value becomes the next power of ten.
                digits[0] = '1';
                ++exponent;
            }
        }
    }
    while (count > 1 && digits[count - 1] == '0') {
        --count;
    }
    *length = LayOutG(out, negative, digits, count, exponent, precision);
    return true;
}

// 10^k for k from 0 to 31 (below 2^104), as 128-bit numbers.
struct CPowersOfTen {
    UInt128 value[32];
    constexpr CPowersOfTen() : value()
    {
        value[0] = 1;
        for (int k = 1; k < 32; ++k) {
            value[k] = value[k - 1] * 10;
        }
    }
};
constexpr CPowersOfTen kPowersOfTen;

// The six-digit shortcut covers normal floats from about 10^-25 to below 10^19: there
// the scaled value m x 2^e x 10^(5 - E) is a quotient of numbers below 2^128, for the
// estimated exponent and the one on either side of it.
constexpr int kSixDigitsLowestExponent = -25;
constexpr int kSixDigitsHighestExponent = 18;

// floor(m x 2^e x 10^(5 - E)) and how the rest compares with one half (-1 below, 0 equal,
// 1 above), for a decimal exponent E within the shortcut's limits.
constexpr uint32_t ScaleToSixDigits(uint32_t m, int e, int decimalExponent, int* restVsHalf)
{
    int p = 5 - decimalExponent;
    if (p >= 0 && p <= 11 && e < 0 && e > -64) {
        // The common sizes: m x 10^p stays below 2^64.
        uint64_t numerator = m * static_cast<uint64_t>(kPowersOfTen.value[p]);
        int s = -e;
        uint64_t rest = numerator & ((uint64_t{1} << s) - 1);
        uint64_t half = uint64_t{1} << (s - 1);
        *restVsHalf = rest < half ? -1 : (rest == half ? 0 : 1);
        return static_cast<uint32_t>(numerator >> s);
    }
    if (p >= 0) {
        // m x 10^p / 2^-e: a shift, the rest the bits shifted out.
        UInt128 numerator = static_cast<UInt128>(m) * kPowersOfTen.value[p];
        if (e >= 0) {
            *restVsHalf = -1;
            return static_cast<uint32_t>(numerator << e);
        }
        int s = -e;
        UInt128 rest = numerator & ((static_cast<UInt128>(1) << s) - 1);
        UInt128 half = static_cast<UInt128>(1) << (s - 1);
        *restVsHalf = rest < half ? -1 : (rest == half ? 0 : 1);
        return static_cast<uint32_t>(numerator >> s);
    }
    // (m x 2^e) / 10^-p: below 10^19, so below 2^64, and the divisor too.
    uint64_t numerator = m;
    uint64_t divisor = static_cast<uint64_t>(kPowersOfTen.value[-p]);
    if (e >= 0) {
        numerator <<= e;
    } else {
        divisor <<= -e;
    }
    uint64_t quotient = numerator / divisor;
    uint64_t rest = numerator - quotient * divisor;
    uint64_t other = divisor - rest;
    *restVsHalf = rest < other ? -1 : (rest == other ? 0 : 1);
    return static_cast<uint32_t>(quotient);
}

// floor(log10(2^b)) for a binary exponent b, give or take one.
constexpr int EstimateDecimalExponent(int binaryExponent)
{
    return (binaryExponent * 78913) >> 18;
}

// The decimal exponent of m x 2^e: the estimate, or one off it when the scaled value
// shows it is.
constexpr int SixDigitExponent(uint32_t m, int e, int estimate)
{
    int rest = 0;
    uint32_t scaled = ScaleToSixDigits(m, e, estimate, &rest);
    return scaled >= 1000000u ? estimate + 1 : (scaled < 100000u ? estimate - 1 : estimate);
}

// Per biased float exponent: how the six digits are found (none: zero, subnormals,
// infinities, NaN and the far ends of the range, which take the general form), the
// decimal exponent of the smallest mantissa, and the smallest mantissa (2^24 for none)
// whose decimal exponent is one more. A binade spans less than a decade, and the exponent
// grows with the mantissa.
enum BinadeWay : uint8_t {
    kBinadeGeneral,
    // Fraction bits and m x 10^(5 - E) below 2^64 for either exponent: one product.
    kBinadeProduct,
    // Otherwise a 128-bit product or a division.
    kBinadeWide,
};
struct CBinade {
    uint32_t threshold = 0;
    int8_t exponent = 0;
    BinadeWay way = kBinadeGeneral;
};
struct CBinades {
    CBinade binade[256] = {};
    constexpr CBinades()
    {
        for (int biased = 1; biased < 255; ++biased) {
            int estimate = EstimateDecimalExponent(biased - 127);
            if (estimate < kSixDigitsLowestExponent || estimate > kSixDigitsHighestExponent) {
                continue;
            }
            int e = biased - 150;
            int lowest = SixDigitExponent(0x800000u, e, estimate);
            uint32_t low = 0x800000u;
            uint32_t high = 0x1000000u;
            while (low < high) {
                uint32_t middle = low + (high - low) / 2;
                if (SixDigitExponent(middle, e, estimate) > lowest) {
                    high = middle;
                } else {
                    low = middle + 1;
                }
            }
            CBinade& entry = binade[biased];
            entry.exponent = static_cast<int8_t>(lowest);
            entry.threshold = low;
            // 5 - E from 0 to 11 for both exponents, and a shift of 1 to 63 bits.
            bool product = lowest <= 4 && lowest >= -6 && e < 0 && e > -64;
            entry.way = product ? kBinadeProduct : kBinadeWide;
        }
    }
};
constexpr CBinades kBinades;

// The two digits of each number below 100 as characters, the first in the low byte.
struct CDigitPairs {
    uint16_t pair[100] = {};
    constexpr CDigitPairs()
    {
        for (uint32_t n = 0; n < 100; ++n) {
            pair[n] = static_cast<uint16_t>(('0' + n / 10) | ('0' + n % 10) << 8);
        }
    }
};
constexpr CDigitPairs kDigitPairs;

// The text of a six-digit value (100000 to 999999) times 10^(decimalExponent - 5), with
// sign, in the "%G" layout; its length. Stores up to 24 bytes from out.
[[gnu::always_inline]] inline size_t LayOutSixDigits(char* out, bool negative, uint32_t scaled, int decimalExponent)
{
    // The digits as characters by pairs, the first in the lowest byte, two zero bytes
    // after them; n / 100 is (n * 5243) >> 19 for n below 10^4. Then the count of digits
    // up to the last one that is not 0.
    uint32_t high = scaled / 10000;
    uint32_t four = scaled - 10000 * high;
    uint32_t middle = (four * 5243u) >> 19;
    uint64_t digits = kDigitPairs.pair[high] | uint64_t{kDigitPairs.pair[middle]} << 16 |
                      uint64_t{kDigitPairs.pair[four - 100 * middle]} << 32;
    uint64_t values = digits ^ 0x0000303030303030u;
    uint32_t count = (71u - static_cast<uint32_t>(std::countl_zero(values))) / 8u;
    uint8_t* p = reinterpret_cast<uint8_t*>(out);
    *p = '-';
    p += negative ? 1 : 0;
    uint32_t length;
    if (decimalExponent >= 0 && decimalExponent < 6) {
        // decimalExponent + 1 digits before the point (zeros where the digits end), the
        // rest after it; the point is overwritten when nothing follows it.
        uint32_t whole = static_cast<uint32_t>(decimalExponent) + 1;
        StoreLittleEndian64(p, digits);
        StoreLittleEndian64(p + whole, (digits >> (8 * whole) << 8) | '.');
        length = count > whole ? count + 1 : whole;
    } else if (decimalExponent < 0 && decimalExponent >= -4) {
        // "0." and the zeros up to the first digit.
        uint32_t lead = static_cast<uint32_t>(1 - decimalExponent);
        StoreLittleEndian64(p, 0x3030303030302E30u);  // "0.000000"
        StoreLittleEndian64(p + lead, digits);
        length = lead + count;
    } else {
        // d.ddddE+XX: the first digit, the point (none before nothing), the others, and
        // the exponent's sign and two digits.
        StoreLittleEndian64(p, digits);
        StoreLittleEndian64(p + 1, (digits & ~uint64_t{0xFF}) | '.');
        length = count > 1 ? count + 1 : 1;
        uint32_t magnitude = static_cast<uint32_t>(decimalExponent < 0 ? -decimalExponent : decimalExponent);
        uint32_t tens = magnitude / 10;
        p[length] = 'E';
        p[length + 1] = decimalExponent < 0 ? '-' : '+';
        p[length + 2] = static_cast<uint8_t>('0' + tens);
        p[length + 3] = static_cast<uint8_t>('0' + magnitude - 10 * tens);
        length += 4;
    }
    p[length] = 0;
    return static_cast<size_t>(p + length - reinterpret_cast<uint8_t*>(out));
}

// Values that are whole sixteenths (whole numbers, halves, quarters, ... as hand-set
// scales, angles and grid positions are) print exactly when their digits fit in six: a
// whole part below 10^6 and no fraction, or below 10^(6 - k) with a fraction of k digits
// (k from 1 to 4). Per sixteenth 0 to 15: the fraction's text with its point, its length,
// and the bound on the whole part.
struct CSixteenth {
    uint64_t text;
    uint32_t length;
    uint32_t wholeBelow;
};
constexpr CSixteenth MakeSixteenth(uint32_t wholeBelow, const char* text)
{
    uint64_t word = 0;
    uint32_t length = 0;
    for (; text[length] != 0; ++length) {
        word |= static_cast<uint64_t>(static_cast<uint8_t>(text[length])) << (8 * length);
    }
    return {word, length, wholeBelow};
}
constexpr CSixteenth kSixteenths[16] = {
    MakeSixteenth(1000000, ""),     MakeSixteenth(100, ".0625"),  MakeSixteenth(1000, ".125"),
    MakeSixteenth(100, ".1875"),    MakeSixteenth(10000, ".25"),  MakeSixteenth(100, ".3125"),
    MakeSixteenth(1000, ".375"),    MakeSixteenth(100, ".4375"),  MakeSixteenth(100000, ".5"),
    MakeSixteenth(100, ".5625"),    MakeSixteenth(1000, ".625"),  MakeSixteenth(100, ".6875"),
    MakeSixteenth(10000, ".75"),    MakeSixteenth(100, ".8125"),  MakeSixteenth(1000, ".875"),
    MakeSixteenth(100, ".9375"),
};

// The text of a six-digit value rounded up to 10^6 or not, as LayOutSixDigits.
[[gnu::always_inline]] inline size_t LayOutRounded(char* out, bool negative, uint32_t scaled, int decimalExponent)
{
    if (scaled == 1000000u) {
        // Rounded up to the next power of ten.
        scaled = 100000u;
        ++decimalExponent;
    }
    return LayOutSixDigits(out, negative, scaled, decimalExponent);
}

// FormatScaledFloatG6 for the binades that need a wider product or a division (kept
// apart, so that the common sizes need no registers saved).
[[gnu::noinline]] size_t FormatWideFloatG6(char* out, bool negative, uint32_t m, int e, int decimalExponent)
{
    int restVsHalf = 0;
    uint32_t scaled = ScaleToSixDigits(m, e, decimalExponent, &restVsHalf);
    scaled += restVsHalf > 0 || (restVsHalf == 0 && (scaled & 1u) != 0) ? 1u : 0u;
    return LayOutRounded(out, negative, scaled, decimalExponent);
}

// FormatFloatG6 for every value but whole sixteenths (kept apart so that their way needs
// no registers saved).
[[gnu::noinline]] size_t FormatScaledFloatG6(char* out, uint32_t bits)
{
    uint32_t biased = (bits >> 23) & 0xFFu;
    const CBinade& binade = kBinades.binade[biased];
    uint32_t m = (bits & 0x7FFFFFu) | 0x800000u;
    // The decimal exponent, so that the scaled value has six digits (before rounding).
    int decimalExponent = binade.exponent + (m >= binade.threshold ? 1 : 0);
    bool negative = (bits >> 31) != 0;
    if (binade.way == kBinadeProduct) {
        // m x 2^-s x 10^p: the product's low s bits are the rest, moved to the top of a
        // word to be compared with one half; half to even, as printf rounds the exact
        // value (adding the last bit makes a tie above one half exactly when it is odd).
        uint64_t product = m * static_cast<uint64_t>(kPowersOfTen.value[5 - decimalExponent]);
        uint32_t s = 150 - biased;
        uint32_t scaled = static_cast<uint32_t>(product >> s);
        uint64_t rest = product << (64 - s);
        scaled += rest + (scaled & 1u) > (uint64_t{1} << 63) ? 1u : 0u;
        return LayOutRounded(out, negative, scaled, decimalExponent);
    }
    if (binade.way == kBinadeWide) {
        return FormatWideFloatG6(out, negative, m, static_cast<int>(biased) - 150, decimalExponent);
    }
    if ((bits & 0x7FFFFFFFu) == 0) {
        // Zero, with its sign.
        std::memcpy(out, "-0", 3);
        if (!negative) {
            std::memcpy(out, "0", 2);
        }
        return negative ? 2 : 1;
    }
    return FormatFloatG(out, static_cast<double>(std::bit_cast<float>(bits)), 6);
}

}  // namespace

size_t FormatFloatG6(char* out, float value)
{
    uint32_t bits = std::bit_cast<uint32_t>(value);
    uint32_t biased = (bits >> 23) & 0xFFu;
    // Whole sixteenths below 2^20: the value times 16 is m x 2^(biased - 146), an integer
    // when the bits shifted out are zero.
    uint32_t sixteenthsShift = 146u - biased;
    if (sixteenthsShift < 24u) {
        uint32_t m = (bits & 0x7FFFFFu) | 0x800000u;
        uint32_t sixteenths = m >> sixteenthsShift;
        const CSixteenth& fraction = kSixteenths[sixteenths & 15u];
        uint32_t whole = sixteenths >> 4;
        if (sixteenths << sixteenthsShift == m && whole < fraction.wholeBelow) {
            char* p = out;
            *p = '-';
            p += bits >> 31;
            p = PutDecimal(p, whole);
            StoreLittleEndian64(reinterpret_cast<uint8_t*>(p), fraction.text);
            p += fraction.length;
            *p = 0;
            return static_cast<size_t>(p - out);
        }
    }
    return FormatScaledFloatG6(out, bits);
}

size_t FormatFloatG(char* out, double value, int precision)
{
    if (std::isnan(value)) {
        const char* text = std::signbit(value) ? "-NAN" : "NAN";
        std::memcpy(out, text, std::strlen(text) + 1);
        return std::strlen(text);
    }
    if (std::isinf(value)) {
        const char* text = value < 0 ? "-INF" : "INF";
        std::memcpy(out, text, std::strlen(text) + 1);
        return std::strlen(text);
    }
    size_t length = 0;
    if (FormatExactFloatG(out, value, precision, &length)) {
        return length;
    }
    auto result = std::to_chars(out, out + kFloatTextSize - 1, value, std::chars_format::general, precision);
    length = static_cast<size_t>(result.ptr - out);
    for (size_t i = 0; i < length; ++i) {
        if (out[i] == 'e') {
            out[i] = 'E';
        }
    }
    out[length] = 0;
    return length;
}

void AppendUnsigned(CStringBufferA& out, uint64_t value)
{
    char digits[24];
    std::to_chars_result result = std::to_chars(digits, digits + sizeof(digits), value);
    out.Append(digits, static_cast<uint64_t>(result.ptr - digits));
}

void AppendSigned(CStringBufferA& out, int64_t value)
{
    char digits[24];
    std::to_chars_result result = std::to_chars(digits, digits + sizeof(digits), value);
    out.Append(digits, static_cast<uint64_t>(result.ptr - digits));
}

void AppendHex(CStringBufferA& out, uint64_t value, int minDigits)
{
    static const char kHexDigits[] = "0123456789ABCDEF";
    char digits[16];
    int count = 0;
    int least = minDigits < 1 ? 1 : (minDigits > 16 ? 16 : minDigits);
    // Filled from the end: the lowest digit last.
    while (value != 0 || count < least) {
        digits[15 - count] = kHexDigits[value & 15];
        value >>= 4;
        ++count;
    }
    out.Append(digits + 16 - count, static_cast<uint64_t>(count));
}

int AsciiCompareNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z') {
            ca = static_cast<unsigned char>(ca + 32);
        }
        if (cb >= 'A' && cb <= 'Z') {
            cb = static_cast<unsigned char>(cb + 32);
        }
        if (ca != cb || ca == 0) {
            return static_cast<int>(ca) - static_cast<int>(cb);
        }
    }
}
