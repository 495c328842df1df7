// The lexer's scanners (identifiers, quoted texts with their escapes, numbers, comments)
// and the message log. Number tokens are converted by base/decimal.h.
#include "format/lexer.h"

#include <cstring>

#include "base/decimal.h"
#include "base/utf8.h"
#include "format/escape.h"

namespace {

struct TokenName {
    uint32_t kind;
    const char* name;
};

// Kinds 0 and 1 have no entry: their name is null.
constexpr TokenName kTokenNames[] = {
    // The two keywords, "true" and "false", are recognised by the identifier scanner.
    {TOKEN_STRING, "string"},
    {TOKEN_NUMBER, "number"},
    {TOKEN_IDENTIFIER, "identifier"},
    {TOKEN_EXTENDED_IDENTIFIER, "extended identifier"},
    {TOKEN_EOF, "<EOF>"},
    {TOKEN_LBRACE, "{"},
    {TOKEN_RBRACE, "}"},
    {TOKEN_LBRACKET, "["},
    {TOKEN_RBRACKET, "]"},
    {TOKEN_EQUALS, "="},
    {TOKEN_TRUE, "true"},
    {TOKEN_FALSE, "false"},
    {TOKEN_AT, "@"},
    {TOKEN_HASH, "#"},
    {TOKEN_COMMA, ","},
};

// Character classes of the bytes below 0x80, for the scanners' inner loops.
constexpr uint8_t kClassIdentifier = 1;  // continues an identifier: letters, digits, _ and @
constexpr uint8_t kClassBlank = 2;       // white space other than the line feed

struct CharacterClasses {
    uint8_t of[128];
};

constexpr CharacterClasses MakeCharacterClasses()
{
    CharacterClasses classes{};
    for (int c = 0; c < 128; ++c) {
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        bool digit = c >= '0' && c <= '9';
        if (letter || digit || c == '_' || c == '@') {
            classes.of[c] |= kClassIdentifier;
        }
        if (c == '\t' || c == '\r' || c == ' ') {
            classes.of[c] |= kClassBlank;
        }
    }
    return classes;
}

constexpr CharacterClasses kClasses = MakeCharacterClasses();

bool HasClass(char c, uint8_t mask)
{
    unsigned char b = static_cast<unsigned char>(c);
    return b < 0x80 && (kClasses.of[b] & mask) != 0;
}

// Whether any of the eight bytes at p ends a run of quoted text: a zero byte, a byte
// outside ASCII, the closing character or a backslash. Each test sets a byte's top bit
// when that byte matches; the borrow of the subtraction can only mark a byte above one
// that truly matches, so the result is exact about whether any byte matches.
bool HasQuotedStop(const char* p, int32_t closing)
{
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHighs = 0x8080808080808080u;
    uint64_t v;
    std::memcpy(&v, p, 8);
    uint64_t quote = v ^ (kOnes * static_cast<uint8_t>(closing));
    uint64_t backslash = v ^ (kOnes * static_cast<uint8_t>('\\'));
    uint64_t zero = (v - kOnes) & ~v;
    uint64_t isQuote = (quote - kOnes) & ~quote;
    uint64_t isBackslash = (backslash - kOnes) & ~backslash;
    return ((zero | isQuote | isBackslash | v) & kHighs) != 0;
}

bool IsSpace(int32_t c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

bool IsDigit(int32_t c)
{
    return c >= '0' && c <= '9';
}

bool IsLetter(int32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The value of a hexadecimal digit, or -1.
int32_t HexValue(int32_t c)
{
    if (IsDigit(c)) {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The end of the run of ASCII digits that starts at p.
const char* SkipDigitRun(const char* p)
{
    while (*p >= '0' && *p <= '9') {
        ++p;
    }
    return p;
}

// The value of the digit run that starts at run, when it is at most limit: *end is then
// the run's end. Otherwise false, and *end is the digit with which the value would pass
// the limit, where the malformed token ends.
bool ReadDigitRun(const char* run, uint64_t limit, uint64_t* value, const char** end)
{
    const char* runEnd = SkipDigitRun(run);
    if (DecimalDigitsToUInt64(run, runEnd, value) && *value <= limit) {
        *end = runEnd;
        return true;
    }
    uint64_t v = 0;
    const char* p = run;
    for (; p != runEnd; ++p) {
        uint64_t d = static_cast<uint64_t>(*p - '0');
        if (v > (limit - d) / 10) {
            break;
        }
        v = v * 10 + d;
    }
    *end = p;
    return false;
}

void ClearIfUsed(CStringBufferA& text)
{
    if (!text.IsEmpty()) {
        text.Clear(false);
    }
}

}  // namespace

CLexer::CLexer()
{
    messageLog_.Reserve(1024);
    position_ = source_.Data();
    tokenStart_ = position_;
}

CLexer::~CLexer() = default;

bool CLexer::SetSource(const CStringBufferA& text)
{
    return SetSource(text.Data(), text.Length());
}

bool CLexer::SetSource(const char* text, uint64_t length)
{
    // The read position keeps its offset (clamped to the new text) so that it never
    // points into a released block; Reset rewinds it. After reading in place the offset
    // is not kept: that text may have moved since.
    uint64_t offset = sourceText_ == &source_ ? static_cast<uint64_t>(position_ - source_.Data()) : 0;
    // All length bytes, zero bytes among them included: those are for the scanner to see.
    source_.Clear(source_.Failed());
    source_.Append(text, length);
    sourceText_ = &source_;
    if (offset > source_.Length()) {
        offset = source_.Length();
    }
    position_ = source_.Data() + offset;
    tokenStart_ = position_;
    return !source_.Failed();
}

void CLexer::SetSourceInPlace(const CStringBufferA& text)
{
    sourceText_ = &text;
    position_ = text.Data();
    tokenStart_ = position_;
}

void CLexer::Reset()
{
    position_ = sourceText_->Data();
    tokenStart_ = position_;
    droppedZero_ = false;
    line_ = 0;
    lastKind_ = TOKEN_NONE;
    // The value lexer is reset for every value: texts already empty are left alone.
    ClearIfUsed(stringText_);
    ClearIfUsed(identifierText_);
    ClearIfUsed(messageLog_);
    ClearIfUsed(warningLog_);
    ClearIfUsed(scratch_);
    negative_ = false;
    integerPart_ = 0;
    fractionDigits_ = 0;
    exponent_ = 0;
    fractionLeadingZeros_ = 0;
    fractionLength_ = 0;
    isFloat_ = false;
}

void CLexer::Advance(const char* position, uint64_t lines, uint32_t lastKind)
{
    position_ = position;
    tokenStart_ = position - 1;
    line_ += lines;
    lastKind_ = lastKind;
}

bool CLexer::StartText()
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(position_);
    uint64_t left = static_cast<uint64_t>(End() - position_);
    if (left >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) {
        Error("The text starts with a UTF-16 byte-order mark; it must be UTF-8.");
        lastKind_ = TOKEN_ERROR;
        return false;
    }
    // UTF-16 and UTF-32 put zero bytes beside every ASCII character; UTF-8 text has none.
    for (uint64_t i = 0; i < left && i < 4; ++i) {
        if (p[i] == 0) {
            Error("The text has a zero byte at its start, as UTF-16 has; it must be UTF-8.");
            lastKind_ = TOKEN_ERROR;
            return false;
        }
    }
    if (left >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        position_ += 3;
        tokenStart_ = position_;
    }
    return true;
}

uint32_t CLexer::BadByte()
{
    unsigned char byte = static_cast<unsigned char>(*position_);
    if (byte == 0) {
        Error("Zero byte in the text; the text must be UTF-8.");
    } else {
        Error("Byte 0x%02X is not UTF-8; the text must be UTF-8.", byte);
    }
    ++position_;
    lastKind_ = TOKEN_ERROR;
    return TOKEN_ERROR;
}

uint32_t CLexer::OutOfMemory()
{
    Error("Out of memory.");
    lastKind_ = TOKEN_ERROR;
    return TOKEN_ERROR;
}

int32_t CLexer::ReadChar(bool consume)
{
    // ASCII, the common case, is its own code point.
    unsigned char byte = static_cast<unsigned char>(*position_);
    if (byte < 0x80) {
        if (byte != 0 && consume) {
            ++position_;
        }
        return byte;
    }
    uint32_t length = 0;
    int32_t c = DecodeUtf8(position_, &length);
    if (c <= 0) {
        // The terminator or a sequence that is not UTF-8: the end, which is never passed.
        return 0;
    }
    if (consume) {
        position_ += length;
    }
    return c;
}

uint32_t CLexer::NextToken()
{
    for (;;) {
        tokenStart_ = position_;
        int32_t c = ReadChar(true);
        switch (c) {
        case 0:
            // The end of the source, or a zero or a byte that is not UTF-8 before it.
            if (position_ != End()) {
                return BadByte();
            }
            lastKind_ = TOKEN_EOF;
            return TOKEN_EOF;
        case '\n':
            ++line_;
            continue;
        case '\t':
        case '\r':
        case ' ':
            // A run of blanks (indentation) is passed in one go.
            while (HasClass(*position_, kClassBlank)) {
                ++position_;
            }
            continue;
        case '"':
            lastKind_ = ScanQuoted('"', stringText_, TOKEN_STRING, "Unterminated string.");
            return lastKind_;
        case '\'':
            lastKind_ =
                ScanQuoted('\'', identifierText_, TOKEN_EXTENDED_IDENTIFIER, "Unterminated extended identifier.");
            return lastKind_;
        case '+':
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            // A malformed number logs nothing and leaves the last kind alone.
            return ScanNumber(c) ? TOKEN_NUMBER : TOKEN_ERROR;
        case '{':
            return lastKind_ = TOKEN_LBRACE;
        case '}':
            return lastKind_ = TOKEN_RBRACE;
        case '[':
            return lastKind_ = TOKEN_LBRACKET;
        case ']':
            return lastKind_ = TOKEN_RBRACKET;
        case '=':
            return lastKind_ = TOKEN_EQUALS;
        case ',':
            return lastKind_ = TOKEN_COMMA;
        case '@':
            return lastKind_ = TOKEN_AT;
        case '#':
            return lastKind_ = TOKEN_HASH;
        case '/': {
            int32_t d = ReadChar(true);
            if (d == '/') {
                for (;;) {
                    int32_t e = ReadChar(true);
                    if (e == 0) {
                        // Comment text need not be UTF-8: a byte that is not is passed.
                        if (position_ != End()) {
                            ++position_;
                            continue;
                        }
                        return TOKEN_EOF;
                    }
                    if (e == '\n') {
                        ++line_;
                        break;
                    }
                }
                continue;
            }
            if (d == '*') {
                for (;;) {
                    int32_t e = ReadChar(true);
                    if (e == 0 && position_ != End()) {
                        ++position_;
                        continue;
                    }
                    if (e == 0) {
                        Error("Unterminated comment.");
                        return TOKEN_ERROR;
                    }
                    if (e == '\n') {
                        ++line_;
                    } else if (e == '*' && ReadChar(false) == '/') {
                        ReadChar(true);
                        break;
                    }
                }
                continue;
            }
            Error("Unexpected character.");
            return TOKEN_ERROR;
        }
        default:
            lastKind_ = ScanIdentifier(c);
            return lastKind_;
        }
    }
}

uint32_t CLexer::ScanIdentifier(int32_t c)
{
    if (!IsLetter(c) && c != '_') {
        Error("Invalid identifier");
        return TOKEN_ERROR;
    }
    // Identifier characters are ASCII: the run is measured in place, the first character
    // (already consumed) included, and copied once.
    const char* start = position_ - 1;
    while (HasClass(*position_, kClassIdentifier)) {
        ++position_;
    }
    uint64_t length = static_cast<uint64_t>(position_ - start);
    if (length == 4 && std::memcmp(start, "true", 4) == 0) {
        return TOKEN_TRUE;
    }
    if (length == 5 && std::memcmp(start, "false", 5) == 0) {
        return TOKEN_FALSE;
    }
    // Identifier characters hold no zero byte: the run is copied as it is.
    if (!identifierText_.Reserve(length + 1)) {
        return OutOfMemory();
    }
    std::memcpy(identifierText_.Data(), start, length);
    identifierText_.SetLength(length);
    return TOKEN_IDENTIFIER;
}

uint32_t CLexer::ScanQuoted(int32_t closing, CStringBufferA& target, uint32_t kind, const char* unterminated)
{
    target.Clear(false);
    droppedZero_ = false;
    for (;;) {
        // Runs of ASCII other than the closing character and the backslash go in one
        // piece; everything else is taken a character at a time.
        const char* run = position_;
        // Eight bytes at a time while they lie within the text and none of them ends the
        // run; the byte loop below finds the exact end.
        const char* end = sourceText_->Data() + sourceText_->Length();
        while (end - position_ >= 8 && !HasQuotedStop(position_, closing)) {
            position_ += 8;
        }
        for (;;) {
            unsigned char b = static_cast<unsigned char>(*position_);
            if (b - 1u >= 0x7Fu || b == static_cast<unsigned char>(closing) || b == '\\') {
                break;  // 0, not ASCII, the closing character or a backslash
            }
            ++position_;
        }
        if (position_ != run) {
            uint64_t length = static_cast<uint64_t>(position_ - run);
            if (target.IsEmpty()) {
                // Most texts are one run: one copy, no growing appends.
                if (!target.Reserve(length + 1)) {
                    return OutOfMemory();
                }
                std::memcpy(target.Data(), run, length);
                target.SetLength(length);
            } else {
                target.Append(run, length);
            }
        }
        int32_t c = ReadChar(true);
        if (c == closing) {
            return target.Failed() ? OutOfMemory() : kind;
        }
        if (c == 0) {
            if (position_ != End()) {
                return BadByte();
            }
            Error("%s", unterminated);
            return TOKEN_ERROR;
        }
        if (c == '\\') {
            int status = 0;
            bool rawByte = false;
            c = ScanEscape(&status, &rawByte);
            if (status < 0) {
                Error("Invalid UTF escape sequence.");
                return TOKEN_ERROR;
            }
            if (status == 0) {
                Warning("Unrecognized escape sequence.");
                if (c == '\n') {
                    Error("Newline in constant.");
                    return TOKEN_ERROR;
                }
            }
            if (rawByte) {
                if (c != 0) {
                    target.AppendChar(static_cast<char>(c));
                } else {
                    droppedZero_ = true;
                }
                continue;
            }
            if (c == 0 && status > 0) {
                droppedZero_ = true;
            }
        }
        target.AppendCodePoint(c);
    }
}

int32_t CLexer::ScanEscape(int* status, bool* rawByte)
{
    *status = 1;
    *rawByte = false;
    int32_t e = ReadChar(true);
    int32_t simple = SimpleEscape(e);
    if (simple >= 0) {
        return simple;
    }
    switch (e) {
    case 'x': {
        // Two hexadecimal digits: one byte as it is, which need not be UTF-8.
        int32_t high = HexValue(ReadChar(false));
        if (high >= 0) {
            const char* afterHigh = position_ + 1;
            uint32_t length = 0;
            int32_t low = HexValue(DecodeUtf8(afterHigh, &length));
            if (low >= 0) {
                position_ += 2;
                *rawByte = true;
                return high * 16 + low;
            }
        }
        *status = 0;
        return e;
    }
    case 'u': {
        int32_t units[2] = {0, 0};
        for (int unit = 0; unit < 2; ++unit) {
            for (int i = 0; i < 4; ++i) {
                int32_t digit = HexValue(ReadChar(false));
                if (digit < 0) {
                    *status = -1;
                    return 0;
                }
                ReadChar(true);
                units[unit] = units[unit] * 16 + digit;
            }
            if (unit == 0 && (units[0] < 0xD800 || units[0] > 0xDBFF)) {
                return units[0];
            }
        }
        // A high surrogate: its low half follows at once, without a second "\u".
        if (units[1] < 0xDC00 || units[1] > 0xDFFF) {
            *status = -1;
            return 0;
        }
        return 0x10000 + ((units[0] - 0xD800) << 10) + (units[1] - 0xDC00);
    }
    default:
        *status = 0;
        return e;
    }
}

bool CLexer::ScanNumber(int32_t c)
{
    negative_ = false;
    integerPart_ = 0;
    fractionDigits_ = 0;
    exponent_ = 0;
    fractionLeadingZeros_ = 0;
    fractionLength_ = 0;
    isFloat_ = false;
    numberText_ = position_ - 1;

    if (c == '-') {
        negative_ = true;
        c = ReadChar(true);
    } else if (c == '+') {
        numberText_ = position_;
        c = ReadChar(true);
    }
    if (!IsDigit(c)) {
        return false;
    }

    // Digit runs whose value does not fit (integer part and fraction digits in 64 bits,
    // the exponent in 32) make the token malformed rather than wrap. Digits are ASCII,
    // so a run is measured as bytes and converted in one go; its first digit has been
    // read already. A run too large ends the token where it stops fitting.
    if (!ReadDigitRun(position_ - 1, UINT64_MAX, &integerPart_, &position_)) {
        return false;
    }
    int32_t e = ReadChar(false);
    if (e == 0 || IsSpace(e)) {
        return EndNumber();
    }
    if (e != '.' && e != 'E' && e != 'e') {
        return EndNumber();
    }
    isFloat_ = true;

    if (e == '.') {
        ReadChar(true);
        int32_t d = ReadChar(false);
        if (IsSpace(d)) {
            // "1." ends the number; the white space is left to the next token, which
            // keeps a line feed counted.
            return EndNumber();
        }
        ReadChar(true);
        if (!IsDigit(d)) {
            return false;
        }
        const char* run = position_ - 1;
        if (!ReadDigitRun(run, UINT64_MAX, &fractionDigits_, &position_)) {
            return false;
        }
        fractionLength_ = static_cast<uint64_t>(position_ - run);
        if (fractionDigits_ != 0) {
            uint64_t zeros = 0;
            while (run[zeros] == '0') {
                ++zeros;
            }
            if (zeros > UINT32_MAX) {
                return false;
            }
            fractionLeadingZeros_ = static_cast<uint32_t>(zeros);
        }
        e = ReadChar(false);
        if (IsSpace(e)) {
            return EndNumber();
        }
    }

    if (e == 'E' || e == 'e') {
        ReadChar(true);
        int32_t s = ReadChar(true);
        bool negativeExponent = false;
        if (s == '-' || s == '+') {
            negativeExponent = s == '-';
            s = ReadChar(true);
        }
        if (!IsDigit(s)) {
            return false;
        }
        // Magnitude in 64 bits, limited to what a signed 32-bit exponent holds.
        uint64_t limit = negativeExponent ? 2147483648u : 2147483647u;
        uint64_t magnitude = 0;
        if (!ReadDigitRun(position_ - 1, limit, &magnitude, &position_)) {
            return false;
        }
        int64_t exponent = static_cast<int64_t>(magnitude);
        exponent_ = static_cast<int32_t>(negativeExponent ? -exponent : exponent);
    }
    return EndNumber();
}

bool CLexer::EndNumber()
{
    numberLength_ = static_cast<uint64_t>(position_ - numberText_);
    return true;
}

double CLexer::NumberToDouble() const
{
    return DecimalToDouble({negative_, integerPart_, fractionLeadingZeros_, fractionDigits_, exponent_}, numberText_,
                           numberLength_);
}

namespace {

// Whether p starts with the three letters of word (upper case), in either case.
bool StartsWithWord(const char* p, const char* word)
{
    for (int i = 0; i < 3; ++i) {
        if ((static_cast<unsigned char>(p[i]) & ~0x20u) != static_cast<unsigned char>(word[i])) {
            return false;  // a zero byte never matches, so nothing past the end is read
        }
    }
    return true;
}

}  // namespace

bool CLexer::NextFloatWord(float* value)
{
    const char* p = position_;
    while (IsSpace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    const char* start = p;
    uint32_t sign = 0;
    if (*p == '-' || *p == '+') {
        sign = *p == '-' ? 0x80000000u : 0u;
        ++p;
    }
    uint32_t bits;
    if (StartsWithWord(p, "INF")) {
        bits = 0x7F800000u;
    } else if (StartsWithWord(p, "NAN")) {
        bits = 0x7FC00000u;  // the quiet not-a-number
    } else {
        return false;
    }
    if (HasClass(p[3], kClassIdentifier)) {
        return false;
    }
    for (const char* q = position_; q != start; ++q) {
        if (*q == '\n') {
            ++line_;
        }
    }
    tokenStart_ = start;
    position_ = p + 3;
    lastKind_ = TOKEN_NUMBER;
    uint32_t word = bits | sign;
    std::memcpy(value, &word, sizeof(word));
    return true;
}

void CLexer::Error(const char* format, ...)
{
    // A scanning error has already reported itself; what follows from it is not logged.
    if (lastKind_ == TOKEN_ERROR) {
        return;
    }
    va_list args;
    va_start(args, format);
    Log(messageLog_, "Error", format, args);
    va_end(args);
}

void CLexer::Warning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Log(messageLog_, "warning", format, args);
    va_end(args);
    // The same line in the warning log: the scratch buffer still holds the message.
    AppendLine(warningLog_, "warning");
}

void CLexer::ChangeWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Log(warningLog_, "warning", format, args);
    va_end(args);
}

void CLexer::Log(CStringBufferA& log, const char* kind, const char* format, va_list args)
{
    scratch_.FormatV(format, args);
    AppendLine(log, kind);
}

void CLexer::AppendLine(CStringBufferA& log, const char* kind)
{
    log.AppendFormat("(%u) %s: %s\n", static_cast<uint32_t>(line_), kind, scratch_.Data());
}

const char* CLexer::GetTokenName(uint32_t kind)
{
    for (const TokenName& entry : kTokenNames) {
        if (entry.kind == kind) {
            return entry.name;
        }
    }
    return nullptr;
}
