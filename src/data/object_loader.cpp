// Object loading: each composite value is its fields in type order; a single field is
// one value, an array field a varuint count and that many values. Built-in values are
// decoded by their built-in type, composite values by recursion, one level per nesting.
#include "data/object_loader.h"

#include <cstring>

namespace {

// A load creates at most this many nodes per bit of object data, plus kNodeAllowance:
// values that take no bits (field-less composites, empty ranges) cannot make a few bytes
// ask for unbounded memory. The allowance (48 MiB of nodes) leaves room for files whose
// deep nesting of small values needs more nodes than bits.
constexpr uint64_t kNodesPerBit = 2;
constexpr uint64_t kNodeAllowance = 1u << 20;

// What every level of one load shares; passed by reference so that a level's frame
// stays small (kMaxNesting levels must fit any thread's stack).
// A load that keeps nothing reads every value into one scratch node, which no tree
// holds, and counts the nodes it would have made against the same budget.
struct CLoadContext {
    const CTypeDatabase& database;
    const CBuiltinTypeMap& builtinTypes;
    CBitReader& reader;
    uint64_t nodesLeft;
    bool keep;
    CValueNode* scratch;  // the one node of a load that keeps nothing
    ELoadFailure failure = ELoadFailure::kNone;
};

// Records why the load fails (the first reason met) and gives false.
bool Refuse(CLoadContext& context, ELoadFailure failure)
{
    if (context.failure == ELoadFailure::kNone) {
        context.failure = failure;
    }
    return false;
}

// Data that ran out is the reason whenever a read went past the end.
bool RefuseValue(CLoadContext& context, ELoadFailure otherwise)
{
    return Refuse(context, context.reader.RanOut() ? ELoadFailure::kDataEnds : otherwise);
}

// The reason a load that gave false recorded. Every path that refuses records one; a
// refusal without one still counts as a failure, never as the end of the data.
ELoadFailure FailureOf(const CLoadContext& context)
{
    return context.failure != ELoadFailure::kNone ? context.failure : ELoadFailure::kUnreadableValue;
}

// A node for the next value; null, the failure recorded, once the budget is spent.
CValueNode* TakeNode(CLoadContext& context)
{
    if (context.nodesLeft == 0) {
        Refuse(context, ELoadFailure::kNodeBudget);
        return nullptr;
    }
    --context.nodesLeft;
    return context.keep ? NewNode() : context.scratch;
}

// Hangs a new node under its parent, when the load keeps its nodes.
void Attach(CLoadContext& context, CValueNode* parent, CValueNode* child)
{
    if (context.keep) {
        AppendChild(parent, child);
    }
}

// One built-in value: a node set up for the type's storage, filled from the bits.
bool ReadBuiltinValue(CLoadContext& context, CValueNode* parent, const CBuiltinType& builtin, const CFieldDesc& field,
                      uint32_t nameHash)
{
    CValueNode* value = TakeNode(context);
    if (value == nullptr) {
        return false;
    }
    SetupNode(value, field.typeHash, nameHash, false, builtin.GetStorageType());
    Attach(context, parent, value);
    bool read = builtin.ReadBinary(context.reader, field, *value);
    if (!context.keep) {
        ReleasePayload(*value);
    }
    return read || RefuseValue(context, ELoadFailure::kUnreadableValue);
}

bool ReadFields(CLoadContext& context, CValueNode* node, const CCompositeType& type, uint32_t depth);

// One composite value, one level deeper than its parent.
bool ReadCompositeValue(CLoadContext& context, CValueNode* parent, const CCompositeType& type, uint32_t typeHash,
                        uint32_t nameHash, uint32_t depth)
{
    CValueNode* value = TakeNode(context);
    if (value == nullptr) {
        return false;
    }
    SetupCompositeNode(value, typeHash, nameHash);
    Attach(context, parent, value);
    return ReadFields(context, value, type, depth + 1);
}

// One element of an array field, of the resolved built-in or composite type.
bool ReadElement(CLoadContext& context, CValueNode* array, const CFieldDesc& field, const CBuiltinType* builtin,
                 const CCompositeType* elementType, uint32_t depth)
{
    if (builtin != nullptr) {
        return ReadBuiltinValue(context, array, *builtin, field, 0);
    }
    return ReadCompositeValue(context, array, *elementType, field.typeHash, 0, depth);
}

bool ReadArray(CLoadContext& context, CValueNode* node, const CFieldDesc& field, uint32_t depth)
{
    uint32_t count = context.reader.ReadVarUInt();
    if (context.reader.Failed()) {
        return RefuseValue(context, ELoadFailure::kUnreadableValue);
    }
    CValueNode* array = TakeNode(context);
    if (array == nullptr) {
        return false;
    }
    SetupNode(array, field.typeHash, field.nameHash, true, 0);
    Attach(context, node, array);
    if (count == 0) {
        return true;
    }
    const auto [builtin, elementType] = FindFieldType(context.builtinTypes, context.database, field.typeHash);
    if (builtin == nullptr && elementType == nullptr) {
        return Refuse(context, ELoadFailure::kUnknownFieldType);
    }
    // The elements of one field all take the same number of bits or all take some: a
    // field's encoding fixes a built-in value's width or makes it variable (and at least
    // a bit), and a composite value takes no bits only when its type has no array and
    // every single field takes none. So once the first element has taken bits, a count
    // the remaining data cannot hold is refused before anything more is allocated.
    // Elements that take no bits (field-less composites, one-value ranges) are valid in
    // any number; the node budget bounds them.
    uint64_t before = context.reader.Position();
    if (!ReadElement(context, array, field, builtin, elementType, depth)) {
        return false;
    }
    if (context.reader.Position() != before && count - 1 > context.reader.BitsLeft()) {
        return Refuse(context, ELoadFailure::kArrayTooLong);
    }
    for (uint32_t i = 1; i < count; ++i) {
        if (!ReadElement(context, array, field, builtin, elementType, depth)) {
            return false;
        }
    }
    return true;
}

// The fields of one composite value at nesting level depth (a top-level object is 1).
bool ReadFields(CLoadContext& context, CValueNode* node, const CCompositeType& type, uint32_t depth)
{
    // A type that contains itself through single fields reads no bits from one level to
    // the next; the nesting limit ends it like any other over-deep data.
    if (depth > kMaxNesting) {
        return Refuse(context, ELoadFailure::kTooDeep);
    }
    for (const CFieldDesc& field : type.fields) {
        if (field.IsArray()) {
            if (!ReadArray(context, node, field, depth)) {
                return false;
            }
            continue;
        }
        const auto [builtin, fieldType] = FindFieldType(context.builtinTypes, context.database, field.typeHash);
        if (builtin != nullptr) {
            if (!ReadBuiltinValue(context, node, *builtin, field, field.nameHash)) {
                return false;
            }
            continue;
        }
        if (fieldType == nullptr) {
            return Refuse(context, ELoadFailure::kUnknownFieldType);
        }
        if (!ReadCompositeValue(context, node, *fieldType, field.typeHash, field.nameHash, depth)) {
            return false;
        }
    }
    return !context.reader.Failed() || RefuseValue(context, ELoadFailure::kUnreadableValue);
}

}  // namespace

