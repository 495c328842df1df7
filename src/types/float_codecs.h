// The float codecs of the built-in types over a bit stream: range-quantised floats
// (encoding 2 of cFloat and of cVector3's components) and the 64-bit packed three-float
// vector.
#pragma once

#include "format/bit_stream.h"
#include "format/type_database.h"

// q in the range's bit width, then q x step + minimum. The minimum on failure.
float ReadQuantizedFloat(CBitReader& reader, const CFloatRange& range);
// The value clamped to the range and rounded to the nearest step, in the range's bit
// width. A q that does not fit the width (or a step of 0) fails the writer.
void WriteQuantizedFloat(CBitWriter& writer, const CFloatRange& range, float value);

// Three floats from 64 bits: three 21-bit components (sign, 5-bit exponent, 15-bit
// mantissa) at offsets 0, 21 and 42, read as two 32-bit halves, low half first.
void ReadPackedVector3(CBitReader& reader, float out[3]);
// The 64-bit packed vector. A non-zero component whose magnitude lies outside 2^-15 to
// just below 2^17 (or that is infinite or NaN) fails the writer.
void WritePackedVector3(CBitWriter& writer, const float v[3]);
