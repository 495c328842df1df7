// The registry of built-in types: the 48 objects, their classes, names and storage
// types, and the map built from them.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <typeinfo>

#include "base/memory.h"
#include "names/name_hash.h"
#include "types/builtin_type.h"
#include "types/flag_type.h"
#include "types/game_object_handle.h"
#include "types/primitive_types.h"
#include "format/type_hashes.h"

// Walks the registry list and the map built from it and checks that both hold exactly the 48
// expected names.
TEST(BuiltinTypeRegistry, EveryTypeOnceByItsName)
{
    const char* expected[] = {
        "cString",
        "cPointer",
        "cStringHashRef",
        "cTextID",
        "cStringHash",
        "cHash",
        "cAxisAlignedBoundingBox",
        "cQuat",
        "cColor",
        "cVector4",
        "cVector3",
        "cVector2",
        "cAngle",
        "cFloat",
        "cInt",
        "cShort",
        "cByte",
        "cBool",
        "cArsonShaderPassIndependentOptions",
        "cArsonShaderPassDependentOptions",
        "cArsonParticleShaderFeature",
        "cArsonCollisionMaterialFlag",
        "cFSCinematicWaitFlags",
        "cActionLogicBranchTypeInfo",
        "cGunSlotFlag",
        "cNavigationAvoidanceMask",
        "cForceUpdateFlags",
        "cSaveLoadFlags",
        "cAudioDamageType",
        "cAudioPropertiesFlags",
        "cBeaconOptionsForTargetSelection",
        "cBeaconOptionsForLures",
        "cBeaconFaction",
        "cBeaconType",
        "cAnimChoiceFlag",
        "cMotionBoneBlendFlag",
        "cAnimStateProperties",
        "cAnimStateFlag",
        "cFSObjectiveUpdateType",
        "cAudioScriptComponentFlags",
        "cObstructionType",
        "cDispenseTriggerFlag",
        "cCameraFeatureHints",
        "cSpeakerMask",
        "cAudioVolumeFlag",
        "cUILockFlag",
        "cWorldPhysicsObjType",
        "cGameObjectHnd",
    };
    std::set<std::string> registered;
    // Follows Next until null; insert().second is false for a repeated name, and each type's
    // stored hash must equal the hash recomputed from its name.
    for (const CBuiltinType* type = BuiltinTypeRegistryHead(); type != nullptr; type = type->Next()) {
        EXPECT_TRUE(registered.insert(type->Name()).second) << type->Name() << " registered twice";
        EXPECT_EQ(type->NameHash(), NameHash(type->Name())) << type->Name();
    }
    // Set equality catches both a missing and an extra registered type.
    EXPECT_EQ(registered, std::set<std::string>(std::begin(expected), std::end(expected)));

    CBuiltinTypeMap map;
    ASSERT_TRUE(BuildBuiltinTypeMap(map));
    EXPECT_EQ(map.Count(), 48u) << "the 48 name hashes are distinct";
    for (const char* name : expected) {
        const CBuiltinType* found = FindBuiltinType(map, NameHash(name));
        ASSERT_NE(found, nullptr) << name;
        EXPECT_STREQ(found->Name(), name);
    }
    // A hash belonging to none of the 48 names is expected to find nothing.
    EXPECT_EQ(FindBuiltinType(map, 0x0063189Eu), nullptr);
    // The unnamed string storage types are no built-in types.
    EXPECT_EQ(FindBuiltinType(map, kHashStringStorageA), nullptr);
}

TEST(BuiltinTypeRegistry, ClassesAndStorageTypes)
{
    CBuiltinTypeMap map;
    // The result is ignored here; the first test already checks that the build succeeds.
    BuildBuiltinTypeMap(map);
    struct Case {
        const char* name;
        // Compared by exact class, so a derived class would not match; several names share one
        // class, as cFloat and cAngle do.
        const std::type_info& cls;
        // Zero for the primitive types; the flag types and cGameObjectHnd are expected to report
        // kHashCHash.
        uint32_t storageType;
    } cases[] = {
        {"cFloat", typeid(CPrimitiveFloat), 0},
        {"cAngle", typeid(CPrimitiveFloat), 0},
        {"cVector4", typeid(CPrimitiveVec4), 0},
        {"cColor", typeid(CPrimitiveVec4), 0},
        {"cHash", typeid(CPrimitiveUINT32), 0},
        {"cStringHash", typeid(CPrimitiveUINT32), 0},
        {"cTextID", typeid(CPrimitiveUINT32), 0},
        {"cStringHashRef", typeid(CPrimitiveUINT32), 0},
        {"cPointer", typeid(CPrimitivePointer), 0},
        {"cString", typeid(CPrimitiveString), 0},
        {"cQuat", typeid(CPrimitiveQuat), 0},
        {"cUILockFlag", typeid(TFlagCoreType<5>), kHashCHash},
        {"cWorldPhysicsObjType", typeid(TFlagCoreType<31>), kHashCHash},
        {"cArsonShaderPassIndependentOptions", typeid(TFlagCoreType<1>), kHashCHash},
        {"cGameObjectHnd", typeid(CC_cGameObjectHnd), kHashCHash},
    };
    for (const Case& c : cases) {
        const CBuiltinType* type = FindBuiltinType(map, NameHash(c.name));
        ASSERT_NE(type, nullptr) << c.name;
        EXPECT_TRUE(typeid(*type) == c.cls) << c.name;
        EXPECT_EQ(type->GetStorageType(), c.storageType) << c.name;
        EXPECT_STREQ(type->Name(), c.name) << "names of any length are stored whole";
    }
    // The 34 characters of this long name must come back whole, not cut short.
    EXPECT_EQ(std::strlen(FindBuiltinType(map, NameHash("cArsonShaderPassIndependentOptions"))->Name()), 34u);
}

TEST(BuiltinTypeRegistry, AMapThatCannotGrowIsReported)
{
    // The map grows several times on the way to 48 types: whichever growth fails, the
    // build says so.
    for (uint64_t allowed = 0;; ++allowed) {
        CBuiltinTypeMap map;
        bool built = false;
        {
            // The limit ends with this inner block, before the map is counted or destroyed.
            CAllocationLimitScope limit(allowed);
            built = BuildBuiltinTypeMap(map);
        }
        // On success, allowed above 0 shows the build needed at least one allowed allocation;
        // break ends the otherwise endless loop.
        if (built) {
            EXPECT_EQ(map.Count(), 48u);
            EXPECT_GT(allowed, 0u);
            break;
        }
        EXPECT_LT(map.Count(), 48u) << allowed;
        // Bounds the loop: if no limit below 48 lets the build succeed, the test stops here
        // instead of looping on.
        ASSERT_LT(allowed, 48u) << "the map is built with fewer blocks than types";
    }
}
