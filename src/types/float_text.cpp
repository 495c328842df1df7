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

bool gLossless = false;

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

void SetLosslessFloatText(bool lossless)
{
    gLossless = lossless;
}

size_t FormatFloatText(char* out, float value)
{
    if (gLossless) {
        return FormatExactFloatText(out, value);
    }
    return FormatFloatG6(out, value);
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
