// The text writer: the objects of a file as editable text, one block per object and one
// line per field, every leaf value a quoted string with an optional line comment.
#pragma once

#include <cstdint>

#include "base/string_buffer.h"
#include "format/type_database.h"
#include "format/value_node.h"
#include "types/builtin_type.h"

// Replaces out with the text of every object, in list order. False at the first object
// or value that cannot be printed (an unknown type, a missing field value, a value of
// the wrong type or shape, nesting past kMaxNesting), or when the text passes maxLength
// bytes (it stops within one value's line of the limit); out then holds the text so far.
bool GenerateText(const CObjectList& objects, const CTypeDatabase& database, const CBuiltinTypeMap& builtinTypes,
                  CStringBufferA& out, uint64_t maxLength = UINT64_MAX);

// Writes the text of objects one at a time, as GenerateText does for a whole list, so
// that each object can be released once printed.
class CTextWriter {
public:
    // Empties out and reserves room for a whole file's text, which may grow to about
    // maxLength bytes (as GenerateText's limit).
    CTextWriter(const CTypeDatabase& database, const CBuiltinTypeMap& builtinTypes, CStringBufferA& out,
                uint64_t maxLength = UINT64_MAX);
    CTextWriter(const CTextWriter&) = delete;
    CTextWriter& operator=(const CTextWriter&) = delete;

    // Appends the object's text; false when it cannot be printed or the text has passed
    // the limit (out then ends within it).
    bool WriteObject(const CValueNode& object);
    // Empties out once the caller has taken its text (to write it away); the limit goes
    // on counting that text.
    void TakeText();

private:
    CStringBufferA& out_;
    const CTypeDatabase& database_;
    const CBuiltinTypeMap& builtinTypes_;
    uint64_t maxLength_;
    // The text taken from out so far.
    uint64_t taken_ = 0;
    CStringBufferA valueText_;
    CStringBufferA comment_;
};

// Appends depth tabs.
void WriteIndent(uint32_t depth, CStringBufferA& out);

// Appends " //" and the text when it is not empty: line feeds and carriage returns as
// backslash-n and backslash-r, bytes that are not UTF-8 as backslash-x and two
// upper-case hexadecimal digits, everything else as it stands. Never breaks the line.
void WriteComment(const char* text, CStringBufferA& out);
