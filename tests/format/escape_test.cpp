// Escaping of extended identifiers and string values, and reading them back with the
// lexer.
#include "format/escape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "format/lexer.h"

TEST(Escape, Cases)
{
    // One input with the exact text each writer must produce for it.
    struct Case {
        const char* input;
        const char* identifier;  // AppendExtendedIdentifier, after "x="
        const char* string;      // EscapeString
    } cases[] = {
        {"", "x=''", ""},
        {"plain name", "x='plain name'", "plain name"},
        {"it's \"q\" \\", "x='it\\'s \\\"q\\\" \\\\'", "it's \\\"q\\\" \\\\"},
        {"\b\n\f\r", "x='\\b\\n\\f\\r'", "\\b\\n\\f\\r"},
        {"\t\x01\x1F\x7F", "x='\\u0009\\u0001\\u001F\x7F'", "\\u0009\\u0001\\u001F\x7F"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "x='\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80'",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        // Bytes that are not valid UTF-8, one escape each, the next byte read afresh.
        {"\xFF", "x='\\xFF'", "\\xFF"},
        {"a\x80z", "x='a\\x80z'", "a\\x80z"},
        {"\xC3(", "x='\\xC3('", "\\xC3("},
        {"\xE2\x82", "x='\\xE2\\x82'", "\\xE2\\x82"},
        {"\xC0\xAF", "x='\\xC0\\xAF'", "\\xC0\\xAF"},                // overlong
        {"\xED\xA0\x80", "x='\\xED\\xA0\\x80'", "\\xED\\xA0\\x80"},  // surrogate
        // Past U+10FFFF: every byte of the sequence.
        {"\xF4\x90\x80\x80", "x='\\xF4\\x90\\x80\\x80'", "\\xF4\\x90\\x80\\x80"},
        {"\xFC\x80", "x='\\xFC\\x80'", "\\xFC\\x80"},
    };
    for (const auto& c : cases) {
        TStringBufferA<16> out;
        // The "x=" prefix stays in the expected identifier text, so AppendExtendedIdentifier
        // appends to what the buffer holds.
        out.Assign("x=");
        AppendExtendedIdentifier(out, c.input);
        EXPECT_STREQ(out.Data(), c.identifier);
        // The expected escaped text has no "stale" in front, so EscapeString replaces the buffer's
        // contents rather than appending.
        out.Assign("stale");
        EscapeString(out, c.input);
        EXPECT_STREQ(out.Data(), c.string);
    }
}

// Round trip: whatever either writer produces, the lexer must turn back into the exact input
// bytes, including bytes that are not UTF-8 and were written as \xHH.
TEST(Escape, LexerReadsEscapedTextBack)
{
    const char* inputs[] = {
        "plain",
        "it's \"q\" \\",
        "\b\n\f\r\t\x01\x7F",
        "\xC3\xA9\xF0\x9F\x98\x80",
        "\xFF\xFE a\x80z \xC3( \xED\xA0\x80 \xF4\x90\x80\x80 \xF8\x88\x80\x80\x80",
    };
    for (const char* input : inputs) {
        TStringBufferA<16> identifier;
        AppendExtendedIdentifier(identifier, input);
        CLexer lexer;
        // Each use here calls Reset after SetSource and before the first NextToken.
        lexer.SetSource(identifier);
        lexer.Reset();
        // The whole quoted identifier must come back as one extended-identifier token, with no
        // following token before the end.
        ASSERT_EQ(lexer.NextToken(), TOKEN_EXTENDED_IDENTIFIER) << identifier.Data();
        EXPECT_STREQ(lexer.IdentifierText().Data(), input);
        EXPECT_EQ(lexer.NextToken(), TOKEN_EOF);

        TStringBufferA<16> escaped;
        EscapeString(escaped, input);
        // EscapeString writes no quotes, so the test adds double quotes to form a string token. An
        // unescaped apostrophe inside does not end a string.
        std::string quoted = "\"" + std::string(escaped.Data()) + "\"";
        lexer.SetSource(quoted.data(), quoted.size());
        lexer.Reset();
        ASSERT_EQ(lexer.NextToken(), TOKEN_STRING) << quoted;
        EXPECT_STREQ(lexer.StringText().Data(), input);
    }
}

// The written form is plain exactly when the lexer would read it back as an identifier with the
// same text. "True" stays plain, but "true" and "false" are quoted because the lexer reads them as
// keywords. A leading digit or "@" forces quotes, while "@" later in the name does not.
TEST(Escape, NamesArePlainOnlyWhenTheLexerReadsThemBackAsThemselves)
{
    struct Case {
        std::string name;
        const char* written;  // AppendName, after "x="
    } cases[] = {
        {"cCrate", "x=cCrate"},
        {"_a1@b", "x=_a1@b"},
        {"A", "x=A"},
        {"True", "x=True"},
        {"", "x=''"},
        {"true", "x='true'"},
        {"false", "x='false'"},
        {"1st", "x='1st'"},
        {"@at", "x='@at'"},
        {"has space", "x='has space'"},
        {"it's \"q\"", "x='it\\'s \\\"q\\\"'"},
        {"caf\xC3\xA9", "x='caf\xC3\xA9'"},
        {"bad\xE9", "x='bad\\xE9'"},
        {"a-b", "x='a-b'"},
        {"a.b", "x='a.b'"},
        {"tab\t", "x='tab\\u0009'"},
        {std::string("nul\0in", 6), "x='nul\\x00in'"},
    };
    for (const auto& c : cases) {
        TStringBufferA<16> out;
        out.Assign("x=");
        // The length is passed so that the zero byte in the last case counts as part of the name.
        AppendName(out, c.name.data(), c.name.size());
        EXPECT_STREQ(out.Data(), c.written) << c.name;
        // c.written[2] is the first character after "x=". IsPlainIdentifier must be true exactly
        // when AppendName wrote no opening apostrophe.
        EXPECT_EQ(IsPlainIdentifier(c.name.data(), c.name.size()), c.written[2] != '\'') << c.name;
        if (c.name.find('\0') != std::string::npos) {
            continue;  // a zero byte cannot stand in a name read from text
        }
        // Read back: one identifier or extended identifier with the same text, then the end.
        CLexer lexer;
        // Skipping the two bytes of "x=" leaves just the written name for the lexer.
        lexer.SetSource(out.Data() + 2, out.Length() - 2);
        lexer.Reset();
        uint32_t kind = lexer.NextToken();
        // Plain names come back as identifiers and quoted names as extended identifiers, so either
        // kind passes.
        EXPECT_TRUE(kind == TOKEN_IDENTIFIER || kind == TOKEN_EXTENDED_IDENTIFIER) << c.name;
        EXPECT_EQ(std::string(lexer.IdentifierText().Data()), c.name);
        EXPECT_EQ(lexer.NextToken(), TOKEN_EOF) << c.name;
    }
}
