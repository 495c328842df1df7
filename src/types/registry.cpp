// The registry of built-in types: every built-in type object enters itself at the head
// of one list while static objects are constructed, and the converting commands build
// their type map from it. All 48 objects live here, in registration order, so that the
// order is fixed and the linker keeps them with the map builder.
#include "types/builtin_type.h"

#include "names/name_hash.h"
#include "types/flag_type.h"
#include "types/game_object_handle.h"
#include "types/primitive_types.h"

namespace {

// Null before the first constructor runs (constant initialisation precedes all dynamic
// initialisation).
constinit CBuiltinType* gRegistryHead = nullptr;

}  // namespace

// next_ takes the current head before this object replaces it, so each new type is pushed onto the
// front. ::NameHash names the free function; without the qualifier the member NameHash() would be
// found instead.
CBuiltinType::CBuiltinType(const char* name) : next_(gRegistryHead), nameHash_(::NameHash(name))
{
    // Set only after next_ has read the old head, otherwise the object would point at itself and
    // the list would lose every earlier type.
    gRegistryHead = this;
    name_.Assign(name);
}

// Returns the most recently constructed type. It is null if no built-in type has been constructed
// yet, for example when called from another file's static initialiser that runs first.
CBuiltinType* BuiltinTypeRegistryHead()
{
    return gRegistryHead;
}

// Walks the list from head to end and stores each type under its name hash. Because the list runs
// newest first, two names with the same hash would leave the earlier-constructed type in the slot.
// A null slot ends the build with false, and entries already stored stay in the map.
bool BuildBuiltinTypeMap(CBuiltinTypeMap& map)
{
    for (CBuiltinType* type = gRegistryHead; type != nullptr; type = type->Next()) {
        // Keyed by the hash, not the text, so lookups by name must hash first.
        CBuiltinType** slot = map.FindOrInsert(type->NameHash());
        if (slot == nullptr) {
            return false;
        }
        *slot = type;
    }
    return true;
}

namespace {

// Constructed in this order, so the list runs from "cString" back to "cGameObjectHnd".
CC_cGameObjectHnd gGameObjectHnd("cGameObjectHnd");
// Flag types are constructed before the primitives, so in the list they come after every primitive
// and before gGameObjectHnd.
TFlagCoreType<31> gWorldPhysicsObjType("cWorldPhysicsObjType", kWorldPhysicsObjTypeNames);
TFlagCoreType<5> gUILockFlag("cUILockFlag", kUILockFlagNames);
TFlagCoreType<11> gAudioVolumeFlag("cAudioVolumeFlag", kAudioVolumeFlagNames);
TFlagCoreType<8> gSpeakerMask("cSpeakerMask", kSpeakerMaskNames);
TFlagCoreType<11> gCameraFeatureHints("cCameraFeatureHints", kCameraFeatureHintsNames);
TFlagCoreType<9> gDispenseTriggerFlag("cDispenseTriggerFlag", kDispenseTriggerFlagNames);
TFlagCoreType<10> gObstructionType("cObstructionType", kObstructionTypeNames);
TFlagCoreType<3> gAudioScriptComponentFlags("cAudioScriptComponentFlags", kAudioScriptComponentFlagsNames);
TFlagCoreType<3> gFSObjectiveUpdateType("cFSObjectiveUpdateType", kFSObjectiveUpdateTypeNames);
TFlagCoreType<31> gAnimStateFlag("cAnimStateFlag", kAnimStateFlagNames);
TFlagCoreType<8> gAnimStateProperties("cAnimStateProperties", kAnimStatePropertiesNames);
TFlagCoreType<2> gMotionBoneBlendFlag("cMotionBoneBlendFlag", kMotionBoneBlendFlagNames);
TFlagCoreType<3> gAnimChoiceFlag("cAnimChoiceFlag", kAnimChoiceFlagNames);
TFlagCoreType<21> gBeaconType("cBeaconType", kBeaconTypeNames);
TFlagCoreType<16> gBeaconFaction("cBeaconFaction", kBeaconFactionNames);
TFlagCoreType<4> gBeaconOptionsForLures("cBeaconOptionsForLures", kBeaconOptionsForLuresNames);
TFlagCoreType<3> gBeaconOptionsForTargetSelection("cBeaconOptionsForTargetSelection",
                                                  kBeaconOptionsForTargetSelectionNames);
TFlagCoreType<5> gAudioPropertiesFlags("cAudioPropertiesFlags", kAudioPropertiesFlagsNames);
TFlagCoreType<9> gAudioDamageType("cAudioDamageType", kAudioDamageTypeNames);
TFlagCoreType<3> gSaveLoadFlags("cSaveLoadFlags", kSaveLoadFlagsNames);
TFlagCoreType<20> gForceUpdateFlags("cForceUpdateFlags", kForceUpdateFlagsNames);
TFlagCoreType<3> gNavigationAvoidanceMask("cNavigationAvoidanceMask", kNavigationAvoidanceMaskNames);
TFlagCoreType<10> gGunSlotFlag("cGunSlotFlag", kGunSlotFlagNames);
TFlagCoreType<2> gActionLogicBranchTypeInfo("cActionLogicBranchTypeInfo", kActionLogicBranchTypeInfoNames);
TFlagCoreType<4> gFSCinematicWaitFlags("cFSCinematicWaitFlags", kFSCinematicWaitFlagsNames);
TFlagCoreType<19> gArsonCollisionMaterialFlag("cArsonCollisionMaterialFlag", kArsonCollisionMaterialFlagNames);
TFlagCoreType<7> gArsonParticleShaderFeature("cArsonParticleShaderFeature", kArsonParticleShaderFeatureNames);
TFlagCoreType<9> gArsonShaderPassDependentOptions("cArsonShaderPassDependentOptions",
                                                  kArsonShaderPassDependentOptionsNames);
TFlagCoreType<1> gArsonShaderPassIndependentOptions("cArsonShaderPassIndependentOptions",
                                                    kArsonShaderPassIndependentOptionsNames);
// Some classes serve several names (cFloat and cAngle, cVector4 and cColor). Each is its own
// object with its own name and hash.
CPrimitiveBool gBool("cBool");
CPrimitiveByte gByte("cByte");
CPrimitiveShort gShort("cShort");
CPrimitiveInt gInt("cInt");
CPrimitiveFloat gFloat("cFloat");
CPrimitiveFloat gAngle("cAngle");
CPrimitiveVec2 gVector2("cVector2");
CPrimitiveVec3 gVector3("cVector3");
CPrimitiveVec4 gVector4("cVector4");
CPrimitiveVec4 gColor("cColor");
CPrimitiveQuat gQuat("cQuat");
CPrimitiveAABBox gAxisAlignedBoundingBox("cAxisAlignedBoundingBox");
// The four hash objects share one class but not one hash. WriteText asks the dictionaries with
// NameHash(), so cHash and cTextID values resolve to different names.
CPrimitiveUINT32 gHash("cHash");
CPrimitiveUINT32 gStringHash("cStringHash");
CPrimitiveUINT32 gTextID("cTextID");
CPrimitiveUINT32 gStringHashRef("cStringHashRef");
CPrimitivePointer gPointer("cPointer");
// Constructed last, so it becomes the head and BuildBuiltinTypeMap visits it first.
CPrimitiveString gString("cString");

}  // namespace
