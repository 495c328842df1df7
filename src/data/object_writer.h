// The object writer: a CObjectList turned into the whole image of an object file, the
// header, a type table of exactly the composite types the objects reach, and the objects.
#pragma once

#include "base/byte_buffer.h"
#include "data/type_database.h"
#include "data/value_node.h"
#include "types/builtin_type.h"

// Replaces the buffer's content with the object file image of objects. False when an
// object or a field has a type neither map nor database knows, a composite value lacks a
// field or has a child of the wrong type or shape, a built-in type cannot encode a value,
// composites nest deeper than kMaxNesting levels, or the buffer cannot grow; the buffer
// then holds no valid file.
bool SaveObjects(const CObjectList& objects, const CTypeDatabase& typeDatabase, const CBuiltinTypeMap& builtinTypeMap,
                 CByteBuffer& buffer);
