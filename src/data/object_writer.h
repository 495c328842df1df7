// The object writer: a CObjectList turned into the whole image of an object file, the
// header, a type table of exactly the composite types the objects reach, and the objects.
#pragma once

#include "base/array.h"
#include "base/byte_buffer.h"
#include "base/hash_map.h"
#include "format/bit_stream.h"
#include "format/type_database.h"
#include "format/value_node.h"
#include "types/builtin_type.h"

// Replaces the buffer's content with the object file image of objects. False when an
// object or a field has a type neither map nor database knows, a composite value lacks a
// field or has a child of the wrong type or shape, a built-in type cannot encode a value,
// composites nest deeper than kMaxNesting levels, or the buffer cannot grow; the buffer
// then holds no valid file.
bool SaveObjects(const CObjectList& objects, const CTypeDatabase& typeDatabase, const CBuiltinTypeMap& builtinTypeMap,
                 CByteBuffer& buffer);

// Where and why an object could not be serialized: the field that failed and the type
// that holds it (both null when the object failed as a whole), and the reason.
struct CSerializeFailure {
    const CCompositeType* type = nullptr;
    const CFieldDesc* field = nullptr;
    const char* reason = nullptr;
};

// A step of the walk over the types the objects reach; the writer's own.
struct CCollectFrame;

// Builds the same image as SaveObjects one object at a time: each object's values are
// serialized as it comes, and the header and the table of the types the objects reach
// go in front when the image is finished. Objects can so be released once added.
class CObjectFileWriter {
public:
    // Images are built in a block this large from the start, so ordinary files never move.
    static constexpr uint64_t kInitialImageSize = uint64_t{16} << 20;

    // The objects' bits start in a block of initialSize bytes (zero until written), or of
    // kInitialImageSize bytes when a block that large cannot be had.
    CObjectFileWriter(const CTypeDatabase& typeDatabase, const CBuiltinTypeMap& builtinTypeMap,
                      uint64_t initialSize = kInitialImageSize);
    CObjectFileWriter(const CObjectFileWriter&) = delete;
    CObjectFileWriter& operator=(const CObjectFileWriter&) = delete;
    ~CObjectFileWriter();

    // Serializes one top-level object after those added before. False when it cannot be
    // serialized, for the reasons SaveObjects gives; the writer then stays failed, and
    // Failure() tells where the object failed.
    bool Add(const CValueNode& object);
    const CSerializeFailure& Failure() const { return failure_; }
    // Replaces the buffer's content with the image of every object added. False when an
    // object failed or the buffer cannot grow; the buffer then holds no valid file.
    bool Finish(CByteBuffer& buffer);
    // The same image in two parts, for a caller that writes them one after the other:
    // the header and the type table into head, then ObjectData() as it stands.
    bool FinishHead(CByteBuffer& head);
    const CByteBuffer& ObjectData() const { return objects_; }

    // For a caller that writes an object's bits itself, as Add would write them: the
    // writer to append them with, the types the object reaches entered as Add enters
    // them (false as Add fails for them), and a return to an earlier position of the
    // writer that clears the bits after it.
    CBitWriter& DirectWriter() { return writer_; }
    bool EnterTypes(uint32_t typeHash);
    void Rewind(uint64_t position) { writer_.Truncate(position); }
    // Drops every object's bits, keeping their block (its pages already in memory) for
    // the next ones; the types entered stay entered. For writers whose image is never
    // finished, as those of parts read on other threads.
    void DropObjects() { writer_.Truncate(0); }
    // Appends the bits of the objects another writer holds, as if they had been added
    // here; their types are the caller's to enter. False when either writer failed.
    bool AppendObjects(const CObjectFileWriter& other);
    bool Failed() const { return failed_; }

private:
    const CTypeDatabase& typeDatabase_;
    const CBuiltinTypeMap& builtinTypeMap_;
    // The composite types reached so far, in the order first met.
    THashMap<uint32_t> types_;
    // The walk's path, kept from object to object so that it is allocated once.
    TArray<CCollectFrame> path_;
    // The objects' bits, from bit 0; they follow the table on its byte boundary.
    CByteBuffer objects_;
    CBitWriter writer_;
    CSerializeFailure failure_;
    bool failed_ = false;
};
