// Float texts: six significant digits by default; in lossless mode more, only where six
// do not read back to the same float.
#include "types/float_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "base/decimal.h"
#include "base/text_format.h"
#include "types/quantize.h"

namespace {

constinit thread_local bool tLossless = false;

// Whether text reads back to exactly the float bits of value.
bool ReadsBack(const char* text, size_t length, float value)
{
    double parsed = 0.0;
    auto result = std::from_chars(text, text + length, parsed);
    if (result.ec != std::errc() || result.ptr != text + length) {
        return false;
    }
    float back = DoubleToFloat(parsed);
    return std::memcmp(&back, &value, sizeof(float)) == 0;
}

}  // namespace

bool LosslessFloatText()
{
    return tLossless;
}

CFloatTextModeScope::CFloatTextModeScope(bool lossless) : previous_(tLossless)
{
    tLossless = lossless;
}

CFloatTextModeScope::~CFloatTextModeScope()
{
    tLossless = previous_;
}

size_t FormatFloatText(char* out, float value)
{
    return FormatFloatText(out, value, tLossless);
}

size_t FormatFloatText(char* out, float value, bool lossless)
{
    return lossless ? FormatExactFloatText(out, value) : FormatFloatG6(out, value);
}

size_t FormatExactFloatText(char* out, float value)
{
    size_t length = FormatFloatG6(out, value);
    if (!std::isfinite(value)) {
        return length;
    }
    for (int digits = 7; digits <= 9 && !ReadsBack(out, length, value); ++digits) {
        length = FormatFloatG(out, static_cast<double>(value), digits);
    }
    return length;
}
