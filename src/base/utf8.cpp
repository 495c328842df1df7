// UTF-8 decoding with the tool's own rules: overlong forms and surrogates are invalid,
// values up to 0x1FFFFF pass, 0xFC to 0xFF read as the end of the text.
#include "base/utf8.h"

int32_t DecodeUtf8(const char* p, uint32_t* length)
{
    const uint8_t* s = reinterpret_cast<const uint8_t*>(p);
    uint32_t b0 = s[0];
    *length = 1;
    if (b0 < 0x80) {
        return static_cast<int32_t>(b0);
    }
    if (b0 < 0xC0) {
        return -1;
    }
    if (b0 >= 0xFC) {
        return 0;
    }
    int continuation;
    uint32_t value;
    if (b0 < 0xE0) {
        continuation = 1;
        value = b0 - 0xC0;
    } else if (b0 < 0xF0) {
        continuation = 2;
        value = b0 - 0xE0;
    } else if (b0 < 0xF8) {
        continuation = 3;
        value = b0 - 0xF0;
    } else {
        continuation = 4;
        value = 0;
    }
    for (int i = 1; i <= continuation; ++i) {
        uint32_t b = s[i];
        if ((b & 0xC0) != 0x80) {
            return -1;
        }
        *length += 1;
        value = (value << 6) | (b & 0x3F);
    }
    switch (continuation) {
    case 1:
        return value <= 0x7F ? -1 : static_cast<int32_t>(value);
    case 2:
        return (value <= 0x7FF || (value >= 0xD800 && value <= 0xDFFF)) ? -1 : static_cast<int32_t>(value);
    case 3:
        return value <= 0xFFFF ? -1 : static_cast<int32_t>(value);
    default:
        return -1;
    }
}
