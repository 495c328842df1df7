// Value nodes: the storage rule that gives a node its kind and initial payload, the node
// pool, destruction of whole subtrees, and the object list.
#include "format/value_node.h"

#include "base/block_pool.h"
#include "base/memory.h"
#include "format/type_hashes.h"

static_assert(sizeof(CValueNode) == 48, "a value node is six machine words");
static_assert(sizeof(CValueNode::Payload) == 24, "the payload holds six floats");

namespace {

// Nodes are carved 1024 at a time, and each thread takes them from its own free list. Both
// are constant-initialised, so they exist before any static constructor could ask for a
// node.
constinit CBlockReserve gNodeBlocks{kPoolSlotSize<CValueNode>, 1024};
constinit thread_local CFreeSlots tFreeNodes;

void ReleaseString(CValueNode* node)
{
    FreeBlock(node->payload.string.text);
    node->payload.string.text = nullptr;
    node->payload.string.length = 0;
}

// A node and everything below it back to the calling thread's free list (reached once
// for the whole tree).
void DestroyTree(CValueNode* node, CFreeSlots& freeNodes)
{
    if (node->kind == kKindArray || node->kind == kKindComposite) {
        // Siblings are walked; only nesting recurses, and nesting is bounded.
        CValueNode* child = node->payload.children.first;
        while (child != nullptr) {
            CValueNode* next = child->next;
            DestroyTree(child, freeNodes);
            child = next;
        }
    } else if (node->kind == kHashCString) {
        ReleaseString(node);
    }
    freeNodes.Release(node);
}

}  // namespace

uint32_t StorageKindFor(uint32_t typeHash)
{
    // Built-in storage classes by declared (or overriding) type hash. A switch, which the
    // compiler turns into a search: this runs for every value loaded or parsed.
    switch (typeHash) {
    case kHashCBool:
        return kHashCBool;
    case kHashCByte:
        return kHashCByte;
    case kHashCShort:
        return kHashCShort;
    case kHashCInt:
        return kHashCInt;
    case kHashCFloat:
    case kHashCAngle:
        return kHashCFloat;
    case kHashCVector2:
        return kHashCVector2;
    case kHashCVector3:
        return kHashCVector3;
    case kHashCVector4:
    case kHashCColor:
    case kHashCQuat:
        return kHashCVector4;
    case kHashCAxisAlignedBoundingBox:
        return kHashCAxisAlignedBoundingBox;
    case kHashCHash:
    case kHashCStringHash:
    case kHashCTextID:
    case kHashCStringHashRef:
    case kHashCPointer:
        return kHashCHash;
    case kHashCString:
    case kHashStringStorageA:
    case kHashStringStorageB:
    case kHashStringStorageC:
        return kHashCString;
    case kHashCGameObjectHnd:
        return kHashCGameObjectHnd;
    default:
        return 0;
    }
}

bool CValueNode::SetString(const char* text, uint64_t length)
{
    // The value is a zero-terminated text: it ends at the first zero byte.
    uint64_t n = 0;
    while (n < length && text[n] != 0) {
        ++n;
    }
    char* copy = nullptr;
    if (n != 0) {
        copy = static_cast<char*>(AllocateBlock(static_cast<size_t>(n + 1)));
        if (copy == nullptr) {
            return false;
        }
        std::memcpy(copy, text, static_cast<size_t>(n));
        copy[n] = 0;
    }
    // The old text goes only after the copy, in case text pointed into it.
    FreeBlock(payload.string.text);
    payload.string.text = copy;
    payload.string.length = n;
    return true;
}

CValueNode* NewNode()
{
    void* slot = tFreeNodes.Allocate(gNodeBlocks);
    if (slot == nullptr) {
        return nullptr;
    }
    std::memset(slot, 0, sizeof(CValueNode));
    return static_cast<CValueNode*>(slot);
}

void SetupNode(CValueNode* node, uint32_t declaredType, uint32_t nameHash, bool isArray, uint32_t storageOverride)
{
    node->next = nullptr;
    std::memset(&node->payload, 0, sizeof(node->payload));
    node->typeHash = declaredType;
    node->nameHash = nameHash;
    if (isArray) {
        node->kind = kKindArray;
        return;
    }
    uint32_t storageClass = StorageKindFor(storageOverride != 0 ? storageOverride : declaredType);
    if (storageClass == 0) {
        node->kind = kKindComposite;
        return;
    }
    node->kind = storageClass;
    if (storageClass == kHashCGameObjectHnd) {
        // An unset handle is all ones in both words.
        node->SetU32(0xFFFFFFFFu, 0);
        node->SetU32(0xFFFFFFFFu, 1);
    }
}

void ReleasePayload(CValueNode& node)
{
    if (node.kind == kHashCString) {
        ReleaseString(&node);
    }
}

void DestroyNode(CValueNode* node)
{
    if (node != nullptr) {
        DestroyTree(node, tFreeNodes);
    }
}

void AppendChild(CValueNode* parent, CValueNode* child)
{
    CValueNode::Children& list = parent->payload.children;
    child->next = nullptr;
    if (list.last == nullptr) {
        list.first = child;
    } else {
        list.last->next = child;
    }
    list.last = child;
    ++list.count;
}

CValueNode* FindChild(const CValueNode* parent, uint32_t nameHash)
{
    if (parent->kind != kKindArray && parent->kind != kKindComposite) {
        return nullptr;
    }
    for (CValueNode* child = parent->payload.children.first; child != nullptr; child = child->next) {
        if (child->nameHash == nameHash) {
            return child;
        }
    }
    return nullptr;
}

void CObjectList::Clear()
{
    for (CValueNode* node : nodes_) {
        DestroyNode(node);
    }
    nodes_.Clear();
}

namespace {

// Fewer children than this are searched in place: indexing them would cost more.
constexpr uint64_t kIndexedChildCount = 32;

}  // namespace

CChildLookup::CChildLookup(const CValueNode& parent) : parent_(parent)
{
    if ((parent.kind != kKindArray && parent.kind != kKindComposite) || parent.ChildCount() < kIndexedChildCount ||
        !index_.Reserve(parent.ChildCount())) {
        return;
    }
    for (const CValueNode* child = parent.FirstChild(); child != nullptr; child = child->next) {
        index_.Add(child->nameHash, child);
    }
    index_.Sort();
}

const CValueNode* CChildLookup::Find(uint32_t nameHash) const
{
    if (index_.Count() == 0) {
        return FindChild(&parent_, nameHash);
    }
    const CValueNode* const* found = index_.Find(nameHash);
    return found != nullptr ? *found : nullptr;
}
