// CLexer: token streams, the exact message log, number conversion and bad input that
// must end the text without reading past it.
#include "format/lexer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// One token as "kind:payload"; numbers show their fields as sign, integer part and, for
// floats, "." leading zeros and fraction digits, "e" exponent.
std::string Describe(const CLexer& lexer, uint32_t kind)
{
    switch (kind) {
    case TOKEN_ERROR:
        return "ERR";
    case TOKEN_STRING:
        return "str:" + std::string(lexer.StringText().Data());
    case TOKEN_IDENTIFIER:
        return "id:" + std::string(lexer.IdentifierText().Data());
    case TOKEN_EXTENDED_IDENTIFIER:
        return "xid:" + std::string(lexer.IdentifierText().Data());
    case TOKEN_NUMBER: {
        std::string text = lexer.IsNegative() ? "num:-" : "num:";
        text += std::to_string(lexer.IntegerPart());
        if (lexer.IsFloat()) {
            text += "." + std::string(lexer.FractionLeadingZeros(), '0') + std::to_string(lexer.FractionDigits()) +
                    "e" + std::to_string(lexer.Exponent());
        }
        return text;
    }
    default: {
        const char* name = CLexer::GetTokenName(kind);
        return name != nullptr ? name : "?";
    }
    }
}

// Reads tokens up to "<EOF>" (a bounded number: every other token consumes input).
std::string Tokens(CLexer& lexer, const char* source, uint64_t length)
{
    lexer.SetSource(source, length);
    lexer.Reset();
    std::string out;
    for (uint64_t i = 0; i <= length + 1; ++i) {
        uint32_t kind = lexer.NextToken();
        if (!out.empty()) {
            out += ' ';
        }
        out += Describe(lexer, kind);
        if (kind == TOKEN_EOF) {
            return out;
        }
    }
    return out + " (no end)";
}

std::string Tokens(CLexer& lexer, const char* source)
{
    return Tokens(lexer, source, std::strlen(source));
}

}  // namespace

TEST(Lexer, TokenCases)
{
    struct Case {
        const char* source;
        const char* tokens;
    } cases[] = {
        {"", "<EOF>"},
        {" \t\r\n", "<EOF>"},
        {"{}[]=,@#", "{ } [ ] = , @ # <EOF>"},
        // Numbers.
        {"12 -7 +3", "num:12 num:-7 num:3 <EOF>"},
        {"1.5 0.05 1e10 2.5E-3", "num:1.5e0 num:0.05e0 num:1.0e10 num:2.5e-3 <EOF>"},
        {"1. 1.05", "num:1.0e0 num:1.05e0 <EOF>"},
        {"1.000001", "num:1.000001e0 <EOF>"},
        {"1.00", "num:1.0e0 <EOF>"},
        {"7E+2", "num:7.0e2 <EOF>"},
        {".5", "ERR num:5 <EOF>"},
        {"1.e5", "ERR num:5 <EOF>"},
        {"1.", "ERR <EOF>"},
        {"1e", "ERR <EOF>"},
        {"-", "ERR <EOF>"},
        {"- 1", "ERR num:1 <EOF>"},
        {"0x10", "num:0 id:x10 <EOF>"},
        {"1abc", "num:1 id:abc <EOF>"},
        {"12Ex", "ERR <EOF>"},
        {"1.5}", "num:1.5e0 } <EOF>"},
        {"18446744073709551615", "num:18446744073709551615 <EOF>"},
        {"18446744073709551616", "ERR num:6 <EOF>"},
        {"0.12345678901234567890123", "ERR num:123 <EOF>"},
        {"1e2147483647 1e-2147483648", "num:1.0e2147483647 num:1.0e-2147483648 <EOF>"},
        {"1e2147483648", "ERR num:8 <EOF>"},
        // Identifiers and keywords.
        {"a@b @b", "id:a@b @ id:b <EOF>"},
        {"True true false _x9", "id:True true false id:_x9 <EOF>"},
        {"\xC3\xA9t", "ERR id:t <EOF>"},
        // Strings and extended identifiers with their escapes.
        {"\"say \\\"hi\\\"\" 'it\\'s'", "str:say \"hi\" xid:it's <EOF>"},
        {"\"\" ''", "str: xid: <EOF>"},
        {"\"\\b\\f\\n\\r\\t\\\\\\'\"", "str:\b\f\n\r\t\\' <EOF>"},
        {"\"\\u0041\\u00e9\"", "str:A\xC3\xA9 <EOF>"},
        {"\"\\uD83DDE00\"", "str:\xF0\x9F\x98\x80 <EOF>"},
        {"\"\\uD83D \"", "ERR ERR <EOF>"},
        {"\"\\u0000a\"", "str:a <EOF>"},
        {"\"\\x\"", "str:x <EOF>"},
        {"\"\\xC3\\xa9\\x41B\"",
         "str:\xC3\xA9"
         "AB <EOF>"},
        {"\"\\xFF\"", "str:\xFF <EOF>"},
        {"\"\\xG1\\x4\"", "str:xG1x4 <EOF>"},
        {"\"a\nb\"", "str:a\nb <EOF>"},
        {"\"open", "ERR <EOF>"},
        // Comments.
        {"a // note\nb // last", "id:a id:b <EOF>"},
        {"a /* x\n * y */ b /**/ c", "id:a id:b id:c <EOF>"},
        {"/* open", "ERR <EOF>"},
        {"/ a", "ERR id:a <EOF>"},
        // A byte that is not UTF-8 is an error where it stands, in a string too; scanning
        // goes on after it. In a comment it is comment text.
        {"a \xFF b", "id:a ERR id:b <EOF>"},
        {"\"ab\x80\"", "ERR ERR <EOF>"},
        {"\"\\u00\xC3\"", "ERR ERR ERR <EOF>"},
        {"a // caf\xE9 \xFF\nb /* \xC3 */ c", "id:a id:b id:c <EOF>"},
        {"a // \xFF", "id:a <EOF>"},
    };
    CLexer lexer;
    for (const Case& c : cases) {
        EXPECT_EQ(Tokens(lexer, c.source), c.tokens) << c.source;
    }
}

