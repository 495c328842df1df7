// How float components are printed in the text form: "%G" with six significant digits,
// or, in lossless mode, with the fewest significant digits from 6 to 9 whose text reads
// back (decimal to double, then to float, as the value parser does) to the same bits.
#pragma once

#include <cstddef>

// Chooses the mode for the texts printed afterwards; off unless a command turns it on.
void SetLosslessFloatText(bool lossless);

// Writes the value's text and a terminator into out (kFloatTextSize bytes); returns its
// length.
size_t FormatFloatText(char* out, float value);
// The lossless mode's text whatever the mode: the fewest digits from 6 to 9 that read
// back to the same float.
size_t FormatExactFloatText(char* out, float value);
