// The flag types: mask widths, the names printed for masks (combination names of
// cUILockFlag included) and the lists of names that parse.
#include <cstring>
#include <string>

#include "types/flag_type.h"
#include "types/type_test_util.h"

namespace {

std::string PrintMask(const char* typeName, uint32_t mask)
{
    NodePtr value = MakeValue(typeName);
    value->SetU32(mask);
    TStringBufferA<32> text;
    TStringBufferA<32> comment;
    // The stale prefill checks that WriteText replaces the buffer rather than appending to it.
    text.Assign("stale");
    EXPECT_TRUE(Builtin(typeName)->WriteText(text, *value, MakeField(0), comment));
    // Flag types add no comment to a value.
    EXPECT_TRUE(comment.IsEmpty());
    return text.Data();
}

// The parsed mask, or -1 when the text does not parse.
int64_t ParseMask(const char* typeName, const char* text)
{
    NodePtr value = MakeValue(typeName);
    CLexer lexer;
    SetValueText(lexer, text);
    // -1 lies outside every uint32_t mask, so a failed parse can never be mistaken for a real
    // result.
    if (!Builtin(typeName)->ParseText(lexer, *value, MakeField(0))) {
        return -1;
    }
    return value->U32();
}

}  // namespace

TEST(FlagType, BinaryWidths)
{
    struct Case {
        const char* type;
        uint32_t width;
    } cases[] = {
        {"cArsonShaderPassIndependentOptions", 1},
        {"cMotionBoneBlendFlag", 2},
        {"cSaveLoadFlags", 3},
        {"cFSCinematicWaitFlags", 4},
        {"cUILockFlag", 5},
        {"cArsonParticleShaderFeature", 7},
        {"cSpeakerMask", 8},
        {"cAudioDamageType", 9},
        {"cGunSlotFlag", 10},
        {"cAudioVolumeFlag", 11},
        {"cBeaconFaction", 16},
        {"cArsonCollisionMaterialFlag", 19},
        {"cForceUpdateFlags", 20},
        {"cBeaconType", 21},
        {"cWorldPhysicsObjType", 31},
        {"cAnimStateFlag", 31},
    };
    for (const auto& c : cases) {
        // Every bit set, and then some above the width that must not be written.
        NodePtr value = MakeValue(c.type);
        // All 32 bits are set, including bits above the type's width.
        value->SetU32(0xFFFFFFFFu);
        CByteBuffer bytes;
        CBitWriter writer(bytes);
        ASSERT_TRUE(Builtin(c.type)->WriteBinary(writer, MakeField(7), *value)) << c.type;
        // For the widest case here, 31, this is 0x7FFFFFFF; no case reaches 32, where the shift
        // would be undefined.
        uint32_t all = (1u << c.width) - 1;
        // A trailing 0 bit marks where the field ends. HoldsFields then checks for width one-bits
        // followed by that 0, which shows that no bit above the width was written.
        writer.WriteBits(0, 1);
        EXPECT_TRUE(HoldsFields(bytes, writer.Position(), {{c.width, all}, {1, 0}})) << c.type;

        NodePtr back = MakeValue(c.type);
        CBitReader reader(bytes.Data(), bytes.Used());
        ASSERT_TRUE(Builtin(c.type)->ReadBinary(reader, MakeField(0), *back));
        // Reading back gives only the width's bits, not the 0xFFFFFFFF that was set.
        EXPECT_EQ(back->U32(), all) << c.type;
    }
    // One byte is fewer than the 16 bits cBeaconFaction needs, so the read fails.
    const uint8_t oneByte[] = {0xFF};
    NodePtr value = MakeValue("cBeaconFaction");
    CBitReader reader(oneByte, 1);
    EXPECT_FALSE(Builtin("cBeaconFaction")->ReadBinary(reader, MakeField(0), *value));
    EXPECT_EQ(value->U32(), 0u) << "a failed read stores 0";
}

TEST(FlagType, PrintedNames)
{
    struct Case {
        const char* type;
        uint32_t mask;
        const char* text;
    } cases[] = {
        {"cSpeakerMask", 0, ""},
        {"cSpeakerMask", 0x3, "LEFT,RIGHT"},
        {"cSpeakerMask", 0xC0, "REAR_LEFT,REAR_RIGHT"},
        // Bits without a name are not printed.
        {"cSpeakerMask", 0x301, "LEFT"},
        {"cUILockFlag", 0x1E, "UILOCK_ALL"},
        {"cUILockFlag", 0x1F, "UILOCK_ALL,UILOCK_NONE"},
        {"cUILockFlag", 0x0A, "UILOCK_LEFT,UILOCK_TOP"},
        {"cUILockFlag", 0x18, "UILOCK_HORZ"},
        {"cUILockFlag", 0x1A, "UILOCK_HORZ,UILOCK_LEFT"},
        {"cUILockFlag", 0x07, "UILOCK_VERT,UILOCK_NONE"},
        {"cForceUpdateFlags", 0x100, "EMERGENCY_UPDATE_FLAG_SITUATIONAL"},
        {"cForceUpdateFlags", 0x80001, "EMERGENCY_UPDATE_FLAG_DEFAULT,EMERGENCY_UPDATE_FLAG_CHASING"},
        {"cWorldPhysicsObjType", 0x40000000, "WORLDOBJTYPE_DEFAULT"},
        {"cAnimStateFlag", 0x40000001, "ANIMSTATE_MOTIONIDLE,ANIMSTATE_STUCK_LOOP"},
        {"cAudioScriptComponentFlags", 0x5, "BackEndOnly,StealHandledEvents"},
        {"cBeaconFaction", 0xC000, "NONE,ANY"},
        {"cArsonCollisionMaterialFlag", 0x40000, "VFX_INVALID"},
        {"cArsonShaderPassIndependentOptions", 1, "ARSONOPTION_PER_PARTICLE_LIGHTING"},
        {"cGunSlotFlag", 0x200, "GUN_SLOT_10"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PrintMask(c.type, c.mask), c.text) << c.type << " " << std::hex << c.mask;
    }
}

