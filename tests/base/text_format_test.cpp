// The "%G" float text: the exact bytes at the switch points between fixed and exponent
// form and at rounding boundaries, and agreement with the C library's own "%G" over a
// sweep of float bit patterns.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "base/text_format.h"

namespace {

std::string FormatG(double value)
{
    char text[kFloatTextSize];
    size_t length = FormatFloatG(text, value);
    EXPECT_EQ(length, std::string(text).size());
    return std::string(text, length);
}

std::string PrintfG(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%G", value);
    return text;
}

}  // namespace

TEST(FormatFloatG, SwitchPointsAndRounding)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {1e-5, "1E-05"},
        {0.0001, "0.0001"},
        {0.000099999949, "9.99999E-05"},
        {0.00009999995, "0.0001"},
        {999999.4, "999999"},
        {999999.5, "1E+06"},
        {1e6, "1E+06"},
        {123456.5, "123456"},  // ties go to even
        {123457.5, "123458"},
        {0.1234567, "0.123457"},
        {1.5, "1.5"},
        {100000.0, "100000"},
        {static_cast<double>(FLT_MAX), "3.40282E+38"},
        {static_cast<double>(FLT_MIN), "1.17549E-38"},
        {static_cast<double>(std::numeric_limits<float>::denorm_min()), "1.4013E-45"},
        {1e100, "1E+100"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatG(c.value), c.text) << c.text;
        EXPECT_EQ(FormatG(c.value), PrintfG(c.value)) << c.text;
    }
}

