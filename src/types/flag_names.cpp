// The value-name tables of the flag types: for every flag type its names in table order
// (the order decides which names print and in which order), each with the bits it
// stands for. Every name is a plain identifier, so the lexer reads it back as one token.
#include "types/flag_names.h"

// "cWorldPhysicsObjType", 31 bits.
const CFlagName kWorldPhysicsObjTypeNames[] = {
    {"WORLDOBJTYPE_STATIC_PROP", 0x1u},
    {"WORLDOBJTYPE_DYNAMIC_PROP", 0x2u},
    {"WORLDOBJTYPE_VEHICLE_EXIT_PHANTOM", 0x4u},
    {"WORLDOBJTYPE_PLAYER_PROXY", 0x8u},
    {"WORLDOBJTYPE_ZOMBIE_PROXY", 0x10u},
    {"WORLDOBJTYPE_RAGDOLL_BONE", 0x20u},
    {"WORLDOBJTYPE_LOCOMOTION_COL_GEO", 0x40u},
    {"WORLDOBJTYPE_BULLET", 0x80u},
    {"WORLDOBJTYPE_VEHICLE2", 0x100u},
    {"WORLDOBJTYPE_CAMERA", 0x200u},
    {"WORLDOBJTYPE_USER_ATTACK", 0x400u},
    {"WORLDOBJTYPE_NPC_PROXY", 0x800u},
    {"WORLDOBJTYPE_BOSS_ATTACK", 0x1000u},
    {"WORLDOBJTYPE_NPC_LINE_OF_SIGHT", 0x2000u},
    {"WORLDOBJTYPE_DYNAMIC_OBSTACLES_RAY", 0x4000u},
    {"WORLDOBJTYPE_DECALING_RAY", 0x8000u},
    {"WORLDOBJTYPE_LIVE_EDIT_PROXY", 0x10000u},
    {"WORLDOBJTYPE_PLAYER_PROXIMITY_PHANTOM", 0x20000u},
    {"WORLDOBJTYPE_NPC_ONLY_GEO", 0x40000u},
    {"WORLDOBJTYPE_BLOB", 0x80000u},
    {"WORLDOBJTYPE_CAMERA_TRANSPARENCY", 0x100000u},
    {"WORLDOBJTYPE_BOSS_LOCOMOTION", 0x200000u},
    {"WORLDOBJTYPE_BOSS_LINE_OF_SIGHT", 0x400000u},
    {"WORLDOBJTYPE_GUN_BULLET_RAY", 0x800000u},
    {"WORLDOBJTYPE_DAMAGER_PHANTOM", 0x1000000u},
    {"WORLDOBJTYPE_DAMAGEABLE_PHANTOM", 0x2000000u},
    {"WORLDOBJTYPE_WHEEL", 0x4000000u},
    {"WORLDOBJTYPE_NPC_PATHFINDING_LOS", 0x8000000u},
    {"WORLDOBJTYPE_ACTORZOMBIERIGIDBODY", 0x10000000u},
    {"WORLDOBJTYPE_FOOTIK_RAY", 0x20000000u},
    {"WORLDOBJTYPE_DEFAULT", 0x40000000u},
    {nullptr, 0},
};

// "cUILockFlag", 5 bits.
const CFlagName kUILockFlagNames[] = {
    {"UILOCK_ALL", 0x1Eu}, {"UILOCK_HORZ", 0x18u},   {"UILOCK_VERT", 0x6u},
    {"UILOCK_NONE", 0x1u}, {"UILOCK_LEFT", 0x2u},    {"UILOCK_RIGHT", 0x4u},
    {"UILOCK_TOP", 0x8u},  {"UILOCK_BOTTOM", 0x10u}, {nullptr, 0},
};

// "cAudioVolumeFlag", 11 bits.
const CFlagName kAudioVolumeFlagNames[] = {
    {"FLAG_EVT_ENVIRONMENT", 0x1u},         {"FLAG_EVT_OCCLUDER", 0x2u},
    {"FLAG_EVT_EMITTER_VOLUME", 0x4u},      {"FLAG_EVT_DEACTIVATED_ENVIRONMENT", 0x8u},
    {"FLAG_EVT_LEVEL_BOUNDING_BOX", 0x10u}, {"FLAG_EVT_WATER_VOLUME", 0x20u},
    {"FLAG_EVT_BUSH_VOLUME", 0x40u},        {"FLAG_EVT_ZONE_INTERIOR", 0x80u},
    {"FLAG_EVT_ZONE_EXTERIOR", 0x100u},     {"FLAG_EVT_HIGH_ADJACENCY", 0x200u},
    {"FLAG_EVT_TRANSFER_REVERB", 0x400u},   {nullptr, 0},
};

