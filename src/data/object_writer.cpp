// The object writer: collects the composite types that the objects reach (depth first,
// each type before its fields' types, in the order first met), writes the header and
// their table, then every object as its type hash, its ID and its field values.
#include "data/object_file.h"
#include "data/object_writer.h"

#include <cstring>

#include "format/bit_stream.h"
#include "data/type_table.h"

// One composite type on the type walk's path and the next of its fields to visit.
struct CCollectFrame {
    const CCompositeType* type;
    uint64_t nextField;
};

namespace {

// A count written as a varuint must stay below 2^31.
constexpr uint64_t kMaxElementCount = 0x7FFFFFFF;

using CTypeSet = THashMap<uint32_t>;

// Decides what the walk does at type hash h: nothing for storage classes, built-in types
// and types already collected (*type null); records a database type and returns it in
// *type for its fields to be walked; fails for a hash nobody knows.
bool EnterType(uint32_t h, const CTypeDatabase& typeDatabase, const CBuiltinTypeMap& builtinTypeMap, CTypeSet& types,
               const CCompositeType** type)
{
    *type = nullptr;
    if (StorageKindFor(h) != 0 || types.Find(h) != nullptr || FindBuiltinType(builtinTypeMap, h) != nullptr) {
        return true;
    }
    *type = typeDatabase.Find(h);
    if (*type == nullptr) {
        return false;
    }
    uint32_t* entry = types.FindOrInsert(h);
    if (entry == nullptr) {
        return false;
    }
    *entry = h;
    return true;
}

// Records h and every composite type reachable from it that is not yet in the set, in
// pre-order. The path is kept on the heap, so a long chain of types costs no stack.
bool CollectTypes(uint32_t h, const CTypeDatabase& typeDatabase, const CBuiltinTypeMap& builtinTypeMap, CTypeSet& types,
                  TArray<CCollectFrame>& path)
{
    const CCompositeType* type = nullptr;
    if (!EnterType(h, typeDatabase, builtinTypeMap, types, &type)) {
        return false;
    }
    path.Clear();
    if (type != nullptr && !path.Append(CCollectFrame{type, 0})) {
        return false;
    }
    while (path.Count() != 0) {
        CCollectFrame& top = path[path.Count() - 1];
        if (top.nextField == top.type->FieldCount()) {
            path.Resize(path.Count() - 1);
            continue;
        }
        uint32_t fieldType = top.type->fields[top.nextField].typeHash;
        ++top.nextField;
        if (!EnterType(fieldType, typeDatabase, builtinTypeMap, types, &type)) {
            return false;
        }
        if (type != nullptr && !path.Append(CCollectFrame{type, 0})) {
            return false;
        }
    }
    return true;
}

// The node kind a value of built-in type b for field f must have.
uint32_t ExpectedValueKind(const CBuiltinType& builtin, const CFieldDesc& field)
{
    uint32_t storage = builtin.GetStorageType();
    return StorageKindFor(storage != 0 ? storage : field.typeHash);
}

struct CSerializeContext {
    const CTypeDatabase* typeDatabase;
    const CBuiltinTypeMap* builtinTypeMap;
    CBitWriter* writer;
    CSerializeFailure* failure;
};

// Records where serializing failed, unless a deeper level already did; false.
bool Fail(const CSerializeContext& context, const CCompositeType& type, const CFieldDesc& field, const char* reason)
{
    if (context.failure->reason == nullptr) {
        context.failure->type = &type;
        context.failure->field = &field;
        context.failure->reason = reason;
    }
    return false;
}

bool SerializeFields(const CSerializeContext& context, const CValueNode& node, const CCompositeType& type,
                     uint32_t depth);

// One value of field f of type owner (a single value or an array element), of the
// resolved type.
bool SerializeValue(const CSerializeContext& context, const CValueNode& value, const CCompositeType& owner,
                    const CFieldDesc& field, const CBuiltinType* builtin, const CCompositeType* composite,
                    uint32_t depth)
{
    if (value.typeHash != field.typeHash) {
        return Fail(context, owner, field, "the value is of another type");
    }
    if (builtin != nullptr) {
        // A node of another shape (an array, a composite, another storage class) would
        // have its payload misread.
        if (value.kind != ExpectedValueKind(*builtin, field)) {
            return Fail(context, owner, field, "the value is of another shape");
        }
        if (!builtin->WriteBinary(*context.writer, field, value)) {
            // A value out of the encoding's reach (or, rarely, a writer that cannot grow).
            return Fail(context, owner, field, "the value has no form in the field's encoding");
        }
        return true;
    }
    return SerializeFields(context, value, *composite, depth + 1);
}

// The values of type's fields, in field order, found among node's children by name hash.
// depth counts the composite levels open, a top-level object being level 1.
bool SerializeFields(const CSerializeContext& context, const CValueNode& node, const CCompositeType& type,
                     uint32_t depth)
{
    if (depth > kMaxNesting) {
        return false;
    }
    const CChildLookup children(node);
    CBitWriter& writer = *context.writer;
    for (const CFieldDesc& field : type.fields) {
        if (!node.IsComposite()) {
            return Fail(context, type, field, "the value is not a composite");
        }
        const CValueNode* child = children.Find(field.nameHash);
        if (child == nullptr) {
            return Fail(context, type, field, "no value is given");
        }
        const auto [builtin, composite] = FindFieldType(*context.builtinTypeMap, *context.typeDatabase, field.typeHash);
        if (field.maxCount != 0) {
            if (!child->IsArray() || child->typeHash != field.typeHash) {
                return Fail(context, type, field, "the value is not an array of the field's type");
            }
            if (child->ChildCount() > kMaxElementCount) {
                return Fail(context, type, field, "too many elements");
            }
            writer.WriteVarUInt(static_cast<uint32_t>(child->ChildCount()));
            if (child->ChildCount() == 0) {
                continue;
            }
            if (builtin == nullptr && composite == nullptr) {
                return Fail(context, type, field, "the field's type is unknown");
            }
            for (const CValueNode* element = child->FirstChild(); element != nullptr; element = element->next) {
                if (!SerializeValue(context, *element, type, field, builtin, composite, depth)) {
                    return false;
                }
            }
        } else {
            if (builtin == nullptr && composite == nullptr) {
                return Fail(context, type, field, "the field's type is unknown");
            }
            if (!SerializeValue(context, *child, type, field, builtin, composite, depth)) {
                return false;
            }
        }
    }
    return !writer.Failed();
}

}  // namespace

