// CC_cGameObjectHnd: the engine's handle to a game object, two opaque 32-bit words A and
// B, each announced by a presence bit (67 bits in all). Held as a cHash-sized payload.
#pragma once

#include "types/builtin_type.h"

class CC_cGameObjectHnd : protected CBuiltinType {
public:
    using CBuiltinType::CBuiltinType;

    // 1, 1, A in 32 bits, 1, B in 32 bits.
    bool WriteBinary(CBitWriter& writer, const CFieldDesc& field, const CValueNode& value) const override;
    // The 67 bits; a handle with a presence bit of 0 is refused.
    bool ReadBinary(CBitReader& reader, const CFieldDesc& field, CValueNode& value) const override;
    // Exactly two numbers, A and B.
    bool ParseCheckedText(CLexer& lexer, CValueNode& value, const CFieldDesc& field,
                          CValueChange* change) const override;
    // "%d %d" of A and B; the comment "A = %X B = %X ".
    bool WriteText(CStringBufferA& text, const CValueNode& value, const CFieldDesc& field,
                   CStringBufferA& comment) const override;
    // cHash: handle values are set up as one cHash payload.
    uint32_t GetStorageType() const override;
};