void SetupCompositeNode(CValueNode* node, uint32_t declaredType, uint32_t nameHash)
{
    SetupNode(node, declaredType, nameHash, false, 0);
    if (node->kind != kKindComposite) {
        // A composite type whose hash is also a string storage hash: the storage rule's
        // empty string owns nothing, so the payload is simply reset to an empty list.
        node->kind = kKindComposite;
        std::memset(&node->payload, 0, sizeof(node->payload));
    }
}

namespace {

// One object at the reader's position: its type hash and ID, then its fields. *object
// receives the node as soon as it exists, even when its fields then fail, and the two
// header words their values (a load that keeps nothing reuses the node). False for an
// invalid object.
bool ReadObject(CLoadContext& context, CValueNode** object, uint32_t* typeHashRead = nullptr,
                uint32_t* objectIdRead = nullptr)
{
    *object = nullptr;
    CBitReader& reader = context.reader;
    uint32_t typeHash = reader.ReadBits(32);
    uint32_t objectId = reader.ReadBits(32);
    if (typeHashRead != nullptr) {
        *typeHashRead = typeHash;
        *objectIdRead = objectId;
    }
    if (reader.Failed()) {
        return Refuse(context, ELoadFailure::kDataEnds);
    }
    const CCompositeType* type = context.database.Find(typeHash);
    if (type == nullptr) {
        return Refuse(context, ELoadFailure::kUnknownObjectType);
    }
    CValueNode* node = TakeNode(context);
    if (node == nullptr) {
        return false;
    }
    SetupCompositeNode(node, typeHash, objectId);
    *object = node;
    return ReadFields(context, node, *type, 1);
}

}  // namespace

