// Whether a value stored for a field still says what its text said: the numbers a value
// text wrote, compared with what a reader gets back after the field's encoding. The
// parser turns a difference into a warning; a faster writer can ask the same questions
// to decide which values it must leave to the parser.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "types/builtin_type.h"

class CLexer;

// A number as a value text wrote it.
struct CWrittenNumber {
    bool negative = false;
    // The integer part, as the lexer read it (64 bits).
    uint64_t magnitude = 0;
    // Written with a point or an exponent, or as a float word (INF, NAN).
    bool isFloat = false;
    // The number's value (infinite or not-a-number for a float word) and half a unit in
    // its last written digit (0 for a float word, which is exact).
    double value = 0.0;
    double halfUnit = 0.0;
};

// The last number token of the lexer.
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
// Whether the written value lies beyond what a float holds: infinite when converted, or
// not zero yet converted to zero.
bool BeyondFloatRange(const CWrittenNumber& written);

// Records a change: its reason, formatted, unless one is already recorded (the first
// reason found is the one told). The stored text is the caller's to fill.
void NoteChange(CValueChange* change, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A hash or object ID written as a number keeps the low 32 bits of its integer part and
// ignores its sign: notes how the stored 32 bits differ from the number written, if they
// do, with prefix before the stored number ("@" for a reference).
void NoteHashNumberChange(const CWrittenNumber& written, uint32_t stored, const char* prefix, CValueChange* change);

// The float's text as the lossless text form prints it: digits enough to read back.
void AppendExactFloat(CStringBufferA& text, float value);