TEST(Lexer, MessageCases)
{
    struct Case {
        const char* source;
        const char* log;
    } cases[] = {
        {"é", "(0) Error: Invalid identifier\n"},
        {"a\nb\n/ c", "(2) Error: Unexpected character.\n"},
        {"/*\n\n*/ /", "(2) Error: Unexpected character.\n"},
        {"\"a\nb\" /", "(0) Error: Unexpected character.\n"},
        {"1.\n/", "(1) Error: Unexpected character.\n"},
        {"/* x\n", "(1) Error: Unterminated comment.\n"},
        {"\"abc", "(0) Error: Unterminated string.\n"},
        {"'abc", "(0) Error: Unterminated extended identifier.\n"},
        {"\"\\uD83D \"", "(0) Error: Invalid UTF escape sequence.\n"},
        {"\"\\uD83D\\uDE00", "(0) Error: Invalid UTF escape sequence.\n"},
        {"\"\\uD83DD800\"", "(0) Error: Invalid UTF escape sequence.\n"},
        {"\"\\x\"", "(0) warning: Unrecognized escape sequence.\n"},
        {"\"\\", "(0) warning: Unrecognized escape sequence.\n(0) Error: Unterminated string.\n"},
        {"\"a\\\n", "(0) warning: Unrecognized escape sequence.\n(0) Error: Newline in constant.\n"},
        // Malformed numbers log nothing.
        {"12Ex - 1.e5", ""},
        // A scanning error right after another is not logged again.
        {"é é", "(0) Error: Invalid identifier\n"},
        // Bytes that are not UTF-8, outside comments, wherever they stand.
        {"a\n\xE9", "(1) Error: Byte 0xE9 is not UTF-8; the text must be UTF-8.\n"},
        {"\"ab\n\xC3(\"", "(0) Error: Byte 0xC3 is not UTF-8; the text must be UTF-8.\n"},
        {"12\xFF", "(0) Error: Byte 0xFF is not UTF-8; the text must be UTF-8.\n"},
        {"// \xFF\n/* \xC0\x80 */", ""},
    };
    CLexer lexer;
    for (const Case& c : cases) {
        Tokens(lexer, c.source);
        EXPECT_EQ(std::string(lexer.MessageLog().Data()), c.log) << c.source;
    }
}