// "cSpeakerMask", 8 bits.
const CFlagName kSpeakerMaskNames[] = {
    {"LEFT", 0x1u},       {"RIGHT", 0x2u},          {"CENTER", 0x4u},
    {"LFE", 0x8u},        {"SURROUND_LEFT", 0x10u}, {"SURROUND_RIGHT", 0x20u},
    {"REAR_LEFT", 0x40u}, {"REAR_RIGHT", 0x80u},    {nullptr, 0},
};

// "cCameraFeatureHints", 11 bits.
const CFlagName kCameraFeatureHintsNames[] = {
    {"FORCE_INTENSIFY_SPEED", 0x1u},
    {"FORCE_COMBAT_CAM", 0x2u},
    {"PREVENT_COMBAT_CAM", 0x4u},
    {"PREVENT_IDLE_CAM", 0x8u},
    {"BASE_POLE_SHRINK", 0x10u},
    {"BASE_POLE_EXTEND", 0x20u},
    {"DISABLE_USER_ORIENTATION", 0x40u},
    {"HUGE_VERTICAL_DAMPING", 0x80u},
    {"HUGE_HORIZONTAL_DAMPING", 0x100u},
    {"HALT_CAMERA_BONE", 0x200u},
    {"RESET_CAMERA_FOCUS_AND_ORBIT", 0x400u},
    {nullptr, 0},
};

// "cDispenseTriggerFlag", 9 bits.
const CFlagName kDispenseTriggerFlagNames[] = {
    {"DISPENSE_BY_DEFAULT", 0x1u},    {"DISPENSE_ON_DAMAGE", 0x2u},
    {"DISPENSE_ON_DEATH", 0x4u},      {"DISPENSE_ON_DISPENSE_EVENT", 0x8u},
    {"DISPENSE_ON_EXPLOSION", 0x10u}, {"DISPENSE_ON_INTERACTION", 0x20u},
    {"DISPENSE_ON_PICKUP", 0x40u},    {"PICKUP_DISPENSED_ITEM", 0x80u},
    {"THROW_DISPENSED_ITEM", 0x100u}, {nullptr, 0},
};

// "cObstructionType", 10 bits.
const CFlagName kObstructionTypeNames[] = {
    {"SEE_THROUGH", 0x1u},
    {"GEO", 0x2u},
    {"DOOR", 0x4u},
    {"DOOR_SEE_THROUGH", 0x8u},
    {"PROP", 0x10u},
    {"PROP_SEE_THROUGH", 0x20u},
    {"VEHICLE", 0x40u},
    {"ZOMBIE_FACTION", 0x80u},
    {"SAME_FACTION_ACTOR", 0x100u},
    {"OTHER_FACTION_ACTOR", 0x200u},
    {nullptr, 0},
};

// "cAudioScriptComponentFlags", 3 bits.
const CFlagName kAudioScriptComponentFlagsNames[] = {
    {"BackEndOnly", 0x1u},
    {"LocalPlayerOnly", 0x2u},
    {"StealHandledEvents", 0x4u},
    {nullptr, 0},
};

// "cFSObjectiveUpdateType", 3 bits.
const CFlagName kFSObjectiveUpdateTypeNames[] = {
    {"OBJECTIVE", 0x1u},
    {"LOCATION", 0x2u},
    {"DOSSIER", 0x4u},
    {nullptr, 0},
};

