// Value nodes: the storage rule, string values, subtree destruction back into the pool
// and the object list.
#include <gtest/gtest.h>

#include <memory>

#include "format/value_node.h"
#include "format/type_hashes.h"

namespace {

// Lets a unique_ptr give a node back through DestroyNode rather than delete, so a test that owns
// only the root releases its whole subtree into the pool when the pointer goes out of scope.
struct NodeDeleter {
    void operator()(CValueNode* node) const { DestroyNode(node); }
};
using NodePtr = std::unique_ptr<CValueNode, NodeDeleter>;

// True only when every byte of the payload union is zero; it checks that SetupNode clears the
// value for each storage kind except the game-object handle.
bool PayloadIsZero(const CValueNode& node)
{
    for (uint8_t b : node.payload.bytes) {
        if (b != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Each case sets up a fresh node and checks the storage kind chosen for the declared hash, e.g.
// kHashCAngle is stored as a float, kHashCColor and kHashCQuat as a vector4, and the string
// storage hashes as cString.
TEST(ValueNode, StorageRule)
{
    struct Case {
        uint32_t declared;
        uint32_t storageOverride;
        // The expected storage kind; the handle rows show that a nonzero storageOverride decides
        // the kind over the declared type.
        uint32_t kind;
    } cases[] = {
        {kHashCBool, 0, kHashCBool},
        {kHashCByte, 0, kHashCByte},
        {kHashCShort, 0, kHashCShort},
        {kHashCInt, 0, kHashCInt},
        {kHashCFloat, 0, kHashCFloat},
        {kHashCAngle, 0, kHashCFloat},
        {kHashCVector2, 0, kHashCVector2},
        {kHashCVector3, 0, kHashCVector3},
        {kHashCVector4, 0, kHashCVector4},
        {kHashCColor, 0, kHashCVector4},
        {kHashCQuat, 0, kHashCVector4},
        {kHashCAxisAlignedBoundingBox, 0, kHashCAxisAlignedBoundingBox},
        {kHashCHash, 0, kHashCHash},
        {kHashCStringHash, 0, kHashCHash},
        {kHashCTextID, 0, kHashCHash},
        {kHashCStringHashRef, 0, kHashCHash},
        {kHashCPointer, 0, kHashCHash},
        {kHashCString, 0, kHashCString},
        {kHashStringStorageA, 0, kHashCString},
        {kHashStringStorageB, 0, kHashCString},
        {kHashStringStorageC, 0, kHashCString},
        {kHashCGameObjectHnd, 0, kHashCGameObjectHnd},
        // A flag type (here cUILockFlag) and the handle borrow the cHash layout.
        {0xEC7D5C6Eu, kHashCHash, kHashCHash},
        {kHashCGameObjectHnd, kHashCHash, kHashCHash},
        // Anything else is a composite.
        {0x0063189Eu, 0, kKindComposite},
    };
    for (const Case& c : cases) {
        NodePtr node(NewNode());
        ASSERT_NE(node, nullptr);
        // Name hash 77, not an array, with the case's storage override.
        SetupNode(node.get(), c.declared, 77, false, c.storageOverride);
        EXPECT_EQ(node->kind, c.kind) << std::hex << c.declared;
        EXPECT_EQ(node->typeHash, c.declared) << "the declared type stays, not the storage class";
        EXPECT_EQ(node->nameHash, 77u);
        EXPECT_EQ(node->next, nullptr);
        // A game-object handle starts with its first two words at 0xFFFFFFFF and its third at 0;
        // every other kind starts zero-filled.
        if (c.kind == kHashCGameObjectHnd) {
            EXPECT_EQ(node->U32(0), 0xFFFFFFFFu);
            EXPECT_EQ(node->U32(1), 0xFFFFFFFFu);
            EXPECT_EQ(node->U32(2), 0u);
        } else {
            EXPECT_TRUE(PayloadIsZero(*node)) << std::hex << c.declared;
        }
    }
    // Queried directly, StorageKindFor answers 0 for a hash it does not know, while the composite
    // row above gets kKindComposite from SetupNode.
    EXPECT_EQ(StorageKindFor(0x12345678u), 0u);

    NodePtr array(NewNode());
    // An array keeps its element type as typeHash and starts with no children.
    SetupNode(array.get(), kHashCInt, 5, true, 0);
    EXPECT_TRUE(array->IsArray());
    EXPECT_EQ(array->typeHash, kHashCInt);
    EXPECT_EQ(array->ChildCount(), 0u);
    EXPECT_EQ(array->FirstChild(), nullptr);
}

TEST(ValueNode, StringValues)
{
    NodePtr node(NewNode());
    SetupNode(node.get(), kHashCString, 0, false, 0);
    EXPECT_STREQ(node->StringText(), "");
    EXPECT_EQ(node->StringLength(), 0u);

    // The length bounds the copy, so only "hello" of "hello world" is kept.
    node->SetString("hello world", 5);
    EXPECT_STREQ(node->StringText(), "hello");
    EXPECT_EQ(node->StringLength(), 5u);

    // The value ends at its first zero byte.
    node->SetString("ab\0cd", 5);
    EXPECT_STREQ(node->StringText(), "ab");
    EXPECT_EQ(node->StringLength(), 2u);

    // Replacing a text by a part of itself.
    node->SetString(node->StringText() + 1, 1);
    EXPECT_STREQ(node->StringText(), "b");

    // An empty value leaves a null text pointer, while StringText on the fresh, zero-filled node
    // still gave "" above.
    node->SetString("", 0);
    EXPECT_EQ(node->payload.string.text, nullptr);
    EXPECT_EQ(node->StringLength(), 0u);
}

TEST(ValueNode, TreesAreBuiltAndDestroyedThroughThePool)
{
    // A composite with a string, an array of three composites, each holding a string.
    CValueNode* root = NewNode();
    // The tree has nine nodes: root, its text child (0xA) and array (0xB), three elements and one
    // leaf (0xC) under each element.
    SetupNode(root, 0x1000, 1, false, 0);
    CValueNode* text = NewNode();
    SetupNode(text, kHashCString, 0xA, false, 0);
    text->SetString("some text", 9);
    AppendChild(root, text);
    CValueNode* array = NewNode();
    SetupNode(array, 0x2000, 0xB, true, 0);
    AppendChild(root, array);
    for (int i = 0; i < 3; ++i) {
        CValueNode* element = NewNode();
        SetupNode(element, 0x2000, 0, false, 0);
        AppendChild(array, element);
        CValueNode* leaf = NewNode();
        SetupNode(leaf, kHashCString, 0xC, false, 0);
        leaf->SetString("leaf", 4);
        AppendChild(element, leaf);
    }
    EXPECT_EQ(root->ChildCount(), 2u);
    EXPECT_EQ(array->ChildCount(), 3u);
    // FindChild compares name hashes among direct children; 0xD names none of them.
    EXPECT_EQ(FindChild(root, 0xB), array);
    EXPECT_EQ(FindChild(root, 0xA), text);
    EXPECT_EQ(FindChild(root, 0xD), nullptr);
    EXPECT_EQ(FindChild(text, 0), nullptr) << "a leaf has no children";
    // Siblings are chained through next, which is null after the third element.
    EXPECT_EQ(array->FirstChild()->next->next->next, nullptr);

    // The pool hands out last-released slots first: after the tree goes, the next nodes
    // reuse its slots (the root was released last).
    DestroyNode(root);
    CValueNode* reused = NewNode();
    EXPECT_EQ(reused, root);
    // Kind 0 and no children show the slot was cleared before reuse.
    EXPECT_EQ(reused->kind, 0u);
    EXPECT_EQ(reused->FirstChild(), nullptr) << "nodes come zero-filled";
    DestroyNode(reused);
}

// Two hundred thousand siblings under one root, all released by the deleter when root leaves
// scope.
TEST(ValueNode, LongSiblingListsAreWalkedNotRecursed)
{
    NodePtr root(NewNode());
    SetupNode(root.get(), 0x1000, 1, true, 0);
    for (int i = 0; i < 200000; ++i) {
        CValueNode* element = NewNode();
        ASSERT_NE(element, nullptr);
        SetupNode(element, kHashCInt, 0, false, 0);
        element->SetU32(static_cast<uint32_t>(i));
        AppendChild(root.get(), element);
    }
    EXPECT_EQ(root->ChildCount(), 200000u);
    // The parent keeps a pointer to its last child, which must be the last one appended, holding
    // 199999.
    EXPECT_EQ(root->payload.children.last->U32(), 199999u);
}

TEST(ObjectList, ClearDestroysEveryObject)
{
    CObjectList list;
    for (uint32_t id = 1; id <= 5; ++id) {
        CValueNode* node = NewNode();
        SetupNode(node, 0x1000, id, false, 0);
        CValueNode* child = NewNode();
        SetupNode(child, kHashCString, 9, false, 0);
        child->SetString("x", 1);
        AppendChild(node, child);
        // The list holds each node until Clear destroys it together with its string child.
        ASSERT_TRUE(list.Append(node));
    }
    EXPECT_EQ(list.Count(), 5u);
    // ObjectId gives back the id passed to SetupNode in the name-hash position.
    EXPECT_EQ(list[4]->ObjectId(), 5u);
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    // After Clear, appending starts again at index 0.
    CValueNode* node = NewNode();
    SetupNode(node, 0x1000, 6, false, 0);
    ASSERT_TRUE(list.Append(node));
    EXPECT_EQ(list[0]->ObjectId(), 6u);
}

// CChildLookup must return exactly what FindChild returns for every hash, for child counts both
// below and above the indexing size.
TEST(ChildLookup, FindsTheFirstChildOfANameHashAsFindChildDoes)
{
    // Below and above the size from which children are indexed; every third name hash
    // repeats an earlier one.
    for (uint32_t count : {0u, 5u, 31u, 32u, 200u}) {
        NodePtr parent(NewNode());
        SetupNode(parent.get(), 0x1234u, 0, false, 0);
        ASSERT_TRUE(parent->IsComposite());
        for (uint32_t i = 0; i < count; ++i) {
            CValueNode* child = NewNode();
            // Child i gets hash i / 2 when i % 3 == 2, else 1000 - i, e.g. i = 0 gives 1000 and i
            // = 2 gives 1.
            SetupNode(child, kHashCInt, i % 3 == 2 ? i / 2 : 1000 - i, false, 0);
            child->SetU32(i);
            AppendChild(parent.get(), child);
        }
        const CChildLookup lookup(*parent);
        // Hashes 0 through 1001 cover every assigned hash and also ones no child has, such as 0
        // and 1001.
        for (uint32_t hash = 0; hash <= 1001; ++hash) {
            EXPECT_EQ(lookup.Find(hash), FindChild(parent.get(), hash)) << count << " " << hash;
        }
    }
    // A value node has no children to find.
    NodePtr value(NewNode());
    SetupNode(value.get(), kHashCInt, 7, false, 0);
    // A value node has no children, so any lookup is null.
    EXPECT_EQ(CChildLookup(*value).Find(0), nullptr);
}
