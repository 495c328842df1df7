// Whether a value stored for a field still says what its text said: the numbers a value
// text wrote, compared with what a reader gets back after the field's encoding. The
// parser turns a difference into a warning; a faster writer can ask the same questions
// to decide which values it must leave to the parser.
#pragma once

#include <cmath>
#include <cstdarg>
#include <cstdint>

#include "types/builtin_type.h"

class CLexer;

// A number as a value text wrote it. Filled by WrittenNumber and WrittenFloatWord (a plain
// aggregate: arrays of it cost nothing until filled).
struct CWrittenNumber {
    bool negative;
    // The integer part, as the lexer read it (64 bits).
    uint64_t magnitude;
    // Written with a point or an exponent, or as a float word (INF, NAN).
    bool isFloat;
    // A float word is exact: it has no last digit to round.
    bool exact;
    // The number's value (infinite or not-a-number for a float word).
    double value;
    // The power of ten of the last written digit ("1.50" -2, "5E3" 3, "12" 0).
    int64_t place;
    // Digits that are not all zero in a number too small for a double ("1e-400"): the
    // value reads 0, yet the number is not zero.
    bool tiny;
};

// Half a unit in the last written digit ("1.50" 0.005, "5E3" 500; 0 for a float word): how
// far a stored value may lie from the written one and still say the same.
double HalfUnit(const CWrittenNumber& written);

// The last number token of the lexer. An integer (no point, no exponent) gets its value
// from its integer part alone, without the decimal conversion.
CWrittenNumber WrittenNumber(const CLexer& lexer);
// A float word (INF, NAN with their signs) as the float it stands for.
CWrittenNumber WrittenFloatWord(float word);

// Whether the stored integer is the written number: the same integer when an integer was
// written, otherwise within half a unit of the last written digit.
bool IntegerKept(const CWrittenNumber& written, int64_t stored);
// Whether the stored float says what was written: the same infinity, a not-a-number of
// the same sign, or a finite value within half a unit of the last written digit (allowing
// for the float's own precision and for slack, the coarseness of the field's encoding
// beyond its steps).
bool FloatKept(const CWrittenNumber& written, float stored, double slack);

// Records a change: its reason, formatted, unless one is already recorded (the first
// reason found is the one told). The stored text is the caller's to fill.
void NoteChange(CValueChange* change, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Whether a number written for a raw float lies beyond what a float holds; converted is
// the float it became: infinite, or zero from a number whose digits are not all zero
// (writtenZero tells; a double may have lost such a number already). A raw float keeps
// what was written otherwise (within the float's own precision).
inline bool BeyondFloatRange(bool writtenZero, float converted)
{
    return std::isinf(converted) || (converted == 0.0f && !writtenZero);
}

// A hash or object ID written as a number keeps the low 32 bits of its integer part and
// ignores its sign: notes how the stored 32 bits differ from the number written, if they
// do, with prefix before the stored number ("@" for a reference).
void NoteHashNumberChange(const CWrittenNumber& written, uint32_t stored, const char* prefix, CValueChange* change);

// The float's text as the lossless text form prints it: digits enough to read back.
void AppendExactFloat(CStringBufferA& text, float value);
