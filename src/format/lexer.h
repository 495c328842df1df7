// CLexer: splits UTF-8 text into tokens (strings, numbers, identifiers, extended
// identifiers, punctuation, keywords) and keeps a log of positioned error and warning
// lines. The text parser runs one over a whole text file and another over each value
// string's content, which the built-in types read token by token.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "base/string_buffer.h"

enum : uint32_t {
    TOKEN_NONE = 0,
    TOKEN_ERROR = 1,
    TOKEN_STRING = 2,
    TOKEN_NUMBER = 3,
    TOKEN_IDENTIFIER = 4,
    TOKEN_EXTENDED_IDENTIFIER = 5,
    TOKEN_EOF = 6,
    TOKEN_LBRACE = 7,
    TOKEN_RBRACE = 8,
    TOKEN_LBRACKET = 9,
    TOKEN_RBRACKET = 10,
    TOKEN_EQUALS = 11,
    TOKEN_COMMA = 12,
    TOKEN_TRUE = 13,
    TOKEN_FALSE = 14,
    TOKEN_AT = 15,
    TOKEN_HASH = 16,
};

class CLexer {
public:
    CLexer();
    CLexer(const CLexer&) = delete;
    CLexer& operator=(const CLexer&) = delete;
    ~CLexer();

    // Copies the text to read, all its bytes (does not rewind; call Reset before the
    // first token). False, source empty, when the copy cannot be held.
    bool SetSource(const CStringBufferA& text);
    bool SetSource(const char* text, uint64_t length);
    // Reads text in place, from its start, without a copy; text must stay alive and
    // unchanged while tokens are read. Source() is then text itself.
    void SetSourceInPlace(const CStringBufferA& text);
    // Back to the start of the source: line 0, token texts, numbers and log cleared.
    void Reset();
    // The kind of the next token; its text or number is left in the fields below.
    uint32_t NextToken();

    // Logs "%s(%u) Error: %s\n" (source name, line, message) unless the last token was a
    // scanning error that already reported itself.
    void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Logs "%s(%u) warning: %s\n", in the message log and in the warning log.
    void Warning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Logs "%s(%u) warning: %s\n" in the warning log only: a change made to what the text
    // says, which a successful run reports and a failed one does not mix into its errors.
    void ChangeWarning(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // A text that does not start as UTF-8 does (a UTF-16 byte-order mark, or zero bytes
    // among its first four): false after logging an error that says the text must be
    // UTF-8. Otherwise true, with a UTF-8 byte-order mark at the start passed over. Called
    // after Reset, before the first token.
    bool StartText();

    // "INF" or "NAN" (either case, a sign before it allowed, white space before that) at
    // the read position: consumes it and gives the float it stands for, as the text form
    // of floats prints infinities and not-a-numbers. False, nothing consumed, otherwise.
    bool NextFloatWord(float* value);

    // The name messages use for a kind ("string", "<EOF>", "{", ...), or null for kinds 0
    // and 1.
    static const char* GetTokenName(uint32_t kind);

    // The last number token as a double, exactly as its decimal text converts. Asked
    // right after the token, while the source is unchanged (it reads the token's text).
    double NumberToDouble() const;

    // The read position within the source, and a move forward to a position that
    // another scanner reached from here, passing lines line feeds and ending on a token
    // of the kind given.
    const char* Position() const { return position_; }
    void Advance(const char* position, uint64_t lines, uint32_t lastKind);

    const CStringBufferA& Source() const { return *sourceText_; }
    // The content of the last string token, escapes resolved.
    const CStringBufferA& StringText() const { return stringText_; }
    // The text of the last identifier or extended identifier token, escapes resolved.
    const CStringBufferA& IdentifierText() const { return identifierText_; }
    const CStringBufferA& MessageLog() const { return messageLog_; }
    // The warnings logged since Reset or ClearWarnings, Warning's and ChangeWarning's.
    const CStringBufferA& WarningLog() const { return warningLog_; }
    void ClearWarnings() { warningLog_.Clear(false); }
    // The last token as it stands in the source (a string with its quotation marks and
    // escapes), and its length in bytes.
    const char* TokenText() const { return tokenStart_; }
    uint64_t TokenLength() const { return static_cast<uint64_t>(position_ - tokenStart_); }
    // Whether the last string or extended identifier had a zero character (\u0000 or
    // \x00), which its text cannot hold and so lost.
    bool DroppedZero() const { return droppedZero_; }
    uint64_t Line() const { return line_; }

    // The last number token.
    bool IsNegative() const { return negative_; }
    uint64_t IntegerPart() const { return integerPart_; }
    uint64_t FractionDigits() const { return fractionDigits_; }
    int32_t Exponent() const { return exponent_; }
    uint32_t FractionLeadingZeros() const { return fractionLeadingZeros_; }
    // How many digits stand after the point, trailing zeros included.
    uint64_t FractionLength() const { return fractionLength_; }
    bool IsFloat() const { return isFloat_; }

private:
    // The next character (0 at the end, for invalid UTF-8 too); consume moves past it.
    int32_t ReadChar(bool consume);
    uint32_t ScanIdentifier(int32_t c);
    // Strings and extended identifiers: the same routine with another closing character.
    uint32_t ScanQuoted(int32_t closing, CStringBufferA& target, uint32_t kind, const char* unterminated);
    // After a backslash: the character meant, *status 1 recognised, 0 not, -1 invalid;
    // *rawByte is set when the result is one byte to append as it is (\x and two digits).
    int32_t ScanEscape(int* status, bool* rawByte);
    bool ScanNumber(int32_t c);
    // A number token ends at the read position; true.
    bool EndNumber();
    // At a zero or a byte that is not UTF-8 before the end of the source: logs the error,
    // passes the byte and returns TOKEN_ERROR.
    uint32_t BadByte();
    // When a token's text cannot be held: logs the error and returns TOKEN_ERROR.
    uint32_t OutOfMemory();
    const char* End() const { return sourceText_->Data() + sourceText_->Length(); }
    void Log(CStringBufferA& log, const char* kind, const char* format, va_list args);
    // One line of the log with the message in scratch.
    void AppendLine(CStringBufferA& log, const char* kind);

    CStringBufferA source_;
    // The text being read: source_, or a caller's buffer read in place.
    const CStringBufferA* sourceText_ = &source_;
    TStringBufferA<128> stringText_;
    TStringBufferA<128> identifierText_;
    TStringBufferA<128> scratch_;
    TStringBufferA<64> messageLog_;
    TStringBufferA<64> warningLog_;
    uint64_t line_ = 0;
    uint32_t lastKind_ = 0;
    const char* position_ = nullptr;
    const char* tokenStart_ = nullptr;
    bool droppedZero_ = false;
    bool negative_ = false;
    uint64_t integerPart_ = 0;
    uint64_t fractionDigits_ = 0;
    int32_t exponent_ = 0;
    uint32_t fractionLeadingZeros_ = 0;
    uint64_t fractionLength_ = 0;
    bool isFloat_ = false;
    // The last number's text, a "+" before it left out.
    const char* numberText_ = nullptr;
    uint64_t numberLength_ = 0;
};
