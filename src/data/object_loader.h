// Loading the object data of an object file into CValueNode trees: objects back to
// back, each a 32-bit type hash, a 32-bit object ID and the values of its fields.
#pragma once

#include <cstdint>

#include "format/bit_stream.h"
#include "format/type_database.h"
#include "format/value_node.h"
#include "types/builtin_type.h"

// Why object data was refused; the user sees one line for all of them.
enum class ELoadFailure : uint8_t {
    kNone,
    kDataEnds,           // the data ends inside an object
    kUnknownObjectType,  // an object's type is not in the database
    kUnknownFieldType,   // a field's type is neither built in nor in the database
    kUnreadableValue,    // a built-in type cannot read its value (an encoding it lacks)
    kArrayTooLong,       // an array whose elements take bits has more than bits remain
    kNodeBudget,         // the load would make more nodes than its budget
    kTooDeep,            // nesting passes kMaxNesting
};

// The reason's name, for messages in tests.
const char* LoadFailureName(ELoadFailure failure);

// Reads objects one at a time from the reader's position until fewer than 32 bits remain
// (the padding after the last object), with one node budget for the whole stream (two
// nodes a bit of object data and about a million more, so that values which take no bits
// cannot make a few bytes ask for unbounded memory), so
// that a caller can handle and release each object before the next is read. An object's
// type is looked up in the database alone; field types in the built-in type map first.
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
    bool Failed() const { return failure_ != ELoadFailure::kNone; }
    ELoadFailure Failure() const { return failure_; }

private:
    const CTypeDatabase& database_;
    const CBuiltinTypeMap& builtinTypes_;
    CBitReader& reader_;
    uint64_t nodesLeft_;
    ELoadFailure failure_ = ELoadFailure::kNone;
};

// Clears the list, then appends every object a CObjectReader reads. False at the first
// invalid object, whose reason goes to *failure when given; the list then holds the
// objects before it, for the caller to clear.
bool LoadObjects(CObjectList& list, const CTypeDatabase& database, const CBuiltinTypeMap& builtinTypes,
                 CBitReader& reader, ELoadFailure* failure = nullptr);

// Sets a node up as a composite value of the declared type, whatever the storage rule
// would make of that hash: a type that resolves to a composite always holds fields.
void SetupCompositeNode(CValueNode* node, uint32_t declaredType, uint32_t nameHash);
