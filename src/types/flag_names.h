// The value-name tables of the 29 flag types, each ended by an entry whose name is null.
#pragma once

#include <cstdint>

// One entry of a flag type's value-name table; a table ends at its first null name, and entry
// order decides printing, since WriteFlagText prints a name only when all its bits are set and
// earlier names have not printed them all, so in kUILockFlagNames the mask 0x1E prints just
// "UILOCK_ALL".
struct CFlagName {
    // Matched with case ignored; entries sharing a name parse to the union of their bits.
    const char* name;
    // May hold several bits, as UILOCK_HORZ's 0x18 does.
    uint32_t bits;
};

// Declared without a size, so only the null-name entry marks each table's end.
extern const CFlagName kWorldPhysicsObjTypeNames[];
extern const CFlagName kUILockFlagNames[];
extern const CFlagName kAudioVolumeFlagNames[];
extern const CFlagName kSpeakerMaskNames[];
extern const CFlagName kCameraFeatureHintsNames[];
extern const CFlagName kDispenseTriggerFlagNames[];
extern const CFlagName kObstructionTypeNames[];
extern const CFlagName kAudioScriptComponentFlagsNames[];
extern const CFlagName kFSObjectiveUpdateTypeNames[];
extern const CFlagName kAnimStateFlagNames[];
extern const CFlagName kAnimStatePropertiesNames[];
extern const CFlagName kMotionBoneBlendFlagNames[];
extern const CFlagName kAnimChoiceFlagNames[];
extern const CFlagName kBeaconTypeNames[];
extern const CFlagName kBeaconFactionNames[];
extern const CFlagName kBeaconOptionsForLuresNames[];
extern const CFlagName kBeaconOptionsForTargetSelectionNames[];
extern const CFlagName kAudioPropertiesFlagsNames[];
extern const CFlagName kAudioDamageTypeNames[];
extern const CFlagName kSaveLoadFlagsNames[];
extern const CFlagName kForceUpdateFlagsNames[];
extern const CFlagName kNavigationAvoidanceMaskNames[];
extern const CFlagName kGunSlotFlagNames[];
extern const CFlagName kActionLogicBranchTypeInfoNames[];
extern const CFlagName kFSCinematicWaitFlagsNames[];
extern const CFlagName kArsonCollisionMaterialFlagNames[];
extern const CFlagName kArsonParticleShaderFeatureNames[];
extern const CFlagName kArsonShaderPassDependentOptionsNames[];
extern const CFlagName kArsonShaderPassIndependentOptionsNames[];
