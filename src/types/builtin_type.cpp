// The base built-in type: its operations do nothing and fail, so a type that does not
// implement one is treated as unable to handle the value.
#include "types/builtin_type.h"

CBuiltinType::~CBuiltinType() = default;

bool CBuiltinType::WriteBinary(CBitWriter&, const CFieldDesc&, const CValueNode&) const
{
    return false;
}

bool CBuiltinType::ReadBinary(CBitReader&, const CFieldDesc&, CValueNode&) const
{
    return false;
}

bool CBuiltinType::ParseText(CLexer& lexer, CValueNode& value, const CFieldDesc& field) const
{
    return ParseCheckedText(lexer, value, field, nullptr);
}

bool CBuiltinType::ParseCheckedText(CLexer&, CValueNode&, const CFieldDesc&, CValueChange*) const
{
    return false;
}

bool CBuiltinType::WriteText(CStringBufferA&, const CValueNode&, const CFieldDesc&, CStringBufferA&) const
{
    return false;
}

uint32_t CBuiltinType::GetStorageType() const
{
    return 0;
}

const CFlagNameIndex* CBuiltinType::FlagNames(uint32_t*) const
{
    return nullptr;
}
