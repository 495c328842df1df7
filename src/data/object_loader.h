// Loading the object data of an object file into CValueNode trees: objects back to
// back, each a 32-bit type hash, a 32-bit object ID and the values of its fields.
#pragma once

#include <cstdint>

#include "format/bit_stream.h"
#include "format/type_database.h"
#include "format/value_node.h"
#include "types/builtin_type.h"

// A load creates at most this many nodes per bit of object data, plus kNodeAllowance:
// values that take no bits (field-less composites, empty ranges) cannot make a few bytes
// ask for unbounded memory. The allowance (48 MiB of nodes) leaves room for files whose
// deep nesting of small values needs more nodes than bits.
constexpr uint64_t kNodesPerBit = 2;
constexpr uint64_t kNodeAllowance = 1u << 20;

// Clears the list, then reads objects from the reader's position until fewer than 32
// bits remain (the padding after the last object). An object's type is looked up in the
// database alone; field types in the built-in type map first. False when the data ends
// inside an object, a type is unknown, a value cannot be read, an array whose elements
// take bits has more elements than bits remain, nesting passes kMaxNesting or the node budget runs out; the list
// then holds what was read so far, for the caller to clear.
bool LoadObjects(CObjectList& list, const CTypeDatabase& database, const CBuiltinTypeMap& builtinTypes,
                 CBitReader& reader);

// Reads the same objects as LoadObjects one at a time, with the same checks and one node
// budget for the whole stream, so that a caller can handle and release each object before
// the next is read.
class CObjectReader {
public:
    CObjectReader(const CTypeDatabase& database, const CBuiltinTypeMap& builtinTypes, CBitReader& reader);
    CObjectReader(const CObjectReader&) = delete;
    CObjectReader& operator=(const CObjectReader&) = delete;

    // The next object, which the caller releases with DestroyNode; null when fewer than
    // 32 bits remain or when the object is invalid (Failed() then tells, and stays set).
    CValueNode* Next();
    // Reads the next object as Next does, with the same checks and budget, but keeps
    // nothing of it except its ID and type hash. False when fewer than 32 bits remain or
    // the object is invalid (Failed() then tells).
    bool Skip(uint32_t* objectId, uint32_t* typeHash);
    bool Failed() const { return failed_; }

private:
    const CTypeDatabase& database_;
    const CBuiltinTypeMap& builtinTypes_;
    CBitReader& reader_;
    uint64_t nodesLeft_;
    bool failed_ = false;
};

// Sets a node up as a composite value of the declared type, whatever the storage rule
// would make of that hash: a type that resolves to a composite always holds fields.
void SetupCompositeNode(CValueNode* node, uint32_t declaredType, uint32_t nameHash);
