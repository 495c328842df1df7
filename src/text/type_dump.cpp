// The type listing: "name hash=0x... signature=0x... fields=N", then one indented line
// per field: "name hash=0x... type=... shape encoding=E [range=min..max step=s] [unsigned]".
#include "text/type_dump.h"

#include <charconv>

#include "names/name_hash.h"
#include "format/escape.h"

namespace {

// A float in the shortest text that reads back to the same value.
void AppendFloat(CStringBufferA& out, float value)
{
    char text[64];
    // One byte is kept back from to_chars so that the terminating zero written after the digits
    // always fits in text.
    auto result = std::to_chars(text, text + sizeof(text) - 1, value);
    *result.ptr = 0;
    out.Append(text);
}

// A name as written in the table, escaped so that it never breaks its line.
void AppendName(CStringBufferA& out, const char* name, CStringBufferA& scratch)
{
    // One scratch buffer, created by DumpTypes, is passed down and serves every name of the
    // listing.
    EscapeString(scratch, name);
    out.Append(scratch.Data(), scratch.Length());
}

void AppendTypeName(CStringBufferA& out, uint32_t typeHash, const CTypeDatabase& database,
                    const CBuiltinTypeMap& builtinTypes, CStringBufferA& scratch)
{
    // A built-in type takes precedence over a database composite of the same hash.
    const auto [builtin, composite] = FindFieldType(builtinTypes, database, typeHash);
    if (builtin != nullptr) {
        out.Append(builtin->Name());
        return;
    }
    if (composite != nullptr) {
        AppendName(out, composite->name.Data(), scratch);
        return;
    }
    if (const char* name = LookupNameFor(typeHash, kLookupPlainName)) {
        AppendName(out, name, scratch);
        return;
    }
    // Reached only when nothing names the hash: eight upper-case hexadecimal digits, zero-padded,
    // so 0x1A2B prints as "0x00001A2B".
    out.AppendFormat("0x%08X", typeHash);
}

void AppendShape(CStringBufferA& out, uint32_t maxCount)
{
    // Each shape begins with a space, so it follows the type name on the same line. A maxCount of
    // 4 prints " array[4]".
    if (maxCount == 0) {
        out.Append(" single");
    } else if (maxCount == kUnboundedCount) {
        out.Append(" array");
    } else {
        out.AppendFormat(" array[%u]", maxCount);
    }
}

}  // namespace

void DumpTypes(const CTypeDatabase& database, const CBuiltinTypeMap& builtinTypes, CStringBufferA& out)
{
    CStringBufferA scratch;
    for (uint64_t t = 0; t < database.Count(); ++t) {
        const CCompositeType& type = *database.TypeAt(t);
        // The blank line goes before every type but the first, so the listing never ends with an
        // empty line.
        if (t > 0) {
            out.Append("\r\n");
        }
        AppendName(out, type.name.Data(), scratch);
        // The cast matches %llu whatever integer type FieldCount returns.
        out.AppendFormat(" hash=0x%08X signature=0x%08X fields=%llu\r\n", type.nameHash, type.signature,
                         static_cast<unsigned long long>(type.FieldCount()));
        for (const CFieldDesc& field : type.fields) {
            out.Append("\t");
            AppendName(out, field.name.Data(), scratch);
            out.AppendFormat(" hash=0x%08X type=", field.nameHash);
            AppendTypeName(out, field.typeHash, database, builtinTypes, scratch);
            AppendShape(out, field.maxCount);
            out.AppendFormat(" encoding=%u", field.encoding);
            // Only the two range encodings print more than their number. An int range of -5, 5 and
            // 1 prints " range=-5..5 step=1", and " unsigned" is printed only for int ranges.
            if (field.encoding == kEncodingIntRange) {
                out.AppendFormat(" range=%d..%d step=%d", field.intRange.minimum, field.intRange.maximum,
                                 field.intRange.step);
                if (field.isUnsigned) {
                    out.Append(" unsigned");
                }
            } else if (field.encoding == kEncodingFloatRange) {
                out.Append(" range=");
                // AppendFloat keeps floats short: 0.1f prints as "0.1" rather than the "0.100000"
                // of %f.
                AppendFloat(out, field.floatRange.minimum);
                out.Append("..");
                AppendFloat(out, field.floatRange.maximum);
                out.Append(" step=");
                AppendFloat(out, field.floatRange.step);
            }
            out.Append("\r\n");
        }
    }
}