// "cAnimStateFlag", 31 bits.
const CFlagName kAnimStateFlagNames[] = {
    {"ANIMSTATE_MOTIONIDLE", 0x1u},
    {"ANIMSTATE_NON_PHYSICS_DRIVEN", 0x2u},
    {"ANIMSTATE_JUMPING", 0x4u},
    {"ANIMSTATE_FREE_FALLING", 0x8u},
    {"ANIMSTATE_VAULTING", 0x10u},
    {"ANIMSTATE_CLIMBING", 0x20u},
    {"ANIMSTATE_WALKING", 0x40u},
    {"ANIMSTATE_RUNNING", 0x80u},
    {"ANIMSTATE_ENVIRO_REACTING", 0x100u},
    {"ANIMSTATE_STARTING_JUMP", 0x200u},
    {"ANIMSTATE_STANDING_JUMP_FREEFALL", 0x400u},
    {"ANIMSTATE_LANDING", 0x800u},
    {"ANIMSTATE_SPRINTING", 0x1000u},
    {"ANIMSTATE_TURNING", 0x2000u},
    {"ANIMSTATE_BLEND_OUT_WORKSPACE", 0x4000u},
    {"ANIMSTATE_EXTRACT_ROOT_PROP_CHAIN", 0x8000u},
    {"ANIMSTATE_ABSOLUTE_TRANSLATION", 0x10000u},
    {"ANIMSTATE_GRAPPLE_INTO", 0x20000u},
    {"ANIMSTATE_HITREACTION", 0x40000u},
    {"ANIMSTATE_LOCOMOTION", 0x80000u},
    {"ANIMSTATE_DIR_IDLE_TO_RUN", 0x100000u},
    {"ANIMSTATE_PIVOT_TO_WALK", 0x200000u},
    {"ANIMSTATE_STEPPING", 0x400000u},
    {"ANIMSTATE_WEAPON_ATTACK", 0x800000u},
    {"ANIMSTATE_PIVOT", 0x1000000u},
    {"ANIMSTATE_IDLE_AWARE", 0x2000000u},
    {"ANIMSTATE_VEHICLE_LUNGE_ATTACK", 0x4000000u},
    {"ANIMSTATE_HAND_TO_HAND_ATTACK", 0x8000000u},
    {"ANIMSTATE_SITUATIONAL_SPAWN", 0x10000000u},
    {"ANIMSTATE_TIED_UP", 0x20000000u},
    {"ANIMSTATE_STUCK_LOOP", 0x40000000u},
    {nullptr, 0},
};

// "cAnimStateProperties", 8 bits.
const CFlagName kAnimStatePropertiesNames[] = {
    {"ApplySkeletonOffsetScale", 0x1u},
    {"UseAlternateFullbodyBoneMapIfApplicable", 0x2u},
    {"ShouldLoop", 0x4u},
    {"IsTransitionState", 0x8u},
    {"TryToNotBePushed", 0x10u},
    {"AllowHitImpulse", 0x20u},
    {"ZombieHitReactionDoesNotNeedPropCollision", 0x40u},
    {"DisableOnlineLerp", 0x80u},
    {nullptr, 0},
};

// "cMotionBoneBlendFlag", 2 bits.
const CFlagName kMotionBoneBlendFlagNames[] = {
    {"MOTIONBONEBLENDTYPE_OVERRIDE_TRANSLATION", 0x1u},
    {"MOTIONBONEBLENDTYPE_OVERRIDE_ROTATION", 0x2u},
    {nullptr, 0},
};

// "cAnimChoiceFlag", 3 bits.
const CFlagName kAnimChoiceFlagNames[] = {
    {"IgnoreTimeContribution", 0x1u},
    {"IgnoreUpperBodyPreservation", 0x2u},
    {"LoopAnim", 0x4u},
    {nullptr, 0},
};

// "cBeaconType", 21 bits.
const CFlagName kBeaconTypeNames[] = {
    {"CHARACTER", 0x1u},
    {"FOOD", 0x2u},
    {"WEAPON", 0x4u},
    {"VEHICLE", 0x8u},
    {"VEHICLE_DEAD", 0x10u},
    {"LURE_HIGH_PRIORITY", 0x20u},
    {"LURE_LOW_PRIORITY", 0x40u},
    {"KEY_ITEM", 0x80u},
    {"GEO", 0x100u},
    {"DOOR", 0x200u},
    {"SKIT", 0x400u},
    {"ALARM", 0x800u},
    {"STREET_LIGHT", 0x1000u},
    {"TREASURE_CHEST", 0x2000u},
    {"CLOTHING_DISPENSER", 0x4000u},
    {"BARREL", 0x8000u},
    {"SCRAP", 0x10000u},
    {"WAYPOINT", 0x20000u},
    {"HAZARD", 0x40000u},
    {"BREAKABLE_GEO", 0x80000u},
    {"NONE", 0x100000u},
    {nullptr, 0},
};

// "cBeaconFaction", 16 bits.
const CFlagName kBeaconFactionNames[] = {
    {"PLAYER", 0x1u},
    {"ZOMBIE", 0x2u},
    {"ZOMBIE_EVOLVED", 0x4u},
    {"ZOMBIE_MARQUEE", 0x8u},
    {"ZOMBIE_FRESH_INFECTED", 0x10u},
    {"SURVIVOR_NEUTRAL_ESCORT", 0x20u},
    {"SURVIVOR_NEUTRAL_HITTABLE", 0x40u},
    {"SURVIVOR_NEUTRAL_ENEMY_HITTABLE", 0x80u},
    {"SURVIVOR_NEUTRAL_INVULNERABLE", 0x100u},
    {"SURVIVOR_JOINED", 0x200u},
    {"SURVIVOR_HOSTILE", 0x400u},
    {"BOSS", 0x800u},
    {"GANG", 0x1000u},
    {"SPEC_OPS", 0x2000u},
    {"NONE", 0x4000u},
    {"ANY", 0x8000u},
    {nullptr, 0},
};