TEST(FlagType, ParsedNames)
{
    struct Case {
        const char* type;
        const char* text;
        // Names match without regard to case, and spaces around them are ignored. A name that is
        // not known adds nothing (LEFT,BOGUS gives 0x1). Empty items, a missing comma, digits,
        // quoted text and a leading or trailing comma each make the whole parse fail, while empty
        // text parses to 0.
        int64_t mask;  // -1: does not parse
    } cases[] = {
        {"cSpeakerMask", "", 0},
        {"cSpeakerMask", "left,Right", 0x3},
        {"cSpeakerMask", " LEFT , RIGHT ", 0x3},
        {"cSpeakerMask", "LEFT,BOGUS", 0x1},
        {"cSpeakerMask", "LEFT,,RIGHT", -1},
        {"cSpeakerMask", "LEFT RIGHT", -1},
        {"cSpeakerMask", "3", -1},
        {"cSpeakerMask", "'LEFT'", -1},
        {"cSpeakerMask", "LEFT,", -1},
        {"cSpeakerMask", ",LEFT", -1},
        {"cUILockFlag", "uilock_all,UILOCK_NONE", 0x1F},
        {"cUILockFlag", "UILOCK_HORZ,UILOCK_TOP", 0x18},
        {"cForceUpdateFlags", "EMERGENCY_UPDATE_FLAG_SITUATIONAL", 0x100},
        {"cAnimStateProperties", "shouldloop", 0x4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseMask(c.type, c.text), c.mask) << c.type << " \"" << c.text << "\"";
    }

    // Every cUILockFlag mask survives printing and parsing.
    for (uint32_t mask = 0; mask <= 0x1F; ++mask) {
        // The loop covers all 32 masks of the five low bits, so every combination name that gets
        // printed must parse back to the same mask.
        std::string text = PrintMask("cUILockFlag", mask);
        EXPECT_EQ(ParseMask("cUILockFlag", text.c_str()), mask) << text;
    }
}

// The name index behind the parse: case ignored, the bits of every entry of the same
// name, prefixes and extensions of names not found, and a table too large to index
// searched entry by entry with the same answers.
TEST(FlagType, NameIndex)
{
    // "Alpha" and "alpha" differ only in case, so looking up either name returns both bits ORed
    // together, 0x5.
    const CFlagName small[] = {{"Alpha", 0x1u}, {"BETA", 0x2u}, {"alpha", 0x4u}, {"Gamma", 0x8u}, {nullptr, 0}};
    // The strings live in this array, so the c_str pointers stored in the table stay valid while
    // the index is in use.
    std::string largeNames[70];
    CFlagName large[71];
    for (int i = 0; i < 70; ++i) {
        largeNames[i] = "NAME_" + std::to_string(i);
        // The bits cycle through 31 positions, so NAME_40 gets bit 40 % 31 = 9.
        large[i] = {largeNames[i].c_str(), 1u << (i % 31)};
    }
    // The last entry is replaced with name_3 on bit 31, which duplicates NAME_3 (bit 3) apart from
    // case. Name_3 therefore finds 0x80000008, and NAME_69 no longer exists.
    large[69] = {"name_3", 0x80000000u};
    // The table ends at the first entry with a null name.
    large[70] = {nullptr, 0};
    const CFlagNameIndex smallIndex(small);
    const CFlagNameIndex largeIndex(large);
    struct Case {
        const CFlagNameIndex* index;
        const char* word;
        int64_t bits;  // -1: not found
    } cases[] = {
        {&smallIndex, "ALPHA", 0x5},
        {&smallIndex, "alpha", 0x5},
        {&smallIndex, "beta", 0x2},
        {&smallIndex, "Gamma", 0x8},
        {&smallIndex, "Alph", -1},
        {&smallIndex, "Alphas", -1},
        {&smallIndex, "", -1},
        {&smallIndex, "Delta", -1},
        {&largeIndex, "name_0", 0x1},
        {&largeIndex, "NAME_40", 1 << 9},
        {&largeIndex, "Name_3", 0x80000008},
        {&largeIndex, "NAME_70", -1},
    };
    for (const auto& c : cases) {
        // The sentinel checks that Find leaves the output untouched when it returns false, as it
        // does for the prefix, the extension, the empty word and NAME_70.
        uint32_t bits = 0xDEADu;
        bool found = c.index->Find(c.word, std::strlen(c.word), &bits);
        EXPECT_EQ(found ? static_cast<int64_t>(bits) : -1, c.bits) << c.word;
        if (!found) {
            EXPECT_EQ(bits, 0xDEADu) << c.word;
        }
    }
}