TEST(Lexer, ZeroBytesWithinTheTextAreErrors)
{
    // The source has its own length: a zero byte before its end is not the end.
    CLexer lexer;
    const char text[] = "a\n\0 b // \0\n/* \0 */ c";
    EXPECT_EQ(Tokens(lexer, text, sizeof text - 1), "id:a ERR id:b id:c <EOF>");
    EXPECT_STREQ(lexer.MessageLog().Data(), "(1) Error: Zero byte in the text; the text must be UTF-8.\n");
    const char quoted[] = "\"a\0b\"";
    EXPECT_EQ(Tokens(lexer, quoted, sizeof quoted - 1), "ERR id:b ERR <EOF>");
}

TEST(Lexer, TextStart)
{
    struct Case {
        std::string text;
        bool accepted;
        const char* tokens;  // after an accepted start
        const char* log;
    } cases[] = {
        {"a", true, "id:a <EOF>", ""},
        {"", true, "<EOF>", ""},
        {"\xEF\xBB\xBF"
         "a",
         true, "id:a <EOF>", ""},
        {"\xEF\xBB\xBF", true, "<EOF>", ""},
        // Only one mark is passed over.
        {"\xEF\xBB\xBF\xEF\xBB\xBF"
         "a",
         true, "ERR id:a <EOF>", "(0) Error: Invalid identifier\n"},
        {"\xFF\xFE"
         "a\0",
         false, "", "(0) Error: The text starts with a UTF-16 byte-order mark; it must be UTF-8.\n"},
        {"\xFE\xFF\0a", false, "", "(0) Error: The text starts with a UTF-16 byte-order mark; it must be UTF-8.\n"},
        {std::string("a\0b\0", 4), false, "",
         "(0) Error: The text has a zero byte at its start, as UTF-16 has; it must be UTF-8.\n"},
        {std::string("abc\0", 4), false, "",
         "(0) Error: The text has a zero byte at its start, as UTF-16 has; it must be UTF-8.\n"},
        {std::string("abcd\0", 5), true, "id:abcd ERR <EOF>",
         "(0) Error: Zero byte in the text; the text must be UTF-8.\n"},
    };
    CLexer lexer;
    for (const Case& c : cases) {
        lexer.SetSource(c.text.data(), c.text.size());
        lexer.Reset();
        EXPECT_EQ(lexer.StartText(), c.accepted) << c.text;
        if (c.accepted) {
            std::string tokens;
            for (uint32_t kind = 0; kind != TOKEN_EOF && tokens.size() < 100;) {
                kind = lexer.NextToken();
                tokens += (tokens.empty() ? "" : " ") + Describe(lexer, kind);
            }
            EXPECT_EQ(tokens, c.tokens) << c.text;
        }
        EXPECT_EQ(std::string(lexer.MessageLog().Data()), c.log) << c.text;
    }
}

TEST(Lexer, WhatTheLastTokenWrote)
{
    CLexer lexer;
    const char* text = "  \"a\\u0000b\" 1.50 5E3 -7 'x\\x00' 'y' 3. ";
    lexer.SetSource(text, std::strlen(text));
    lexer.Reset();
    ASSERT_EQ(lexer.NextToken(), TOKEN_STRING);
    EXPECT_EQ(std::string(lexer.TokenText(), lexer.TokenLength()), "\"a\\u0000b\"");
    EXPECT_TRUE(lexer.DroppedZero());
    EXPECT_STREQ(lexer.StringText().Data(), "ab");
    ASSERT_EQ(lexer.NextToken(), TOKEN_NUMBER);
    EXPECT_EQ(std::string(lexer.TokenText(), lexer.TokenLength()), "1.50");
    EXPECT_EQ(lexer.FractionLength(), 2u);
    ASSERT_EQ(lexer.NextToken(), TOKEN_NUMBER);
    EXPECT_EQ(lexer.FractionLength(), 0u);
    EXPECT_EQ(lexer.Exponent(), 3);
    ASSERT_EQ(lexer.NextToken(), TOKEN_NUMBER);
    EXPECT_EQ(lexer.FractionLength(), 0u);
    ASSERT_EQ(lexer.NextToken(), TOKEN_EXTENDED_IDENTIFIER);
    EXPECT_TRUE(lexer.DroppedZero());
    ASSERT_EQ(lexer.NextToken(), TOKEN_EXTENDED_IDENTIFIER);
    EXPECT_FALSE(lexer.DroppedZero());
    ASSERT_EQ(lexer.NextToken(), TOKEN_NUMBER);
    EXPECT_EQ(lexer.FractionLength(), 0u);
    EXPECT_TRUE(lexer.IsFloat());
}