// "cBeaconOptionsForLures", 4 bits.
const CFlagName kBeaconOptionsForLuresNames[] = {
    {"IGNORE_DURING_NIGHT", 0x1u},
    {"IGNORE_DURING_DAY", 0x2u},
    {"LURE_CLEARS_OTHER_LOCATED_OBJECTS", 0x4u},
    {"LURE_IGNORE_WHEN_HELD", 0x8u},
    {nullptr, 0},
};

// "cBeaconOptionsForTargetSelection", 3 bits.
const CFlagName kBeaconOptionsForTargetSelectionNames[] = {
    {"ZOMBIES_IGNORE", 0x1u},
    {"PRIORITY_TARGET", 0x2u},
    {"DO_NOT_TARGET_SHARE", 0x4u},
    {nullptr, 0},
};

// "cAudioPropertiesFlags", 5 bits.
const CFlagName kAudioPropertiesFlagsNames[] = {
    {"AUDIOPROPERTIES_DUAL_SOURCE", 0x1u},           {"AUDIOPROPERTIES_IS_SOFT_SURFACE", 0x2u},
    {"AUDIOPROPERTIES_SKIP_MIRROR_COLLISION", 0x4u}, {"AUDIOPROPERTIES_USE_MATERIAL_FOR_FOOTSTEPS", 0x8u},
    {"AUDIOPROPERTIES_MUFFLE_DIALOGUE", 0x10u},      {nullptr, 0},
};

// "cAudioDamageType", 9 bits.
const CFlagName kAudioDamageTypeNames[] = {
    {"BLUNT", 0x1u},  {"PIERCE", 0x2u}, {"SLASH", 0x4u},        {"FIRE", 0x8u},    {"ICE", 0x10u},
    {"WATER", 0x20u}, {"ACID", 0x40u},  {"ELECTRICITY", 0x80u}, {"DENSE", 0x100u}, {nullptr, 0},
};

// "cSaveLoadFlags", 3 bits.
const CFlagName kSaveLoadFlagsNames[] = {
    {"PLAYER_PROFILE", 0x1u},
    {"WORLD_STATE", 0x2u},
    {"META_DATA", 0x4u},
    {nullptr, 0},
};

// "cForceUpdateFlags", 20 bits.
const CFlagName kForceUpdateFlagsNames[] = {
    {"EMERGENCY_UPDATE_FLAG_DEFAULT", 0x1u},
    {"EMERGENCY_UPDATE_FLAG_SYNCANIM", 0x2u},
    {"EMERGENCY_UPDATE_FLAG_SPECOPS", 0x4u},
    {"EMERGENCY_UPDATE_FLAG_GANG", 0x8u},
    {"EMERGENCY_UPDATE_FLAG_CLINGER", 0x10u},
    {"EMERGENCY_UPDATE_FLAG_CINE", 0x20u},
    {"EMERGENCY_UPDATE_FLAG_RAGDOLL", 0x40u},
    {"EMERGENCY_UPDATE_FLAG_IMPALER", 0x80u},
    {"EMERGENCY_UPDATE_FLAG_SITUATIONAL", 0x100u},
    {"EMERGENCY_UPDATE_FLAG_ATTACHED", 0x200u},
    {"EMERGENCY_UPDATE_FLAG_ATTACHED_TO_ACTOR_AS_PARENT", 0x400u},
    {"EMERGENCY_UPDATE_FLAG_IN_HITREACTION", 0x800u},
    {"EMERGENCY_UPDATE_FLAG_ELEMENTAL_FIRE", 0x1000u},
    {"EMERGENCY_UPDATE_FLAG_ELEMENTAL_ELECTRICITY", 0x2000u},
    {"EMERGENCY_UPDATE_FLAG_ELEMENTAL_ACID", 0x4000u},
    {"EMERGENCY_UPDATE_FLAG_PENDING_HIT_REACTION", 0x8000u},
    {"EMERGENCY_UPDATE_FLAG_DEBUGFORCED", 0x10000u},
    {"EMERGENCY_UPDATE_FLAG_IN_EXPLOSION", 0x20000u},
    {"EMERGENCY_UPDATE_FLAG_QUEUED_EXPLOSION_DAMAGE", 0x40000u},
    {"EMERGENCY_UPDATE_FLAG_CHASING", 0x80000u},
    {nullptr, 0},
};

