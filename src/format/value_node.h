// The in-memory object model: CValueNode trees under a CObjectList. Loading from binary
// and parsing text build it; the text writer and the object writer read it. Nodes come
// from a pool of the calling thread's that carves 1024 of them out of each block.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/array.h"
#include "base/key_index.h"

// Composite nesting (fields within fields, arrays of composites, inline objects) is
// limited to this many levels in loading, printing, parsing and writing; deeper data is
// refused like any other invalid input, so no input can exhaust the stack.
constexpr uint32_t kMaxNesting = 1024;

// Storage kinds: an array, a composite; any other value is a built-in value whose kind
// is the type hash of its storage class (cBool, cByte, ..., cString, cGameObjectHnd).
constexpr uint32_t kKindArray = 0;
constexpr uint32_t kKindComposite = 1;

struct CValueNode {
    struct Children {
        CValueNode* first;
        CValueNode* last;
        uint64_t count;
    };
    // A string value: a heap text owned by the node, or null for the empty string.
    struct String {
        char* text;
        uint64_t length;
    };
    union Payload {
        uint8_t bytes[24];
        Children children;
        String string;
    };

    CValueNode* next;
    Payload payload;
    uint32_t kind;
    // The declared type: an object's composite type, a field's type hash, an array's
    // element type hash.
    uint32_t typeHash;
    // A field value's field name hash; a top-level object's object ID; 0 for elements.
    uint32_t nameHash;

    bool IsArray() const { return kind == kKindArray; }
    bool IsComposite() const { return kind == kKindComposite; }
    uint64_t ChildCount() const { return payload.children.count; }
    CValueNode* FirstChild() const { return payload.children.first; }
    uint32_t ObjectId() const { return nameHash; }

    // Payload words, read and written without aliasing concerns.
    uint32_t U32(int index = 0) const
    {
        uint32_t v;
        std::memcpy(&v, payload.bytes + 4 * index, 4);
        return v;
    }
    void SetU32(uint32_t v, int index = 0) { std::memcpy(payload.bytes + 4 * index, &v, 4); }
    float F32(int index) const
    {
        float v;
        std::memcpy(&v, payload.bytes + 4 * index, 4);
        return v;
    }
    void SetF32(float v, int index) { std::memcpy(payload.bytes + 4 * index, &v, 4); }
    uint8_t U8() const { return payload.bytes[0]; }
    void SetU8(uint8_t v) { payload.bytes[0] = v; }
    uint16_t U16() const
    {
        uint16_t v;
        std::memcpy(&v, payload.bytes, 2);
        return v;
    }
    void SetU16(uint16_t v) { std::memcpy(payload.bytes, &v, 2); }

    // The string value's text ("" when empty) and its replacement (up to length bytes).
    const char* StringText() const { return payload.string.text != nullptr ? payload.string.text : ""; }
    uint64_t StringLength() const { return payload.string.length; }
    // False, value unchanged, when no block can be had for the copy.
    bool SetString(const char* text, uint64_t length);
};

// The storage class hash for a declared type hash (after any storage override), or 0
// when the type is not one of the storage rule's built-in hashes (a composite).
uint32_t StorageKindFor(uint32_t typeHash);

// A zero-filled node from the calling thread's pool, or null when no block can be had. A
// node may be destroyed on any thread.
CValueNode* NewNode();
// Sets a node up: next null; kind and initial payload by the storage rule for the
// override (when not 0) or else the declared type; the two hashes stored.
void SetupNode(CValueNode* node, uint32_t declaredType, uint32_t nameHash, bool isArray, uint32_t storageOverride);
// Frees what a built-in value's payload owns (a string's text) and empties it, for a node
// that the pool did not give (a scratch node on the stack).
void ReleasePayload(CValueNode& node);
// Destroys a node with its payload (children, string text) and returns it to the pool.
void DestroyNode(CValueNode* node);
// Appends child at the end of parent's child list.
void AppendChild(CValueNode* parent, CValueNode* child);
// The first child of parent whose name hash is nameHash, or null.
CValueNode* FindChild(const CValueNode* parent, uint32_t nameHash);

// FindChild for each field of one composite node in turn. A node of many children is
// indexed once, so that finding every field of a type of many fields costs time in
// proportion to them, not to their square. Finds the first child of a name hash, as
// FindChild does; the node must not change while the lookup is used.
class CChildLookup {
public:
    explicit CChildLookup(const CValueNode& parent);
    CChildLookup(const CChildLookup&) = delete;
    CChildLookup& operator=(const CChildLookup&) = delete;

    const CValueNode* Find(uint32_t nameHash) const;

private:
    const CValueNode& parent_;
    TKeyIndex<const CValueNode*> index_;
};

// The top-level objects of a file, in order; owns them.
class CObjectList {
public:
    CObjectList() = default;
    CObjectList(const CObjectList&) = delete;
    CObjectList& operator=(const CObjectList&) = delete;
    ~CObjectList() { Clear(); }

    bool Append(CValueNode* node) { return nodes_.Append(node); }
    uint64_t Count() const { return nodes_.Count(); }
    CValueNode* operator[](uint64_t i) const { return nodes_[i]; }
    // Destroys every node; the count becomes 0.
    void Clear();

private:
    TArray<CValueNode*> nodes_;
};
