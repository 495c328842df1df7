// The text parser: reads the text form of objects (as the text writer prints it, or as a
// person edited it) into a CObjectList, checking names and structure against the type
// database; each value string goes to its field's built-in type to parse.
#pragma once

#include "base/string_buffer.h"
#include "data/type_database.h"
#include "data/value_node.h"
#include "types/builtin_type.h"

// Appends every object of text (zero-terminated UTF-8; null reads as empty) to objects.
// True with errors empty on success. False at the first error: objects keeps the nodes
// made so far and errors holds the message log, one "(line) Error: ..." line per message
// with lines counted from 0. Composite nesting (field lists, composite array elements and
// inline objects) deeper than kMaxNesting levels is refused with a positioned error.
bool ParseObjects(CObjectList& objects, const CTypeDatabase& typeDatabase, const CBuiltinTypeMap& builtinTypeMap,
                  const char* text, CStringBufferA& errors);
// The same for a text in a buffer, read in place rather than copied: the buffer must not
// change during the call.
bool ParseObjects(CObjectList& objects, const CTypeDatabase& typeDatabase, const CBuiltinTypeMap& builtinTypeMap,
                  const CStringBufferA& text, CStringBufferA& errors);
