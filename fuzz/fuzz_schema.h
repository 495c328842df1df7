// The fixed type library of the text fuzz target and of the seed corpora: a composite
// type for every built-in type under every encoding and range shape, with single, open
// array and bounded array fields, plus composites that nest, refer to themselves, or
// name types nobody knows.
#pragma once

#include "format/type_database.h"

// Fills an empty database with the schema's types.
void BuildFuzzSchema(CTypeDatabase& database);

// The schema's name for a built-in type under one variant, e.g. "cInt_e1u"; the
// variants are listed by index from 0 until this gives null.
const char* FuzzVariantSuffix(unsigned variant);