bool SaveObjects(const CObjectList& objects, const CTypeDatabase& typeDatabase, const CBuiltinTypeMap& builtinTypeMap,
                 CByteBuffer& buffer)
{
    CObjectFileWriter writer(typeDatabase, builtinTypeMap);
    for (uint64_t i = 0; i < objects.Count(); ++i) {
        if (!writer.Add(*objects[i])) {
            return false;
        }
    }
    return writer.Finish(buffer);
}

CObjectFileWriter::CObjectFileWriter(const CTypeDatabase& typeDatabase, const CBuiltinTypeMap& builtinTypeMap,
                                     uint64_t initialSize)
    : typeDatabase_(typeDatabase), builtinTypeMap_(builtinTypeMap), objects_(8192), writer_(objects_)
{
    types_.Rehash(typeDatabase.Count());
    // A large first block, zero until written: ordinary files never move.
    if (!objects_.Grow(initialSize) && (initialSize <= kInitialImageSize || !objects_.Grow(kInitialImageSize))) {
        failed_ = true;
    }
}

CObjectFileWriter::~CObjectFileWriter() = default;

bool CObjectFileWriter::Add(const CValueNode& object)
{
    if (failed_) {
        return false;
    }
    const CCompositeType* type = typeDatabase_.Find(object.typeHash);
    if (type == nullptr || !CollectTypes(object.typeHash, typeDatabase_, builtinTypeMap_, types_, path_)) {
        failure_.reason = type == nullptr ? "its type is unknown" : "a type it uses is unknown";
        failed_ = true;
        return false;
    }
    const CSerializeContext context{&typeDatabase_, &builtinTypeMap_, &writer_, &failure_};
    writer_.WriteBits(type->nameHash, 32);
    writer_.WriteBits(object.ObjectId(), 32);
    if (writer_.Failed() || !SerializeFields(context, object, *type, 1)) {
        if (failure_.reason == nullptr) {
            failure_.reason = writer_.Failed() ? "out of memory" : "its fields nest too deep";
        }
        failed_ = true;
        return false;
    }
    return true;
}

bool CObjectFileWriter::EnterTypes(uint32_t typeHash)
{
    return !failed_ && CollectTypes(typeHash, typeDatabase_, builtinTypeMap_, types_, path_);
}

bool CObjectFileWriter::AppendObjects(const CObjectFileWriter& other)
{
    if (failed_ || other.failed_) {
        return false;
    }
    writer_.WriteBitsFrom(other.objects_.Data(), other.writer_.Position());
    failed_ = writer_.Failed();
    if (failed_) {
        failure_.reason = "out of memory";
    }
    return !failed_;
}

bool CObjectFileWriter::Finish(CByteBuffer& buffer)
{
    if (!FinishHead(buffer)) {
        return false;
    }
    // The objects start at the byte boundary after the table.
    uint64_t start = buffer.Used();
    uint64_t size = objects_.Used();
    if (size > UINT64_MAX - start || !buffer.Grow(start + size)) {
        return false;
    }
    std::memcpy(buffer.Data() + start, objects_.Data(), size);
    buffer.SetUsed(start + size);
    return true;
}

bool CObjectFileWriter::FinishHead(CByteBuffer& buffer)
{
    if (failed_) {
        return false;
    }
    // Bits are written into their places, so a reused block is cleared first: the
    // padding of the table and of the last byte must be zero.
    buffer.ZeroAll();
    if (!buffer.Grow(kInitialImageSize)) {
        return false;
    }
    std::memcpy(buffer.Data(), kObjectFileHeader, kObjectFileHeaderSize);
    buffer.SetUsed(kObjectFileHeaderSize);
    CBitWriter tableWriter(buffer);
    tableWriter.WriteBits(static_cast<uint32_t>(types_.Count()), 32);
    for (const CTypeSet::Entry& entry : types_) {
        const CCompositeType* type = typeDatabase_.Find(entry.value);
        if (type == nullptr || tableWriter.Failed() || !WriteTypeEntry(*type, tableWriter)) {
            return false;
        }
    }
    return !tableWriter.Failed();
}