TEST(Lexer, FloatWords)
{
    CLexer lexer;
    const char* text = " -INF,nan\n+Inf NANO INF";
    lexer.SetSource(text, std::strlen(text));
    lexer.Reset();
    float value = 0.0f;
    ASSERT_TRUE(lexer.NextFloatWord(&value));
    EXPECT_TRUE(std::isinf(value) && value < 0);
    EXPECT_EQ(std::string(lexer.TokenText(), lexer.TokenLength()), "-INF");
    EXPECT_FALSE(lexer.NextFloatWord(&value));
    EXPECT_EQ(lexer.NextToken(), TOKEN_COMMA);
    ASSERT_TRUE(lexer.NextFloatWord(&value));
    EXPECT_TRUE(std::isnan(value) && !std::signbit(value));
    ASSERT_TRUE(lexer.NextFloatWord(&value));
    EXPECT_TRUE(std::isinf(value) && value > 0);
    EXPECT_EQ(lexer.Line(), 1u);
    // A longer identifier is no float word, and nothing is consumed.
    EXPECT_FALSE(lexer.NextFloatWord(&value));
    ASSERT_EQ(lexer.NextToken(), TOKEN_IDENTIFIER);
    EXPECT_STREQ(lexer.IdentifierText().Data(), "NANO");
    ASSERT_TRUE(lexer.NextFloatWord(&value));
    EXPECT_EQ(lexer.NextToken(), TOKEN_EOF);
}

TEST(Lexer, WarningLog)
{
    // Warning goes to both logs, ChangeWarning to the warning log only; errors never to it.
    CLexer lexer;
    lexer.SetSource("\"\\q\"\n", 5);  // "\q" and a line feed
    lexer.Reset();
    EXPECT_EQ(lexer.NextToken(), TOKEN_STRING);
    EXPECT_EQ(lexer.NextToken(), TOKEN_EOF);
    lexer.ChangeWarning("changed %d", 3);
    lexer.Error("e");
    EXPECT_STREQ(lexer.MessageLog().Data(), "(0) warning: Unrecognized escape sequence.\n(1) Error: e\n");
    EXPECT_STREQ(lexer.WarningLog().Data(), "(0) warning: Unrecognized escape sequence.\n(1) warning: changed 3\n");
    lexer.ClearWarnings();
    EXPECT_STREQ(lexer.WarningLog().Data(), "");
    lexer.ChangeWarning("again");
    lexer.Reset();
    EXPECT_STREQ(lexer.WarningLog().Data(), "");
}

TEST(Lexer, CallerErrorsAfterScanningErrorAreSuppressed)
{
    CLexer lexer;
    lexer.SetSource("é x", 4);
    lexer.Reset();
    EXPECT_EQ(lexer.NextToken(), TOKEN_ERROR);
    lexer.Error("Expected identifier, got %s.", "number");
    EXPECT_STREQ(lexer.MessageLog().Data(), "(0) Error: Invalid identifier\n");
    EXPECT_EQ(lexer.NextToken(), TOKEN_IDENTIFIER);
    lexer.Error("Expected '=', got %s.", CLexer::GetTokenName(TOKEN_EOF));
    lexer.Warning("w%d", 2);
    EXPECT_STREQ(lexer.MessageLog().Data(),
                 "(0) Error: Invalid identifier\n(0) Error: Expected '=', got <EOF>.\n(0) warning: w2\n");
    // Reset empties the log and restarts the line count.
    lexer.Reset();
    EXPECT_STREQ(lexer.MessageLog().Data(), "");
    EXPECT_EQ(lexer.Line(), 0u);
}

TEST(Lexer, TokenNames)
{
    EXPECT_EQ(CLexer::GetTokenName(TOKEN_NONE), nullptr);
    EXPECT_EQ(CLexer::GetTokenName(TOKEN_ERROR), nullptr);
    EXPECT_STREQ(CLexer::GetTokenName(TOKEN_EXTENDED_IDENTIFIER), "extended identifier");
    EXPECT_STREQ(CLexer::GetTokenName(TOKEN_COMMA), ",");
    EXPECT_STREQ(CLexer::GetTokenName(TOKEN_HASH), "#");
    EXPECT_EQ(CLexer::GetTokenName(17), nullptr);
}

