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
    CWrittenNumber written{};
    written.negative = lexer.IsNegative();
    written.magnitude = lexer.IntegerPart();
    written.isFloat = lexer.IsFloat();
    if (written.isFloat) {
        written.value = lexer.NumberToDouble();
        written.place = static_cast<int64_t>(lexer.Exponent()) - static_cast<int64_t>(lexer.FractionLength());
        written.tiny = written.value == 0.0 && (lexer.IntegerPart() != 0 || lexer.FractionDigits() != 0);
    } else {
        double magnitude = static_cast<double>(written.magnitude);
        written.value = written.negative ? -magnitude : magnitude;
    }
    return written;
}

CWrittenNumber WrittenFloatWord(float word)
{
    CWrittenNumber written{};
    written.negative = std::signbit(word);
    written.isFloat = true;
    written.exact = true;
    written.value = static_cast<double>(word);
    return written;
}

double HalfUnit(const CWrittenNumber& written)
{
    if (written.exact) {
        return 0.0;
    }
    // 10^0 to 10^22 are exact doubles: half a unit is one of them times or over 2, and a
    // place beyond them is reached in steps of 10^22, so that every platform computes the
    // same bits; past any double's reach it is infinity or 0.
    static const double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr int64_t kLargest = 22;
    int64_t place = written.place;
    if (place > 400) {
        return HUGE_VAL;
    }
    if (place < -400) {
        return 0.0;
    }
    double half = 0.5;
    for (; place > kLargest; place -= kLargest) {
        half *= kPowersOfTen[kLargest];
    }
    for (; place < -kLargest; place += kLargest) {
        half /= kPowersOfTen[kLargest];
    }
    return place >= 0 ? half * kPowersOfTen[place] : half / kPowersOfTen[-place];
}

bool IntegerKept(const CWrittenNumber& written, int64_t stored)
{
    if (written.isFloat) {
        if (!std::isfinite(written.value) || written.tiny) {
            return false;
        }
        double difference = std::fabs(static_cast<double>(stored) - written.value);
        return difference <= HalfUnit(written);
    }
    // Every stored value lies within 32 bits; a larger magnitude is never kept.
    if (written.magnitude > 0xFFFFFFFFu) {
        return false;
    }
    int64_t magnitude = static_cast<int64_t>(written.magnitude);
    return (written.negative ? -magnitude : magnitude) == stored;
}

namespace {

// The distance from the float's magnitude to the next larger float; for the largest
// float, whose next is infinity, the distance to the one below it.
double FloatStep(double magnitude)
{
    float f = DoubleToFloat(std::fabs(magnitude));
    if (!std::isfinite(f)) {
        return 0.0;
    }
    float next = std::nextafter(f, INFINITY);
    if (!std::isfinite(next)) {
        return static_cast<double>(f) - static_cast<double>(std::nextafter(f, 0.0f));
    }
    return static_cast<double>(next) - static_cast<double>(f);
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
    if (!std::isfinite(stored) || written.tiny) {
        return false;
    }
    double value = static_cast<double>(stored);
    if (value == written.value) {
        return true;
    }
    double halfUnit = HalfUnit(written);
    // A number that is not zero does not become zero unless its text allows it.
    if (value == 0.0 && std::fabs(written.value) > halfUnit) {
        return false;
    }
    double larger = std::fmax(std::fabs(value), std::fabs(written.value));
    // The written precision, a little room for the rounding of the comparison itself, the
    // float's own step and the encoding's slack.
    double tolerance = halfUnit * (1.0 + 1e-9) + 2.0 * FloatStep(larger) + slack;
    return std::fabs(value - written.value) <= tolerance;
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
