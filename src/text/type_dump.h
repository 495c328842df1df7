// The readable listing of a type database that dumptypes writes: one line per type and
// one per field, in table order, with every property on the field's own line so that a
// diff of two listings shows exactly what changed.
#pragma once

#include "base/string_buffer.h"
#include "format/type_database.h"
#include "types/builtin_type.h"

// Appends the listing of every type of the database to out, lines ended by "\r\n".
// A field's type is named by the built-in type, else the database's composite type,
// else the installed name lookup (Hash.txt), else its hash in hexadecimal.
void DumpTypes(const CTypeDatabase& database, const CBuiltinTypeMap& builtinTypes, CStringBufferA& out);
