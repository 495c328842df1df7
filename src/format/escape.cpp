// Escaping of names (extended identifiers between apostrophes) and of string values (the
// content between quotation marks). Control characters and the quoting characters get
// backslash escapes; bytes that are not valid UTF-8 are kept as \xHH so no byte is lost.
#include "format/escape.h"

#include <cstring>

#include "base/text_format.h"
#include "base/utf8.h"

namespace {

// Sequences beyond this decode but have no UTF-8 form; their bytes are escaped.
constexpr int32_t kLargestCodePoint = 0x10FFFF;

void AppendRawByte(CStringBufferA& out, char byte)
{
    out.Append("\\x", 2);
    AppendHex(out, static_cast<unsigned char>(byte), 2);
}

// Printable ASCII that needs no escape in either form (the apostrophe is decided apart).
bool IsPlain(unsigned char b)
{
    return b >= 0x20 && b < 0x7F && b != '"' && b != '\\' && b != '\'';
}

// Appends the escaped text up to end, where a zero byte must stand (so no run and no
// sequence passes it); apostrophes are escaped only inside extended identifiers. A zero
// byte before end is written as \x00.
void AppendEscaped(CStringBufferA& out, const char* text, const char* end, bool escapeApostrophe)
{
    const char* p = text;
    while (p < end) {
        // Runs of plain characters go in one piece.
        const char* run = p;
        while (IsPlain(static_cast<unsigned char>(*p))) {
            ++p;
        }
        if (p != run) {
            out.Append(run, static_cast<uint64_t>(p - run));
            continue;
        }
        uint32_t length;
        int32_t c = DecodeUtf8(p, &length);
        if (c <= 0) {
            // Not a valid sequence (0 here is a lead byte 0xFC to 0xFF): this byte alone.
            AppendRawByte(out, *p);
            ++p;
            continue;
        }
        if (c > kLargestCodePoint) {
            for (uint32_t i = 0; i < length; ++i) {
                AppendRawByte(out, p[i]);
            }
            p += length;
            continue;
        }
        switch (c) {
        case 8:
            out.Append("\\b", 2);
            break;
        case 10:
            out.Append("\\n", 2);
            break;
        case 12:
            out.Append("\\f", 2);
            break;
        case 13:
            out.Append("\\r", 2);
            break;
        case '"':
        case '\\':
            out.AppendChar('\\');
            out.AppendChar(static_cast<char>(c));
            break;
        case '\'':
            if (escapeApostrophe) {
                out.AppendChar('\\');
            }
            out.AppendChar('\'');
            break;
        default:
            if (c < 32) {
                out.Append("\\u", 2);
                AppendHex(out, static_cast<uint32_t>(c), 4);
            } else {
                // A valid sequence (127 or beyond ASCII): its bytes as they are, which
                // are the code point's UTF-8 form.
                out.Append(p, length);
            }
            break;
        }
        p += length;
    }
}


}  // namespace

void AppendExtendedIdentifier(CStringBufferA& out, const char* name)
{
    AppendExtendedIdentifier(out, name, std::strlen(name));
}

void AppendExtendedIdentifier(CStringBufferA& out, const char* name, uint64_t length)
{
    out.AppendChar('\'');
    AppendEscaped(out, name, name + length, true);
    out.AppendChar('\'');
}

void EscapeString(CStringBufferA& out, const char* text)
{
    out.Clear(false);
    AppendEscaped(out, text, text + std::strlen(text), false);
}