uint64_t LoadNodeBudget(uint64_t bits)
{
    return kNodesPerBit * bits + kNodeAllowance;
}

CObjectReader::CObjectReader(const CTypeDatabase& database, const CBuiltinTypeMap& builtinTypes, CBitReader& reader)
    : database_(database), builtinTypes_(builtinTypes), reader_(reader), nodesLeft_(LoadNodeBudget(reader.BitsLeft()))
{
}

CValueNode* CObjectReader::Next()
{
    if (Failed() || reader_.BitsLeft() < 32) {
        return nullptr;
    }
    CLoadContext context{database_, builtinTypes_, reader_, nodesLeft_, true, nullptr};
    CValueNode* object = nullptr;
    bool read = ReadObject(context, &object);
    nodesLeft_ = context.nodesLeft;
    if (!read) {
        DestroyNode(object);
        failure_ = FailureOf(context);
        return nullptr;
    }
    return object;
}

bool CObjectReader::Skip(uint32_t* objectId, uint32_t* typeHash)
{
    if (Failed() || reader_.BitsLeft() < 32) {
        return false;
    }
    CValueNode scratch{};
    CLoadContext context{database_, builtinTypes_, reader_, nodesLeft_, false, &scratch};
    CValueNode* object = nullptr;
    bool read = ReadObject(context, &object, typeHash, objectId);
    nodesLeft_ = context.nodesLeft;
    if (!read) {
        failure_ = FailureOf(context);
        return false;
    }
    return true;
}

bool LoadObjects(CObjectList& list, const CTypeDatabase& database, const CBuiltinTypeMap& builtinTypes,
                 CBitReader& reader, ELoadFailure* failure)
{
    list.Clear();
    CObjectReader objects(database, builtinTypes, reader);
    while (CValueNode* object = objects.Next()) {
        if (!list.Append(object)) {
            DestroyNode(object);
            list.Clear();
            return false;
        }
    }
    if (failure != nullptr) {
        *failure = objects.Failure();
    }
    return !objects.Failed();
}

const char* LoadFailureName(ELoadFailure failure)
{
    switch (failure) {
    case ELoadFailure::kNone:
        return "none";
    case ELoadFailure::kDataEnds:
        return "data ends inside an object";
    case ELoadFailure::kUnknownObjectType:
        return "unknown object type";
    case ELoadFailure::kUnknownFieldType:
        return "unknown field type";
    case ELoadFailure::kUnreadableValue:
        return "unreadable value";
    case ELoadFailure::kArrayTooLong:
        return "array longer than the data";
    case ELoadFailure::kNodeBudget:
        return "node budget spent";
    case ELoadFailure::kTooDeep:
        return "nesting too deep";
    }
    return "?";
}
