// Helpers for the built-in type tests: a type by its engine name, value nodes set up as
// the loader sets them up, bit-field checks of written streams, and a lexer over a value
// text.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>
#include <memory>
#include <string>

#include "format/bit_stream.h"
#include "format/type_database.h"
#include "format/value_node.h"
#include "names/name_hash.h"
#include "format/lexer.h"
#include "types/builtin_type.h"
#include "support.h"

// The built-in type of an engine type name; null (and a test failure) for another name.
inline const CBuiltinType* Builtin(const char* name)
{
    const CBuiltinType* type = FindBuiltinType(TestTypeMap(), NameHash(name));
    EXPECT_NE(type, nullptr) << name;
    return type;
}

struct NodeDeleter {
    void operator()(CValueNode* node) const { DestroyNode(node); }
};
using NodePtr = std::unique_ptr<CValueNode, NodeDeleter>;

// A single value node for a field of the named type, with the type's storage override.
inline NodePtr MakeValue(const char* typeName)
{
    const CBuiltinType* type = Builtin(typeName);
    CValueNode* node = NewNode();
    SetupNode(node, NameHash(typeName), 0, false, type != nullptr ? type->GetStorageType() : 0);
    return NodePtr(node);
}

inline uint32_t FloatBits(float f)
{
    return std::bit_cast<uint32_t>(f);
}

inline CFieldDesc MakeField(uint32_t encoding, bool isUnsigned = false)
{
    CFieldDesc field;
    field.encoding = encoding;
    field.isUnsigned = isUnsigned;
    return field;
}

inline CFieldDesc IntRangeField(int32_t minimum, int32_t maximum, int32_t step, bool isUnsigned = false)
{
    CFieldDesc field = MakeField(kEncodingIntRange, isUnsigned);
    field.intRange = {minimum, maximum, step};
    return field;
}

struct BitField {
    uint32_t width;
    uint32_t value;
};

// The stream holds exactly these fields, least significant bit first, and nothing more.
inline ::testing::AssertionResult HoldsFields(const CByteBuffer& bytes, uint64_t bitCount,
                                              const std::vector<BitField>& fields)
{
    uint64_t expectedBits = 0;
    for (const BitField& f : fields) {
        expectedBits += f.width;
    }
    if (bitCount != expectedBits) {
        return ::testing::AssertionFailure() << bitCount << " bits written, " << expectedBits << " expected";
    }
    CBitReader reader(bytes.Data(), bytes.Used());
    int index = 0;
    for (const BitField& f : fields) {
        uint32_t got = reader.ReadBits(f.width);
        if (got != f.value) {
            return ::testing::AssertionFailure()
                   << "field " << index << " (" << f.width << " bits) holds " << got << ", expected " << f.value;
        }
        ++index;
    }
    return ::testing::AssertionSuccess();
}

// A lexer positioned at the start of text, as the parser hands a value string over.
inline void SetValueText(CLexer& lexer, const char* text)
{
    lexer.SetSource(text, std::strlen(text));
    lexer.Reset();
}
