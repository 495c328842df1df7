// How float components are printed in the text form: "%G" with six significant digits,
// or, in lossless mode, with the fewest significant digits from 6 to 9 whose text reads
// back (decimal to double, then to float, as the value parser does) to the same bits.
#pragma once

#include <cstddef>

// The mode of the texts printed on the calling thread: each thread has its own, off unless
// a conversion turns it on.
bool LosslessFloatText();

// Sets the calling thread's mode while it lives, then puts back the one before.
class CFloatTextModeScope {
public:
    explicit CFloatTextModeScope(bool lossless);
    ~CFloatTextModeScope();
    CFloatTextModeScope(const CFloatTextModeScope&) = delete;
    CFloatTextModeScope& operator=(const CFloatTextModeScope&) = delete;

private:
    bool previous_;
};

// Writes the value's text in the calling thread's mode and a terminator into out
// (kFloatTextSize bytes); returns its length.
size_t FormatFloatText(char* out, float value);
// The same in the mode given.
size_t FormatFloatText(char* out, float value, bool lossless);
// The lossless mode's text whatever the mode: the fewest digits from 6 to 9 that read
// back to the same float.
size_t FormatExactFloatText(char* out, float value);
