// The text parser: reads the text form of objects (as the text writer prints it, or as a
// person edited it) into a CObjectList, checking names and structure against the type
// database; each value string goes to its field's built-in type to parse.
#pragma once

#include <memory>

#include "base/array.h"
#include "base/string_buffer.h"
#include "format/type_database.h"
#include "format/value_node.h"
#include "types/builtin_type.h"

// Appends every object of text (UTF-8; null reads as empty) to objects. True with errors
// empty on success. False at the first error: objects keeps the nodes made so far and
// errors holds the message log, one "(line) Error: ..." line per message with lines
// counted from 0. Composite nesting (field lists, composite array elements and inline
// objects) deeper than kMaxNesting levels is refused with a positioned error. A zero byte
// or a byte that is not UTF-8 outside a comment is an error at its line, and so is a text
// that starts as UTF-16 does; a UTF-8 byte-order mark at the start is passed over.
bool ParseObjects(CObjectList& objects, const CTypeDatabase& typeDatabase, const CBuiltinTypeMap& builtinTypeMap,
                  const char* text, CStringBufferA& errors);
// The same for a text in a buffer, read in place rather than copied (the buffer must not
// change during the call), with its whole length (zero bytes within it are errors). On
// success, warnings (when not null) receives the warning lines, as CObjectParser gives
// them.
bool ParseObjects(CObjectList& objects, const CTypeDatabase& typeDatabase, const CBuiltinTypeMap& builtinTypeMap,
                  const CStringBufferA& text, CStringBufferA& errors, CStringBufferA* warnings = nullptr);

// What a parse shares across its levels; the parser's own.
struct CParseContext;

// What one call of CObjectParser::Next met: an object, the end of the text, an error.
enum class EParseStep { kObject, kEnd, kError };

// Parses a text one top-level object at a time, with the same results and messages as
// ParseObjects, so that each object can be written and released before the next is read.
class CObjectParser {
public:
    // Reads text in place: it must stay alive and unchanged while the parser is used.
    CObjectParser(const CTypeDatabase& typeDatabase, const CBuiltinTypeMap& builtinTypeMap, const CStringBufferA& text);
    CObjectParser(const CObjectParser&) = delete;
    CObjectParser& operator=(const CObjectParser&) = delete;
    ~CObjectParser();

    // Appends the next top-level object, then the inline objects it defines, to objects.
    // kObject when an object was read, kEnd at the end of the text (errors empty), kError
    // at the first error (errors holds the message log; objects keeps the nodes made so
    // far). After the end or an error, every later call gives the same again.
    EParseStep Next(CObjectList& objects, CStringBufferA& errors);

    // The line where each object that the last Next appended starts, in their order.
    const TArray<uint64_t>& ObjectLines() const { return objectLines_; }
    // The warnings since the last TakeWarnings, appended to out ("(line) warning: ...\n"
    // lines): the lexer's own, and every change made to what the text says (a value
    // clamped, rounded, wrapped or cut, a name dropped, a field given twice).
    void TakeWarnings(CStringBufferA& out);

    // Whether objects may still follow (no end and no error met yet), where the next
    // one would be read from, and a move past objects another reader took from there:
    // to just after the "}" that closed the last of them, lines line feeds further.
    // Position, End and SkipRead only while Reading.
    bool Reading() const { return status_ == EParseStep::kObject; }
    const char* Position() const;
    const char* End() const;
    void SkipRead(const char* position, uint64_t lines);

private:
    // Null when no memory could be had for it; the parser then fails at once.
    std::unique_ptr<CParseContext> context_;
    TArray<uint64_t> objectLines_;
    EParseStep status_ = EParseStep::kObject;
};
