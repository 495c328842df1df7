// The comparisons of written numbers with stored values, and the change record.
#include "types/value_change.h"

#include <cmath>
#include <cstring>

#include "base/text_format.h"
#include "format/lexer.h"
#include "types/float_text.h"
#include "base/decimal.h"

CWrittenNumber WrittenNumber(const CLexer& lexer)
{
    CWrittenNumber written;
    written.negative = lexer.IsNegative();
    written.magnitude = lexer.IntegerPart();
    written.isFloat = lexer.IsFloat();
    written.value = lexer.NumberToDouble();
    written.halfUnit = lexer.NumberHalfUnit();
    return written;
}

CWrittenNumber WrittenFloatWord(float word)
{
    CWrittenNumber written;
    written.negative = std::signbit(word);
    written.isFloat = true;
    written.value = static_cast<double>(word);
    return written;
}

bool IntegerKept(const CWrittenNumber& written, int64_t stored)
{
    if (written.isFloat) {
        if (!std::isfinite(written.value)) {
            return false;
        }
        double difference = std::fabs(static_cast<double>(stored) - written.value);
        return difference <= written.halfUnit;
    }
    // Every stored value lies within 32 bits; a larger magnitude is never kept.
    if (written.magnitude > 0xFFFFFFFFu) {
        return false;
    }
    int64_t magnitude = static_cast<int64_t>(written.magnitude);
    return (written.negative ? -magnitude : magnitude) == stored;
}

namespace {

// The distance from the float's magnitude to the next larger float.
double FloatStep(double magnitude)
{
    float f = DoubleToFloat(std::fabs(magnitude));
    if (!std::isfinite(f)) {
        return 0.0;
    }
    return static_cast<double>(std::nextafter(f, INFINITY)) - static_cast<double>(f);
}

}  // namespace

bool FloatKept(const CWrittenNumber& written, float stored, double slack)
{
    if (std::isnan(written.value)) {
        return std::isnan(stored) && std::signbit(stored) == written.negative;
    }
    if (std::isinf(written.value)) {
        return static_cast<double>(stored) == written.value;
    }
    if (!std::isfinite(stored)) {
        return false;
    }
    double value = static_cast<double>(stored);
    if (value == written.value) {
        return true;
    }
    // A number that is not zero does not become zero unless its text allows it.
    if (value == 0.0 && std::fabs(written.value) > written.halfUnit) {
        return false;
    }
    double larger = std::fmax(std::fabs(value), std::fabs(written.value));
    // The written precision, a little room for the rounding of the comparison itself, the
    // float's own step and the encoding's slack.
    double tolerance = written.halfUnit * (1.0 + 1e-9) + 2.0 * FloatStep(larger) + slack;
    return std::fabs(value - written.value) <= tolerance;
}

bool BeyondFloatRange(const CWrittenNumber& written)
{
    if (!std::isfinite(written.value)) {
        return false;  // a float word is a float
    }
    float f = DoubleToFloat(written.value);
    return std::isinf(f) || (f == 0.0f && written.value != 0.0);
}

void NoteHashNumberChange(const CWrittenNumber& written, uint32_t stored, const char* prefix, CValueChange* change)
{
    if (change == nullptr || IntegerKept(written, stored)) {
        return;
    }
    if (written.isFloat && written.magnitude <= uint64_t{INT64_MAX} &&
        !IntegerKept(written, written.negative ? -static_cast<int64_t>(written.magnitude)
                                                : static_cast<int64_t>(written.magnitude))) {
        NoteChange(change, "only the integer part is read");
    }
    if (written.magnitude > 0xFFFFFFFFu) {
        NoteChange(change, "wrapped to 32 bits");
    }
    NoteChange(change, "the sign is ignored");
    change->stored.Assign(prefix);
    AppendUnsigned(change->stored, stored);
}

void NoteChange(CValueChange* change, const char* format, ...)
{
    if (change == nullptr || change->changed) {
        return;
    }
    change->changed = true;
    va_list args;
    va_start(args, format);
    change->reason.FormatV(format, args);
    va_end(args);
}

void AppendExactFloat(CStringBufferA& text, float value)
{
    char number[kFloatTextSize];
    size_t length = FormatExactFloatText(number, value);
    text.Append(number, length);
}
