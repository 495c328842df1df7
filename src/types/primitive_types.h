// The thirteen primitive classes that serve the 18 plain engine value types: booleans,
// integers, floats and float vectors, hashes, object references and strings.
#pragma once

#include "types/builtin_type.h"

// The common base of the primitive classes; adds nothing.
class CPrimitive : protected CBuiltinType {
public:
    using CBuiltinType::CBuiltinType;
};

// Declares one primitive class with the four value operations.
#define VLM_DECLARE_PRIMITIVE(ClassName)                                                                       \
    class ClassName : protected CPrimitive {                                                                   \
    public:                                                                                                    \
        using CPrimitive::CPrimitive;                                                                          \
        bool WriteBinary(CBitWriter& writer, const CFieldDesc& field, const CValueNode& value) const override; \
        bool ReadBinary(CBitReader& reader, const CFieldDesc& field, CValueNode& value) const override;        \
        bool ParseCheckedText(CLexer& lexer, CValueNode& value, const CFieldDesc& field,                       \
                              CValueChange* change) const override;                                            \
        bool WriteText(CStringBufferA& text, const CValueNode& value, const CFieldDesc& field,                 \
                       CStringBufferA& comment) const override;                                                \
    }

// "cBool": one byte, 0 or 1; one bit in any encoding.
VLM_DECLARE_PRIMITIVE(CPrimitiveBool);
// "cByte": 8 raw bits, an integer range, or a varuint of the widened byte.
VLM_DECLARE_PRIMITIVE(CPrimitiveByte);
// "cShort": as cByte, 16 bits wide.
VLM_DECLARE_PRIMITIVE(CPrimitiveShort);
// "cInt": 32 raw bits, an integer range, or a varuint of the 32-bit pattern.
VLM_DECLARE_PRIMITIVE(CPrimitiveInt);
// The hash types ("cHash", "cStringHash", "cTextID", "cStringHashRef"): 32 bits, printed
// as a name when the dictionaries know one.
VLM_DECLARE_PRIMITIVE(CPrimitiveUINT32);
// "cFloat", "cAngle": 32 raw bits or a float range.
VLM_DECLARE_PRIMITIVE(CPrimitiveFloat);
// "cVector2": two raw floats.
VLM_DECLARE_PRIMITIVE(CPrimitiveVec2);
// "cVector3": three raw floats, the fixed quantisations 4, 5 and 6, or the packed form.
VLM_DECLARE_PRIMITIVE(CPrimitiveVec3);
// "cVector4", "cColor": four raw floats.
VLM_DECLARE_PRIMITIVE(CPrimitiveVec4);
// "cQuat": four raw floats or the fixed quantisation 7.
VLM_DECLARE_PRIMITIVE(CPrimitiveQuat);
// "cAxisAlignedBoundingBox": six raw floats.
VLM_DECLARE_PRIMITIVE(CPrimitiveAABBox);
// "cPointer": an object ID, 32 bits, printed after "@".
VLM_DECLARE_PRIMITIVE(CPrimitivePointer);
// "cString": a length-prefixed byte string.
VLM_DECLARE_PRIMITIVE(CPrimitiveString);

#undef VLM_DECLARE_PRIMITIVE
