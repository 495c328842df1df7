// "%G" through std::to_chars, which rounds exactly as printf does, so the text is the
// same on every platform whatever its C library prints.
#include "base/text_format.h"

#include <charconv>
#include <cmath>
#include <cstring>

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
    auto result = std::to_chars(out, out + kFloatTextSize - 1, value, std::chars_format::general, precision);
    size_t length = static_cast<size_t>(result.ptr - out);
    for (size_t i = 0; i < length; ++i) {
        if (out[i] == 'e') {
            out[i] = 'E';
        }
    }
    out[length] = 0;
    return length;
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
