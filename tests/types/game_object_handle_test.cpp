// The object handle: its 67-bit form with presence bits, handles that are refused, and
// its two-number text with the hexadecimal comment.
#include <string>

#include "format/type_hashes.h"
#include "types/type_test_util.h"

TEST(GameObjectHandle, BinaryForm)
{
    const CBuiltinType* type = Builtin("cGameObjectHnd");
    NodePtr value = MakeValue("cGameObjectHnd");
    // The handle's value node is built as a cHash value.
    EXPECT_EQ(value->kind, kHashCHash) << "set up as a cHash value";
    // The second argument picks the slot: A goes in slot 0 and B in slot 1.
    value->SetU32(1, 0);
    value->SetU32(2, 1);
    CByteBuffer bytes;
    CBitWriter writer(bytes);
    ASSERT_TRUE(type->WriteBinary(writer, MakeField(5), *value));
    // A handle-present bit, an A-present bit, 32 bits of A, a B-present bit and 32 bits of B add
    // up to 67 bits, and the read below uses all of them.
    EXPECT_TRUE(HoldsFields(bytes, writer.Position(), {{1, 1}, {1, 1}, {32, 1}, {1, 1}, {32, 2}}));

    NodePtr back = MakeValue("cGameObjectHnd");
    CBitReader reader(bytes.Data(), bytes.Used());
    ASSERT_TRUE(type->ReadBinary(reader, MakeField(0), *back));
    EXPECT_EQ(back->U32(0), 1u);
    EXPECT_EQ(back->U32(1), 2u);
    EXPECT_EQ(reader.Position(), 67u);
}

TEST(GameObjectHandle, RefusedBinary)
{
    // Bit 0 handle present, bit 1 A present, bits 2-33 A, bit 34 B present, B.
    const uint8_t noHandle[9] = {0x00};
    // Only bit 0 is set, so the handle is present but A is not.
    const uint8_t noA[9] = {0x01};
    // Bits 0 and 1 are set and A is zero, but bit 34 is clear, so B is not present.
    const uint8_t noB[9] = {0x03, 0, 0, 0, 0, 0, 0, 0, 0};
    // Five bytes give only 40 bits, fewer than the 67 of a full handle.
    const uint8_t cut[5] = {0x07, 0, 0, 0, 0};
    for (auto [data, size] : {std::pair{noHandle, sizeof noHandle}, std::pair{noA, sizeof noA},
                              std::pair{noB, sizeof noB}, std::pair{cut, sizeof cut}}) {
        NodePtr value = MakeValue("cGameObjectHnd");
        CBitReader reader(data, size);
        EXPECT_FALSE(Builtin("cGameObjectHnd")->ReadBinary(reader, MakeField(0), *value)) << size;
    }
}

TEST(GameObjectHandle, Text)
{
    struct Case {
        uint32_t a;
        uint32_t b;
        const char* text;
        const char* comment;
    } cases[] = {
        {12, 0xFFFFFFFFu, "12 -1", "A = C B = FFFFFFFF "},
        {0, 0, "0 0", "A = 0 B = 0 "},
        {0x80000000u, 0x7FFFFFFFu, "-2147483648 2147483647", "A = 80000000 B = 7FFFFFFF "},
    };
    for (const auto& c : cases) {
        NodePtr value = MakeValue("cGameObjectHnd");
        value->SetU32(c.a, 0);
        value->SetU32(c.b, 1);
        TStringBufferA<32> text;
        TStringBufferA<32> comment;
        ASSERT_TRUE(Builtin("cGameObjectHnd")->WriteText(text, *value, MakeField(0), comment));
        EXPECT_STREQ(text.Data(), c.text);
        EXPECT_STREQ(comment.Data(), c.comment);

        // Parsing the text must restore the same two 32-bit patterns, negative forms included.
        NodePtr back = MakeValue("cGameObjectHnd");
        CLexer lexer;
        SetValueText(lexer, c.text);
        ASSERT_TRUE(Builtin("cGameObjectHnd")->ParseText(lexer, *back, MakeField(0)));
        EXPECT_EQ(back->U32(0), c.a);
        EXPECT_EQ(back->U32(1), c.b);
    }

    // Unsigned decimals above the signed range are accepted, -3 wraps to 0xFFFFFFFD and 7.9 is cut
    // to 7. A comma between the numbers, three numbers, one number, empty text and words are all
    // refused.
    struct ParseCase {
        const char* text;
        bool parses;
        uint32_t a;
        uint32_t b;
    } parses[] = {
        {"4294967295 0", true, 0xFFFFFFFFu, 0},
        {"1 2", true, 1, 2},
        {"-3 7.9", true, 0xFFFFFFFDu, 7},
        {"1,2", false, 0, 0},
        {"1 2 3", false, 0, 0},
        {"1", false, 0, 0},
        {"", false, 0, 0},
        {"a b", false, 0, 0},
    };
    for (const auto& c : parses) {
        NodePtr value = MakeValue("cGameObjectHnd");
        CLexer lexer;
        SetValueText(lexer, c.text);
        bool parsed = Builtin("cGameObjectHnd")->ParseText(lexer, *value, MakeField(0));
        EXPECT_EQ(parsed, c.parses) << c.text;
        // Values are checked only when the parse succeeds; a refused parse is not checked for what
        // it stored.
        if (parsed) {
            EXPECT_EQ(value->U32(0), c.a) << c.text;
            EXPECT_EQ(value->U32(1), c.b) << c.text;
        }
    }
}