TEST(Lexer, NumberToDoubleIsCorrectlyRounded)
{
    std::string manyZeros = "0." + std::string(400, '0') + "15e402";
    std::string pastHalfway = "9007199254740993." + std::string(900, '0') + "1";
    struct Case {
        std::string source;
        double value;
    } cases[] = {
        {"1.05", 1.05},
        {"1.000001", 1.000001},
        {"-2.5E-3", -2.5e-3},
        {"7", 7.0},
        {"0.1", 0.1},
        {"-0", -0.0},
        {"18446744073709551615", 18446744073709551615.0},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"4.9406564584124654e-324", 4.9406564584124654e-324},
        {manyZeros, 15.0},
        // Exactly between two doubles rounds to even; any digit beyond rounds up.
        {"9007199254740993", 9007199254740992.0},
        {pastHalfway, 9007199254740994.0},
        {"1e400", HUGE_VAL},
        {"-1.0e2147483647", -HUGE_VAL},
        {"1e-400", 0.0},
        {"-1.5e-2147483648", -0.0},
        // Converted from the token's own text: a "+" before it, a bare point, what follows.
        {"+9007199254740993", 9007199254740992.0},
        {"9007199254740995. ", 9007199254740996.0},
        {"9007199254740993x", 9007199254740992.0},
        {"+1e400", HUGE_VAL},
    };
    CLexer lexer;
    for (const Case& c : cases) {
        lexer.SetSource(c.source.data(), c.source.size());
        lexer.Reset();
        ASSERT_EQ(lexer.NextToken(), TOKEN_NUMBER) << c.source;
        double value = lexer.NumberToDouble();
        EXPECT_EQ(value, c.value) << c.source;
        EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.source;
    }
}

