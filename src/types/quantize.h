// Quantised forms of the primitive types: integer ranges (encoding 1 of cByte, cShort and
// cInt) and the fixed float records of cVector3 encodings 4, 5, 6 and cQuat encoding 7.
#pragma once

#include <cstdint>

#include "format/bit_stream.h"
#include "format/type_database.h"

// The bits an integer range takes: the bit length of (max - min) / step + step / 2, in
// 32-bit wrap-around arithmetic. False when the step is 0 (the range encodes nothing).
bool IntRangeBitCount(const CIntRange& range, uint32_t* bits);

// Writes the value clamped to the range as its step index q, truncated to the value's
// width. False, nothing written, when the step is 0; otherwise whether the writer holds.
bool WriteQuantizedInt(CBitWriter& writer, const CIntRange& range, uint8_t value);
bool WriteQuantizedInt(CBitWriter& writer, const CIntRange& range, int8_t value);
bool WriteQuantizedInt(CBitWriter& writer, const CIntRange& range, uint16_t value);
bool WriteQuantizedInt(CBitWriter& writer, const CIntRange& range, int16_t value);
bool WriteQuantizedInt(CBitWriter& writer, const CIntRange& range, int32_t value);

// What a reader gets back (its low 8, 16 or 32 bits kept by the caller) after
// WriteQuantizedInt of value in the variant of that width and signedness. False when the
// step is 0.
bool QuantizedIntStored(const CIntRange& range, int32_t value, int width, bool isSigned, uint32_t* stored);

// Reads q and stores q x step + min (wrapping) in *value, whose low 8, 16 or 32 bits the
// caller keeps; min when the read fails. False, nothing read, when the step is 0.
bool ReadQuantizedInt(CBitReader& reader, const CIntRange& range, uint32_t* value);

// A fixed quantisation record: values from minimum to maximum in steps, in bits bits.
struct CQuantRecord {
    float minimum;
    float maximum;
    float step;
    uint32_t bits;
};

// cVector3 encoding 4: x and z in -5500..5500 (21 bits), y in -150..850 (17 bits).
extern const CQuantRecord kQuantPositionXZ;
extern const CQuantRecord kQuantPositionY;
// cVector3 encodings 5 and 6: each component in 0.1..10 by 0.1 (7 bits).
extern const CQuantRecord kQuantScale;
// cQuat encoding 7: each component in -1..1 (9 bits).
extern const CQuantRecord kQuantQuatComponent;

// Clamps v to the record and writes floor((v - min + step / 2) / step), in single precision.
void WriteFixedQuantized(CBitWriter& writer, const CQuantRecord& record, float v);
// q x step + min from the record's bits; the minimum when the read fails.
float ReadFixedQuantized(CBitReader& reader, const CQuantRecord& record);