TEST(FormatFloatG, AgreesWithTheCLibraryOverFloatPatterns)
{
    // Every 32771st pattern (subnormals, both signs, all exponents), and the neighbours of
    // the values where the form or the digit count changes.
    int mismatches = 0;
    auto check = [&](float f) {
        if (std::isnan(f)) {
            return;
        }
        double d = static_cast<double>(f);
        if (FormatG(d) != PrintfG(d) && ++mismatches <= 10) {
            ADD_FAILURE() << std::hexfloat << d << ": " << FormatG(d) << " vs " << PrintfG(d);
        }
    };
    for (uint64_t pattern = 0; pattern <= 0xFFFFFFFFu; pattern += 32771) {
        check(std::bit_cast<float>(static_cast<uint32_t>(pattern)));
    }
    const float edges[] = {1e-5f, 0.0001f, 999999.5f, 1e6f, 9.999995f, 0.5f, 1e38f, FLT_MAX, FLT_MIN};
    for (float edge : edges) {
        for (float sign : {1.0f, -1.0f}) {
            uint32_t bits = std::bit_cast<uint32_t>(sign * edge);
            for (uint32_t k = 0; k < 512; ++k) {
                check(std::bit_cast<float>(bits - 256 + k));
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The six-digit float form against the general one for one pattern; false on a difference.
bool SixDigitsAgree(uint32_t pattern)
{
    float f = std::bit_cast<float>(pattern);
    char general[kFloatTextSize];
    char six[kFloatTextSize];
    size_t generalLength = FormatFloatG(general, static_cast<double>(f), 6);
    std::memset(six, 'x', sizeof(six));
    size_t sixLength = FormatFloatG6(six, f);
    return sixLength == generalLength && std::memcmp(six, general, generalLength + 1) == 0;
}

TEST(FormatFloatG6, AgreesWithTheGeneralFormOverASampleOfPatterns)
{
    // Every 4099th pattern (a million of them: both signs, every exponent, subnormals,
    // infinities and NaNs), and the neighbours of every power of ten and of the texts'
    // rounding points (x.xxxxx5), where the exponent estimate or the rounding can slip.
    std::vector<uint32_t> patterns;
    for (uint64_t pattern = 0; pattern <= 0xFFFFFFFFu; pattern += 4099) {
        patterns.push_back(static_cast<uint32_t>(pattern));
    }
    patterns.push_back(0x80000000u);  // negative zero
    for (int exponent = -45; exponent <= 38; ++exponent) {
        for (double mantissa : {1.0, 9.999995, 9.999985, 1.000005, 1.234565, 5.0, 9.5}) {
            float near = static_cast<float>(mantissa * std::pow(10.0, exponent));
            uint32_t bits = std::bit_cast<uint32_t>(near);
            for (uint32_t k = 0; k < 64; ++k) {
                patterns.push_back(bits - 32 + k);
                patterns.push_back((bits - 32 + k) | 0x80000000u);
            }
        }
    }
    // Whole sixteenths print their whole part and the fraction's digits when those fit
    // in six: every fraction with whole parts around each bound of that shortcut, and
    // the neighbours, which take the general way.
    for (uint32_t whole : {0u, 1u, 2u, 99u, 100u, 101u, 999u, 1000u, 1001u, 9999u, 10000u, 10001u, 99999u, 100000u,
                           100001u, 999999u, 1000000u, 1000001u, 1048575u, 1048576u}) {
        for (uint32_t sixteenth = 0; sixteenth < 16; ++sixteenth) {
            float value = static_cast<float>(whole) + static_cast<float>(sixteenth) / 16.0f;
            uint32_t bits = std::bit_cast<uint32_t>(value);
            for (uint32_t k = 0; k < 3; ++k) {
                patterns.push_back(bits - 1 + k);
                patterns.push_back((bits - 1 + k) | 0x80000000u);
            }
        }
    }
    int mismatches = 0;
    for (uint32_t pattern : patterns) {
        if (!SixDigitsAgree(pattern) && ++mismatches <= 10) {
            char general[kFloatTextSize];
            char six[kFloatTextSize];
            FormatFloatG(general, static_cast<double>(std::bit_cast<float>(pattern)), 6);
            FormatFloatG6(six, std::bit_cast<float>(pattern));
            ADD_FAILURE() << std::hex << pattern << ": " << six << " vs " << general;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Every one of the 2^32 patterns, on all cores: minutes, so only when
// VLM_EXHAUSTIVE_FLOAT_TEXT is set (bench and release checks run it by hand).
TEST(FormatFloatG6, AgreesWithTheGeneralFormOverEveryPattern)
{
    if (std::getenv("VLM_EXHAUSTIVE_FLOAT_TEXT") == nullptr) {
        GTEST_SKIP() << "set VLM_EXHAUSTIVE_FLOAT_TEXT=1 to compare all 2^32 patterns";
    }
    unsigned threads = std::thread::hardware_concurrency();
    threads = threads == 0 ? 1 : threads;
    std::vector<std::thread> workers;
    std::vector<uint64_t> mismatches(threads, 0);
    std::vector<uint32_t> first(threads, 0);
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([t, threads, &mismatches, &first] {
            for (uint64_t pattern = t; pattern <= 0xFFFFFFFFu; pattern += threads) {
                if (!SixDigitsAgree(static_cast<uint32_t>(pattern)) && mismatches[t]++ == 0) {
                    first[t] = static_cast<uint32_t>(pattern);
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    for (unsigned t = 0; t < threads; ++t) {
        EXPECT_EQ(mismatches[t], 0u) << "first at pattern " << std::hex << first[t];
    }
}

TEST(FormatFloatG, ShortDecimalsAgreeWithTheCLibrary)
{
    // Floats whose shortest text has few digits take a shortcut: eighths, thousandths,
    // whole numbers up to and past the switch to exponent form, and powers of ten and
    // their neighbours, at every precision the tool prints.
    int mismatches = 0;
    auto check = [&](float f, int precision) {
        if (std::isnan(f)) {
            return;  // the C libraries disagree on the sign of NaN
        }
        double d = static_cast<double>(f);
        char ours[kFloatTextSize];
        FormatFloatG(ours, d, precision);
        char theirs[64];
        std::snprintf(theirs, sizeof theirs, "%.*G", precision, d);
        if (std::string(ours) != theirs && ++mismatches <= 10) {
            ADD_FAILURE() << std::hexfloat << d << " at " << std::dec << precision << ": " << ours << " vs " << theirs;
        }
    };
    for (int precision : {1, 2, 5, 6, 7, 9}) {
        for (int k = -200000; k <= 200000; k += 7) {
            check(static_cast<float>(k) / 8.0f, precision);
            check(static_cast<float>(k) / 1000.0f, precision);
            check(static_cast<float>(k) * 997.0f, precision);
        }
        for (int e = -45; e <= 38; ++e) {
            float power = std::pow(10.0f, static_cast<float>(e));
            uint32_t bits = std::bit_cast<uint32_t>(power);
            for (uint32_t k = 0; k < 8; ++k) {
                check(std::bit_cast<float>(bits - 4 + k), precision);
                check(-std::bit_cast<float>(bits - 4 + k), precision);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(IntegerText, AgreesWithTheCLibrary)
{
    // Every 16-bit value, the edges of each width, and a spread of 32- and 64-bit values.
    std::vector<uint64_t> values;
    for (uint64_t v = 0; v <= 0xFFFF; ++v) {
        values.push_back(v);
    }
    for (int bit = 0; bit < 64; ++bit) {
        uint64_t power = uint64_t{1} << bit;
        for (uint64_t v : {power - 1, power, power + 1, ~power, 0 - power}) {
            values.push_back(v);
        }
    }
    for (uint64_t power = 10; power <= 10000000000000000000u; power *= 10) {
        values.push_back(power - 1);
        values.push_back(power);
        if (power > UINT64_MAX / 10) {
            break;
        }
    }
    uint64_t x = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 100000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        values.push_back(x);
        values.push_back(x >> 32);
        values.push_back(static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(x))));
    }
    int mismatches = 0;
    CStringBufferA ours;
    char theirs[64];
    auto compare = [&](const char* kind, uint64_t v) {
        if (std::string(ours.Data(), ours.Length()) != theirs && ++mismatches <= 10) {
            ADD_FAILURE() << kind << " " << v << ": " << ours.Data() << " vs " << theirs;
        }
    };
    for (uint64_t v : values) {
        ours.Assign("<");
        AppendUnsigned(ours, v);
        std::snprintf(theirs, sizeof theirs, "<%llu", static_cast<unsigned long long>(v));
        compare("unsigned", v);
        ours.Assign("<");
        AppendSigned(ours, static_cast<int64_t>(v));
        std::snprintf(theirs, sizeof theirs, "<%lld", static_cast<long long>(v));
        compare("signed", v);
        for (int digits : {1, 2, 4, 8, 16}) {
            ours.Assign("<");
            AppendHex(ours, v, digits);
            std::snprintf(theirs, sizeof theirs, "<%.*llX", digits, static_cast<unsigned long long>(v));
            compare("hex", v);
        }
        if (v <= UINT32_MAX) {
            // PutDecimal may store past its digits; only they count.
            char digits[32];
            std::memset(digits, 'x', sizeof digits);
            digits[0] = '<';
            char* end = PutDecimal(digits + 1, static_cast<uint32_t>(v));
            ours.Assign(digits, static_cast<uint64_t>(end - digits));
            std::snprintf(theirs, sizeof theirs, "<%u", static_cast<unsigned>(v));
            compare("32-bit", v);
        }
    }
    EXPECT_EQ(mismatches, 0);
}