TEST(Lexer, NumberToDoubleAgreesWithTheLibraryOverGeneratedNumbers)
{
    // Integer parts, fractions with leading zeros and exponents of many lengths: short
    // ones convert by one exact operation, long ones through the full conversion; both
    // must give what the library's correctly rounded conversion gives.
    CLexer lexer;
    uint64_t state = 0x2545F4914F6CDD1Du;
    auto next = [&state](uint64_t range) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state % range;
    };
    auto digits = [&next](uint64_t count) {
        std::string text;
        for (uint64_t i = 0; i < count; ++i) {
            text += static_cast<char>('0' + next(10));
        }
        return text;
    };
    int mismatches = 0;
    for (int round = 0; round < 200000; ++round) {
        std::string text = next(2) ? "-" : "";
        std::string whole = digits(1 + next(19));
        text += whole;
        if (next(4) != 0) {
            text += "." + std::string(next(4) == 0 ? next(30) : 0, '0') + digits(1 + next(19));
        }
        if (next(2) != 0) {
            text += "e" + std::to_string(static_cast<int64_t>(next(80)) - 40);
        }
        if (whole.size() == 20 && whole > "18446744073709551615") {
            continue;  // an integer part beyond 64 bits is malformed
        }
        lexer.SetSource(text.data(), text.size());
        lexer.Reset();
        ASSERT_EQ(lexer.NextToken(), TOKEN_NUMBER) << text;
        double ours = lexer.NumberToDouble();
        double theirs = std::strtod(text.c_str(), nullptr);
        if (std::memcmp(&ours, &theirs, sizeof ours) != 0 && ++mismatches <= 10) {
            ADD_FAILURE() << text << ": " << ours << " vs " << theirs;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Lexer, ReadsABufferInPlace)
{
    // The value lexer reads the main lexer's string token where it is: the same tokens
    // as from a copy, and Source() is that very buffer.
    CLexer main;
    const char text[] = "\"1.5,-2,x\" \"true\"";
    main.SetSource(text, sizeof text - 1);
    main.Reset();
    CLexer value;
    ASSERT_EQ(main.NextToken(), TOKEN_STRING);
    value.SetSourceInPlace(main.StringText());
    value.Reset();
    EXPECT_EQ(&value.Source(), &main.StringText());
    std::string tokens;
    for (uint32_t kind = value.NextToken(); kind != TOKEN_EOF; kind = value.NextToken()) {
        tokens += Describe(value, kind) + " ";
    }
    EXPECT_EQ(tokens, "num:1.5e0 , num:-2 , id:x ");
    ASSERT_EQ(main.NextToken(), TOKEN_STRING);
    value.SetSourceInPlace(main.StringText());
    value.Reset();
    EXPECT_EQ(value.NextToken(), TOKEN_TRUE);
    EXPECT_EQ(value.NextToken(), TOKEN_EOF);
    // A copy afterwards is read from its own storage again.
    value.SetSource("7", 1);
    value.Reset();
    EXPECT_EQ(value.NextToken(), TOKEN_NUMBER);
    EXPECT_EQ(std::string(value.Source().Data()), "7");
}

TEST(Lexer, QuotedTextsWithSpecialCharactersAtEveryPosition)
{
    // Runs of plain text are taken eight bytes at a time; an escape, a character beyond
    // ASCII, the other quote or the end may stand at any place within those eight.
    const struct {
        const char* written;
        const char* meant;
    } specials[] = {{"\\n", "\n"}, {"\\\"", "\""}, {"\\\\", "\\"},          {"\xC3\xA9", "\xC3\xA9"},
                    {"'", "'"},    {"\\x41", "A"}, {"\\u00e9", "\xC3\xA9"}, {"", ""}};
    CLexer lexer;
    for (const auto& special : specials) {
        for (size_t before = 0; before < 20; ++before) {
            for (size_t after : {size_t{0}, size_t{3}, size_t{9}}) {
                std::string text =
                    "\"" + std::string(before, 'a') + special.written + std::string(after, 'b') + "\" ident";
                std::string meant = std::string(before, 'a') + special.meant + std::string(after, 'b');
                EXPECT_EQ(Tokens(lexer, text.c_str()), "str:" + meant + " id:ident <EOF>") << text;
            }
        }
    }
    // The same in an extended identifier, whose closing character is the apostrophe.
    for (size_t before = 0; before < 20; ++before) {
        std::string text = "'" + std::string(before, 'a') + "\\'\"" + std::string(before, 'b') + "'";
        std::string meant = std::string(before, 'a') + "'\"" + std::string(before, 'b');
        EXPECT_EQ(Tokens(lexer, text.c_str()), "xid:" + meant + " <EOF>") << text;
    }
    // A string cut by the end of the text at any place is unterminated.
    for (size_t length = 0; length < 20; ++length) {
        std::string text = "\"" + std::string(length, 'a');
        EXPECT_EQ(Tokens(lexer, text.c_str()), "ERR <EOF>") << text;
    }
}

TEST(Lexer, QuotedTextsThatOutgrowTheInlineStorage)
{
    // A text of runs and escapes that passes the 128 bytes held inline moves to the heap
    // part way (found by fuzzing: the move read past the shared empty text).
    CLexer lexer;
    for (size_t first : {size_t{1}, size_t{100}, size_t{126}, size_t{127}, size_t{200}}) {
        for (size_t second : {size_t{1}, size_t{30}, size_t{300}}) {
            std::string text = "\"" + std::string(first, 'a') + "\\n" + std::string(second, 'b') + "\\x41\"";
            std::string meant = std::string(first, 'a') + "\n" + std::string(second, 'b') + "A";
            EXPECT_EQ(Tokens(lexer, text.c_str()), "str:" + meant + " <EOF>") << first << " " << second;
        }
    }
}

TEST(Lexer, ArbitraryBytesEndWithinTheText)
{
    // Every short text over a small alphabet of the characters that steer the scanners
    // reaches "<EOF>" without reading past its end (checked under the sanitizers).
    const char alphabet[] = {'"', '\'', '\\', 'u',  'x', 'D', '8',    '0',    '.', 'e',
                             '-', '/',  '*',  '\n', ' ', 'a', '\xC3', '\xFF', '\0'};
    const uint32_t size = sizeof(alphabet);
    CLexer lexer;
    uint32_t state = 12345;
    for (int round = 0; round < 20000; ++round) {
        state = state * 1103515245u + 12345u;
        uint32_t length = (state >> 16) % 10;
        char text[16];
        for (uint32_t i = 0; i < length; ++i) {
            state = state * 1103515245u + 12345u;
            text[i] = alphabet[(state >> 16) % size];
        }
        std::string tokens = Tokens(lexer, text, length);
        ASSERT_EQ(tokens.find("(no end)"), std::string::npos) << std::string(text, length);
    }
}