// "cNavigationAvoidanceMask", 3 bits.
const CFlagName kNavigationAvoidanceMaskNames[] = {
    {"AVOID_BOUNDARIES", 0x1u},
    {"AVOID_CHARACTERS", 0x2u},
    {"AVOID_OBSTACLES", 0x4u},
    {nullptr, 0},
};

// "cGunSlotFlag", 10 bits.
const CFlagName kGunSlotFlagNames[] = {
    {"GUN_SLOT_1", 0x1u},   {"GUN_SLOT_2", 0x2u},    {"GUN_SLOT_3", 0x4u},  {"GUN_SLOT_4", 0x8u},
    {"GUN_SLOT_5", 0x10u},  {"GUN_SLOT_6", 0x20u},   {"GUN_SLOT_7", 0x40u}, {"GUN_SLOT_8", 0x80u},
    {"GUN_SLOT_9", 0x100u}, {"GUN_SLOT_10", 0x200u}, {nullptr, 0},
};

// "cActionLogicBranchTypeInfo", 2 bits.
const CFlagName kActionLogicBranchTypeInfoNames[] = {
    {"HITREACTION_AI", 0x1u},
    {"HITREACTION_ANIM", 0x2u},
    {nullptr, 0},
};

// "cFSCinematicWaitFlags", 4 bits.
const CFlagName kFSCinematicWaitFlagsNames[] = {
    {"SECTOR", 0x1u}, {"PERSISTENCE", 0x2u}, {"STREAMING", 0x4u}, {"COLLISION", 0x8u}, {nullptr, 0},
};

// "cArsonCollisionMaterialFlag", 19 bits.
const CFlagName kArsonCollisionMaterialFlagNames[] = {
    {"VFX_NONE", 0x1u},          {"VFX_CEMENT", 0x2u},        {"VFX_CERAMIC", 0x4u},      {"VFX_DIRT", 0x8u},
    {"VFX_FABRIC", 0x10u},       {"VFX_FOLIAGE", 0x20u},      {"VFX_GLASS", 0x40u},       {"VFX_GRASS", 0x80u},
    {"VFX_GRAVEL", 0x100u},      {"VFX_METALHOLLOW", 0x200u}, {"VFX_METALSOLID", 0x400u}, {"VFX_WATER", 0x800u},
    {"VFX_WOODHOLLOW", 0x1000u}, {"VFX_WOODSOLID", 0x2000u},  {"VFX_CHAINLINK", 0x4000u}, {"VFX_PUDDLE", 0x8000u},
    {"VFX_SNOW", 0x10000u},      {"VFX_SLUSH", 0x20000u},     {"VFX_INVALID", 0x40000u},  {nullptr, 0},
};

// "cArsonParticleShaderFeature", 7 bits.
const CFlagName kArsonParticleShaderFeatureNames[] = {
    {"ARSONSHADERFEATURE_SPEC", 0x1u},
    {"ARSONSHADERFEATURE_SHADOWED", 0x2u},
    {"ARSONSHADERFEATURE_BLENDED_FRAMES", 0x4u},
    {"ARSONSHADERFEATURE_OPAQUE", 0x8u},
    {"ARSONSHADERFEATURE_PER_PARTICLE_LIGHTING", 0x10u},
    {"ARSONSHADERFEATURE_SOFT", 0x20u},
    {"ARSONSHADERFEATURE_DISTORTION", 0x40u},
    {nullptr, 0},
};

// "cArsonShaderPassDependentOptions", 9 bits.
const CFlagName kArsonShaderPassDependentOptionsNames[] = {
    {"ARSONOPTION_SPEC", 0x1u},
    {"ARSONOPTION_EMISSIVE", 0x2u},
    {"ARSONOPTION_EMISSIVE_ONLY", 0x4u},
    {"ARSONOPTION_SHADOWED", 0x8u},
    {"ARSONOPTION_BLENDED_FRAMES", 0x10u},
    {"ARSONOPTION_OPAQUE", 0x20u},
    {"ARSONOPTION_NORMAL_MAP_LIGHTING", 0x40u},
    {"ARSONOPTION_DOWNSAMPLED", 0x80u},
    {"ARSONOPTION_DEPTH_ONLY", 0x100u},
    {nullptr, 0},
};

// "cArsonShaderPassIndependentOptions", 1 bits.
const CFlagName kArsonShaderPassIndependentOptionsNames[] = {
    {"ARSONOPTION_PER_PARTICLE_LIGHTING", 0x1u},
    {nullptr, 0},
};
