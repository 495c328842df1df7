// Float texts: "%G" by default; in lossless mode the fewest digits from 6 to 9 that read
// back to the same float.
#include "types/float_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <random>
#include <string>

#include "base/text_format.h"

namespace {

std::string Text(float value)
{
    // The result is built from the returned length, not from a terminator.
    char out[kFloatTextSize];
    size_t length = FormatFloatText(out, value);
    return std::string(out, length);
}

struct LosslessMode : CFloatTextModeScope {
    // The true argument switches lossless mode on for as long as the scope object lives, so only
    // the second loop runs in that mode.
    LosslessMode() : CFloatTextModeScope(true) {}
};

}  // namespace

TEST(FloatText, DefaultIsSixDigitsAndLosslessAddsOnlyWhatIsNeeded)
{
    struct Case {
        float value;
        const char* normal;
        const char* lossless;
    } cases[] = {
        {0.1234567f, "0.123457", "0.1234567"},
        {0.5f, "0.5", "0.5"},
        {0.1f, "0.1", "0.1"},
        {1.0f / 3.0f, "0.333333", "0.33333334"},
        {16777216.0f, "1.67772E+07", "16777216"},
        {1e-5f, "1E-05", "1E-05"},
        {-0.0f, "-0", "-0"},
        {123456.7f, "123457", "123456.7"},
    };
    for (const Case& c : cases) {
        // In default mode %G keeps six significant digits, so 16777216 becomes 1.67772E+07;
        // lossless needs all eight digits. Both modes keep the exponent form for 1E-05.
        EXPECT_EQ(Text(c.value), c.normal) << c.lossless;
    }
    LosslessMode lossless;
    for (const Case& c : cases) {
        EXPECT_EQ(Text(c.value), c.lossless) << c.normal;
    }
}

TEST(FloatText, LosslessTextReadsBackAndKeepsSixDigitTextsThatDo)
{
    LosslessMode lossless;
    // A fixed seed makes the 200000 random bit patterns the same on every run. Each pattern is
    // read as a float, and infinities and NaNs are skipped.
    std::mt19937 random(12345);
    for (int i = 0; i < 200000; ++i) {
        uint32_t bits = random();
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        if (!std::isfinite(value)) {
            continue;
        }
        std::string text = Text(value);
        double parsed = 0.0;
        // from_chars must use up the whole text, and the double it yields, rounded to float, must
        // equal the original bytes exactly.
        auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
        ASSERT_EQ(result.ptr, text.data() + text.size()) << text;
        float back = static_cast<float>(parsed);
        ASSERT_EQ(std::memcmp(&back, &value, sizeof(value)), 0) << text;

        char six[kFloatTextSize];
        size_t sixLength = FormatFloatG(six, value, 6);
        float sixBack = static_cast<float>(std::strtod(six, nullptr));
        // When six-digit %G already reads back exactly, lossless text must be that same text, so
        // lossless mode adds digits only when they are needed.
        if (std::memcmp(&sixBack, &value, sizeof(value)) == 0) {
            ASSERT_EQ(text, std::string(six, sixLength));
        } else {
            ASSERT_GT(text.size(), 0u);
        }
    }
}
