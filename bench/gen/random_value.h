// Random fields and values of the built-in types, for the synthetic game files: a field
// gets a built-in type and one of the encodings that type supports, and a value is
// written in exactly the bits that encoding takes.
#pragma once

#include <cstdint>

#include "bit_sink.h"
#include "rng.h"
#include "type_model.h"

// Gives the field a random built-in type, encoding and range; name and count stay.
void ChooseBuiltinField(CRng& rng, CFieldModel& field);
// True when the hash names one of the built-in types this file writes.
bool IsKnownBuiltin(uint32_t typeHash);
// One random value of the field's built-in type in its encoding; false for a type or
// encoding it does not know.
bool WriteRandomBuiltin(CBitSink& sink, const CFieldModel& field, CRng& rng);
