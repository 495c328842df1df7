// DecodeUtf8: one code point from zero-terminated UTF-8 text.
#pragma once

#include <cstdint>

// Decodes the code point at p. Returns it, -1 for an invalid sequence, 0 for the
// terminator (and for the lead bytes 0xFC to 0xFF). *length receives the bytes examined,
// at least 1. Never reads past a byte that is not a continuation byte, so never past the
// terminator.
int32_t DecodeUtf8(const char* p, uint32_t* length);
