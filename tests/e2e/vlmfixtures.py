"""vlmfixtures: VLMBinTool's binary formats and the text it writes, encoded independently
in Python from the format description (not from the tool's code), for the end-to-end
tests. Fixtures are made at test time; nothing here reads a file of the game.

API (all byte strings are bytes; names may be str, which means UTF-8, or bytes)
--------------------------------------------------------------------------------
name_hash(name) -> int                 the 32-bit name hash (h = h * 65599 + signed byte)
f32(x) -> float                        x rounded to IEEE single precision
BitWriter()                            bits(v, n), varuint(v), string(b), u32(v), f32(x),
                                       data() -> bytes (zero padding to a whole byte), .position
Field(name, type, count=0, encoding=0, int_range=None, float_range=None,
      name_hash=None, type_hash=None)  one field; type is a built-in type name (str) or a
                                       CompositeType; count 0 single, UNBOUNDED or N for arrays;
                                       .unsigned is derived as a table reader derives it
CompositeType(name, fields=(), signature=0, name_hash=None)
                                       .add(field) appends a field (so types can refer to
                                       themselves or to each other)
Obj(type, object_id, values)           a top-level object; values maps a field name to its
                                       value: built-in values as below, a dict for a
                                       composite, a list for an array
type_table(types) -> bytes             the type table of the types, in the given order
object_data(objects) -> bytes          the objects' bit stream, padded to a whole byte
object_file(types, objects) -> bytes   header 00 00 00 00 "v002" + table + object data
type_library(types) -> bytes           "BILT" + table
types_from_layouts(layouts) -> [CompositeType]
                                       types from (name, [(field, type name, count)])
string_table(entries) -> bytes         a string table file; entries: [(key, bytes)] or,
                                       for malformed tables, build the bytes yourself
Names(hash_txt=None, ids=None, en=None)
                                       the dictionary files beside the executable, as file
                                       bytes (None: the file is absent); .install(folder)
                                       writes them
gentext(types, objects, names=None) -> bytes
                                       the exact text gentext writes for an object file
                                       made of these types and objects, with these
                                       dictionary files beside the executable
encode_value(writer, field, value)     one built-in value's bits for the field's encoding
read_back(field, value)                the value the tool holds after decoding those bits
value_text(field, value, lookup) -> (text as written between the quotes, comment or None)
escape_string(b), extended_identifier(b), comment_text(b)
                                       the three escaping forms of the text
name_text(name) -> bytes               a type or field name as written: plain, or quoted
                                       as an extended identifier when the lexer would not
                                       read it back as itself
BUILTIN_TYPES                          the 48 built-in type names, in registration order
ENCODINGS                              built-in type name -> encodings its binary form supports
random_value(type_name, field, rng, exact=False, odd=False)
                                       a random value of the type for the field's encoding
random_values(type, rng, exact=False)  random values for every field of a composite type
every_type_fields()                    fields covering every built-in type and encoding,
                                       single and array
database(types)                        {hash: type} as gentext sees a file's types (first
                                       definition wins, supplementary types added)
example_types(), example_objects(), example_file()
                                       the content of examples/example.bin

Built-in values: cBool a bool; cByte, cShort, cInt an int (as stored: a signed or unsigned
reading of its bits by the field's unsigned flag); the hash types, cPointer and flag
types an int (a flag type's int is its mask); cFloat and cAngle a float; vectors a tuple
of floats (2, 3, 4, 4, 4 and 6 of them for cVector2, cVector3, cVector4, cColor, cQuat,
cAxisAlignedBoundingBox); cString bytes without zero bytes; cGameObjectHnd a pair (A, B)
of unsigned 32-bit ints. Quantised encodings store the nearest representable value;
read_back gives it.
"""
import math
import os
import struct
import sys

# Fixtures nest composites up to the tool's limit of 1024 levels, a few frames a level.
sys.setrecursionlimit(max(sys.getrecursionlimit(), 20000))

UNBOUNDED = 0xFFFFFFFF
HEADER = b"\x00\x00\x00\x00v002"
LIBRARY_MAGIC = b"BILT"
STRING_TABLE_IDS = "zuz_stringtable_ids.cvs"
STRING_TABLE_EN = "zuz_stringtable_en.cvs"
HASH_TXT = "Hash.txt"

# Lookup kinds: an object's display name, a localised text, a referenced object's type.
KIND_OBJECT_NAME = 0
KIND_TEXT = 3
KIND_OBJECT_TYPE = 4


def _bytes(name):
    return name.encode("utf-8") if isinstance(name, str) else bytes(name)


def name_hash(name):
    h = 0
    for b in _bytes(name):
        h = (h * 65599 + (b - 256 if b >= 128 else b)) & 0xFFFFFFFF
    return h


def f32(x):
    """x rounded to single precision (overflow gives an infinity)."""
    try:
        return struct.unpack("<f", struct.pack("<f", x))[0]
    except OverflowError:
        return math.copysign(math.inf, x)


def f32_bits(x):
    return struct.unpack("<I", struct.pack("<f", f32(x)))[0]


def bits_f32(b):
    return struct.unpack("<f", struct.pack("<I", b & 0xFFFFFFFF))[0]


def _trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def _signed(v, width):
    v &= (1 << width) - 1
    return v - (1 << width) if v >> (width - 1) else v


def _trunc_int(x):
    """A float truncated toward zero, as a C conversion does (the value must fit)."""
    return int(x)


class BitWriter:
    """Least-significant-bit-first bit stream: bit i is bit i % 8 of byte i // 8."""

    def __init__(self):
        self.value = 0
        self.position = 0

    def bits(self, v, n):
        if n:
            self.value |= (v & ((1 << n) - 1)) << self.position
            self.position += n

    def u32(self, v):
        self.bits(v, 32)

    def varuint(self, v):
        assert 0 <= v < 1 << 31, "a varuint holds values below 2^31"
        w = v.bit_length()
        self.bits(w, 5)
        self.bits(v, w)

    def string(self, b):
        b = _bytes(b)
        self.varuint(len(b))
        for byte in b:
            self.bits(byte, 8)

    def f32(self, x):
        self.bits(f32_bits(x), 32)

    def data(self):
        return self.value.to_bytes((self.position + 7) // 8, "little")


# ---------------------------------------------------------------------------------------
# Built-in types

def _single_bits(*names):
    return [(n, 1 << k) for k, n in enumerate(names)]


# The flag types in registration order: name, width in bits, value names with their
# bits. In every table but cUILockFlag's the k-th name stands for bit 2^k.
FLAG_TYPES = [
    ('cWorldPhysicsObjType', 31, _single_bits(
        'WORLDOBJTYPE_STATIC_PROP', 'WORLDOBJTYPE_DYNAMIC_PROP',
        'WORLDOBJTYPE_VEHICLE_EXIT_PHANTOM', 'WORLDOBJTYPE_PLAYER_PROXY',
        'WORLDOBJTYPE_ZOMBIE_PROXY', 'WORLDOBJTYPE_RAGDOLL_BONE',
        'WORLDOBJTYPE_LOCOMOTION_COL_GEO', 'WORLDOBJTYPE_BULLET', 'WORLDOBJTYPE_VEHICLE2',
        'WORLDOBJTYPE_CAMERA', 'WORLDOBJTYPE_USER_ATTACK', 'WORLDOBJTYPE_NPC_PROXY',
        'WORLDOBJTYPE_BOSS_ATTACK', 'WORLDOBJTYPE_NPC_LINE_OF_SIGHT',
        'WORLDOBJTYPE_DYNAMIC_OBSTACLES_RAY', 'WORLDOBJTYPE_DECALING_RAY',
        'WORLDOBJTYPE_LIVE_EDIT_PROXY', 'WORLDOBJTYPE_PLAYER_PROXIMITY_PHANTOM',
        'WORLDOBJTYPE_NPC_ONLY_GEO', 'WORLDOBJTYPE_BLOB', 'WORLDOBJTYPE_CAMERA_TRANSPARENCY',
        'WORLDOBJTYPE_BOSS_LOCOMOTION', 'WORLDOBJTYPE_BOSS_LINE_OF_SIGHT',
        'WORLDOBJTYPE_GUN_BULLET_RAY', 'WORLDOBJTYPE_DAMAGER_PHANTOM',
        'WORLDOBJTYPE_DAMAGEABLE_PHANTOM', 'WORLDOBJTYPE_WHEEL',
        'WORLDOBJTYPE_NPC_PATHFINDING_LOS', 'WORLDOBJTYPE_ACTORZOMBIERIGIDBODY',
        'WORLDOBJTYPE_FOOTIK_RAY', 'WORLDOBJTYPE_DEFAULT')),
    ('cUILockFlag', 5, [('UILOCK_ALL', 0x1E), ('UILOCK_HORZ', 0x18), ('UILOCK_VERT', 0x06),
                        ('UILOCK_NONE', 0x01), ('UILOCK_LEFT', 0x02), ('UILOCK_RIGHT', 0x04),
                        ('UILOCK_TOP', 0x08), ('UILOCK_BOTTOM', 0x10)]),
    ('cAudioVolumeFlag', 11, _single_bits(
        'FLAG_EVT_ENVIRONMENT', 'FLAG_EVT_OCCLUDER', 'FLAG_EVT_EMITTER_VOLUME',
        'FLAG_EVT_DEACTIVATED_ENVIRONMENT', 'FLAG_EVT_LEVEL_BOUNDING_BOX',
        'FLAG_EVT_WATER_VOLUME', 'FLAG_EVT_BUSH_VOLUME', 'FLAG_EVT_ZONE_INTERIOR',
        'FLAG_EVT_ZONE_EXTERIOR', 'FLAG_EVT_HIGH_ADJACENCY', 'FLAG_EVT_TRANSFER_REVERB')),
    ('cSpeakerMask', 8, _single_bits(
        'LEFT', 'RIGHT', 'CENTER', 'LFE', 'SURROUND_LEFT', 'SURROUND_RIGHT', 'REAR_LEFT',
        'REAR_RIGHT')),
    ('cCameraFeatureHints', 11, _single_bits(
        'FORCE_INTENSIFY_SPEED', 'FORCE_COMBAT_CAM', 'PREVENT_COMBAT_CAM', 'PREVENT_IDLE_CAM',
        'BASE_POLE_SHRINK', 'BASE_POLE_EXTEND', 'DISABLE_USER_ORIENTATION',
        'HUGE_VERTICAL_DAMPING', 'HUGE_HORIZONTAL_DAMPING', 'HALT_CAMERA_BONE',
        'RESET_CAMERA_FOCUS_AND_ORBIT')),
    ('cDispenseTriggerFlag', 9, _single_bits(
        'DISPENSE_BY_DEFAULT', 'DISPENSE_ON_DAMAGE', 'DISPENSE_ON_DEATH',
        'DISPENSE_ON_DISPENSE_EVENT', 'DISPENSE_ON_EXPLOSION', 'DISPENSE_ON_INTERACTION',
        'DISPENSE_ON_PICKUP', 'PICKUP_DISPENSED_ITEM', 'THROW_DISPENSED_ITEM')),
    ('cObstructionType', 10, _single_bits(
        'SEE_THROUGH', 'GEO', 'DOOR', 'DOOR_SEE_THROUGH', 'PROP', 'PROP_SEE_THROUGH',
        'VEHICLE', 'ZOMBIE_FACTION', 'SAME_FACTION_ACTOR', 'OTHER_FACTION_ACTOR')),
    ('cAudioScriptComponentFlags', 3, _single_bits(
        'BackEndOnly', 'LocalPlayerOnly', 'StealHandledEvents')),
    ('cFSObjectiveUpdateType', 3, _single_bits(
        'OBJECTIVE', 'LOCATION', 'DOSSIER')),
    ('cAnimStateFlag', 31, _single_bits(
        'ANIMSTATE_MOTIONIDLE', 'ANIMSTATE_NON_PHYSICS_DRIVEN', 'ANIMSTATE_JUMPING',
        'ANIMSTATE_FREE_FALLING', 'ANIMSTATE_VAULTING', 'ANIMSTATE_CLIMBING',
        'ANIMSTATE_WALKING', 'ANIMSTATE_RUNNING', 'ANIMSTATE_ENVIRO_REACTING',
        'ANIMSTATE_STARTING_JUMP', 'ANIMSTATE_STANDING_JUMP_FREEFALL', 'ANIMSTATE_LANDING',
        'ANIMSTATE_SPRINTING', 'ANIMSTATE_TURNING', 'ANIMSTATE_BLEND_OUT_WORKSPACE',
        'ANIMSTATE_EXTRACT_ROOT_PROP_CHAIN', 'ANIMSTATE_ABSOLUTE_TRANSLATION',
        'ANIMSTATE_GRAPPLE_INTO', 'ANIMSTATE_HITREACTION', 'ANIMSTATE_LOCOMOTION',
        'ANIMSTATE_DIR_IDLE_TO_RUN', 'ANIMSTATE_PIVOT_TO_WALK', 'ANIMSTATE_STEPPING',
        'ANIMSTATE_WEAPON_ATTACK', 'ANIMSTATE_PIVOT', 'ANIMSTATE_IDLE_AWARE',
        'ANIMSTATE_VEHICLE_LUNGE_ATTACK', 'ANIMSTATE_HAND_TO_HAND_ATTACK',
        'ANIMSTATE_SITUATIONAL_SPAWN', 'ANIMSTATE_TIED_UP', 'ANIMSTATE_STUCK_LOOP')),
    ('cAnimStateProperties', 8, _single_bits(
        'ApplySkeletonOffsetScale', 'UseAlternateFullbodyBoneMapIfApplicable', 'ShouldLoop',
        'IsTransitionState', 'TryToNotBePushed', 'AllowHitImpulse',
        'ZombieHitReactionDoesNotNeedPropCollision', 'DisableOnlineLerp')),
    ('cMotionBoneBlendFlag', 2, _single_bits(
        'MOTIONBONEBLENDTYPE_OVERRIDE_TRANSLATION', 'MOTIONBONEBLENDTYPE_OVERRIDE_ROTATION')),
    ('cAnimChoiceFlag', 3, _single_bits(
        'IgnoreTimeContribution', 'IgnoreUpperBodyPreservation', 'LoopAnim')),
    ('cBeaconType', 21, _single_bits(
        'CHARACTER', 'FOOD', 'WEAPON', 'VEHICLE', 'VEHICLE_DEAD', 'LURE_HIGH_PRIORITY',
        'LURE_LOW_PRIORITY', 'KEY_ITEM', 'GEO', 'DOOR', 'SKIT', 'ALARM', 'STREET_LIGHT',
        'TREASURE_CHEST', 'CLOTHING_DISPENSER', 'BARREL', 'SCRAP', 'WAYPOINT', 'HAZARD',
        'BREAKABLE_GEO', 'NONE')),
    ('cBeaconFaction', 16, _single_bits(
        'PLAYER', 'ZOMBIE', 'ZOMBIE_EVOLVED', 'ZOMBIE_MARQUEE', 'ZOMBIE_FRESH_INFECTED',
        'SURVIVOR_NEUTRAL_ESCORT', 'SURVIVOR_NEUTRAL_HITTABLE',
        'SURVIVOR_NEUTRAL_ENEMY_HITTABLE', 'SURVIVOR_NEUTRAL_INVULNERABLE', 'SURVIVOR_JOINED',
        'SURVIVOR_HOSTILE', 'BOSS', 'GANG', 'SPEC_OPS', 'NONE', 'ANY')),
    ('cBeaconOptionsForLures', 4, _single_bits(
        'IGNORE_DURING_NIGHT', 'IGNORE_DURING_DAY', 'LURE_CLEARS_OTHER_LOCATED_OBJECTS',
        'LURE_IGNORE_WHEN_HELD')),
    ('cBeaconOptionsForTargetSelection', 3, _single_bits(
        'ZOMBIES_IGNORE', 'PRIORITY_TARGET', 'DO_NOT_TARGET_SHARE')),
    ('cAudioPropertiesFlags', 5, _single_bits(
        'AUDIOPROPERTIES_DUAL_SOURCE', 'AUDIOPROPERTIES_IS_SOFT_SURFACE',
        'AUDIOPROPERTIES_SKIP_MIRROR_COLLISION', 'AUDIOPROPERTIES_USE_MATERIAL_FOR_FOOTSTEPS',
        'AUDIOPROPERTIES_MUFFLE_DIALOGUE')),
    ('cAudioDamageType', 9, _single_bits(
        'BLUNT', 'PIERCE', 'SLASH', 'FIRE', 'ICE', 'WATER', 'ACID', 'ELECTRICITY', 'DENSE')),
    ('cSaveLoadFlags', 3, _single_bits(
        'PLAYER_PROFILE', 'WORLD_STATE', 'META_DATA')),
    ('cForceUpdateFlags', 20, _single_bits(
        'EMERGENCY_UPDATE_FLAG_DEFAULT', 'EMERGENCY_UPDATE_FLAG_SYNCANIM',
        'EMERGENCY_UPDATE_FLAG_SPECOPS', 'EMERGENCY_UPDATE_FLAG_GANG',
        'EMERGENCY_UPDATE_FLAG_CLINGER', 'EMERGENCY_UPDATE_FLAG_CINE',
        'EMERGENCY_UPDATE_FLAG_RAGDOLL', 'EMERGENCY_UPDATE_FLAG_IMPALER',
        'EMERGENCY_UPDATE_FLAG_SITUATIONAL', 'EMERGENCY_UPDATE_FLAG_ATTACHED',
        'EMERGENCY_UPDATE_FLAG_ATTACHED_TO_ACTOR_AS_PARENT',
        'EMERGENCY_UPDATE_FLAG_IN_HITREACTION', 'EMERGENCY_UPDATE_FLAG_ELEMENTAL_FIRE',
        'EMERGENCY_UPDATE_FLAG_ELEMENTAL_ELECTRICITY', 'EMERGENCY_UPDATE_FLAG_ELEMENTAL_ACID',
        'EMERGENCY_UPDATE_FLAG_PENDING_HIT_REACTION', 'EMERGENCY_UPDATE_FLAG_DEBUGFORCED',
        'EMERGENCY_UPDATE_FLAG_IN_EXPLOSION', 'EMERGENCY_UPDATE_FLAG_QUEUED_EXPLOSION_DAMAGE',
        'EMERGENCY_UPDATE_FLAG_CHASING')),
    ('cNavigationAvoidanceMask', 3, _single_bits(
        'AVOID_BOUNDARIES', 'AVOID_CHARACTERS', 'AVOID_OBSTACLES')),
    ('cGunSlotFlag', 10, _single_bits(
        'GUN_SLOT_1', 'GUN_SLOT_2', 'GUN_SLOT_3', 'GUN_SLOT_4', 'GUN_SLOT_5', 'GUN_SLOT_6',
        'GUN_SLOT_7', 'GUN_SLOT_8', 'GUN_SLOT_9', 'GUN_SLOT_10')),
    ('cActionLogicBranchTypeInfo', 2, _single_bits(
        'HITREACTION_AI', 'HITREACTION_ANIM')),
    ('cFSCinematicWaitFlags', 4, _single_bits(
        'SECTOR', 'PERSISTENCE', 'STREAMING', 'COLLISION')),
    ('cArsonCollisionMaterialFlag', 19, _single_bits(
        'VFX_NONE', 'VFX_CEMENT', 'VFX_CERAMIC', 'VFX_DIRT', 'VFX_FABRIC', 'VFX_FOLIAGE',
        'VFX_GLASS', 'VFX_GRASS', 'VFX_GRAVEL', 'VFX_METALHOLLOW', 'VFX_METALSOLID',
        'VFX_WATER', 'VFX_WOODHOLLOW', 'VFX_WOODSOLID', 'VFX_CHAINLINK', 'VFX_PUDDLE',
        'VFX_SNOW', 'VFX_SLUSH', 'VFX_INVALID')),
    ('cArsonParticleShaderFeature', 7, _single_bits(
        'ARSONSHADERFEATURE_SPEC', 'ARSONSHADERFEATURE_SHADOWED',
        'ARSONSHADERFEATURE_BLENDED_FRAMES', 'ARSONSHADERFEATURE_OPAQUE',
        'ARSONSHADERFEATURE_PER_PARTICLE_LIGHTING', 'ARSONSHADERFEATURE_SOFT',
        'ARSONSHADERFEATURE_DISTORTION')),
    ('cArsonShaderPassDependentOptions', 9, _single_bits(
        'ARSONOPTION_SPEC', 'ARSONOPTION_EMISSIVE', 'ARSONOPTION_EMISSIVE_ONLY',
        'ARSONOPTION_SHADOWED', 'ARSONOPTION_BLENDED_FRAMES', 'ARSONOPTION_OPAQUE',
        'ARSONOPTION_NORMAL_MAP_LIGHTING', 'ARSONOPTION_DOWNSAMPLED', 'ARSONOPTION_DEPTH_ONLY')),
    ('cArsonShaderPassIndependentOptions', 1, _single_bits(
        'ARSONOPTION_PER_PARTICLE_LIGHTING')),
]

FLAG_TABLES = {name: (width, table) for name, width, table in FLAG_TYPES}

PRIMITIVE_TYPES = ["cBool", "cByte", "cShort", "cInt", "cFloat", "cAngle", "cVector2", "cVector3",
                   "cVector4", "cColor", "cQuat", "cAxisAlignedBoundingBox", "cHash", "cStringHash",
                   "cTextID", "cStringHashRef", "cPointer", "cString"]
BUILTIN_TYPES = ["cGameObjectHnd"] + [name for name, _, _ in FLAG_TYPES] + PRIMITIVE_TYPES
HASH_TYPES = ("cHash", "cStringHash", "cTextID", "cStringHashRef")
STRING_HASH_TYPES = ("cTextID", "cStringHash", "cStringHashRef")
FLOAT_COUNTS = {"cFloat": 1, "cAngle": 1, "cVector2": 2, "cVector3": 3, "cVector4": 4, "cColor": 4,
                "cQuat": 4, "cAxisAlignedBoundingBox": 6}

# The encodings each built-in type reads and writes; the others accept any encoding.
ENCODINGS = {"cByte": (0, 1, 3), "cShort": (0, 1, 3), "cInt": (0, 1, 3), "cFloat": (0, 2), "cAngle": (0, 2),
             "cVector3": (0, 4, 5, 6, 8), "cQuat": (0, 7)}
ANY_ENCODING = (0, 1, 2, 3, 4, 5, 6, 7, 8, 9)
for _name in BUILTIN_TYPES:
    ENCODINGS.setdefault(_name, ANY_ENCODING)

# The fixed quantisation records: minimum, maximum, step (float bits), bit count.
RECORD_XZ = (-5500.0, 5500.0, bits_f32(0x3BABE005), 21)
RECORD_Y = (-150.0, 850.0, bits_f32(0x3BFA007D), 17)
RECORD_SMALL = (bits_f32(0x3DCCCCCD), 10.0, bits_f32(0x3DCCCCCD), 7)
RECORD_QUAT = (-1.0, 1.0, bits_f32(0x3B804020), 9)

SUPPLEMENTARY = [("cCommandEventPair", 0x59BB8F5D, ("Logic", "EventToFire")),
                 ("cRagdollPartialControllerEntry", 0xFAC1E6B6, ("RagdollPartialController", "RagdollBone"))]


def _width_of(type_name):
    return {"cByte": 8, "cShort": 16, "cInt": 32}[type_name]


def _int_range_bits(field):
    mn, mx, st = field.int_range
    # max - min is a 32-bit difference: a range wider than 2^31 wraps to a negative one.
    s = (_trunc_div(_signed(mx - mn, 32), st) + _trunc_div(st, 2)) & 0xFFFFFFFF
    return s.bit_length()


def _float_range_bits(field):
    mn, mx, st = (f32(v) for v in field.float_range)
    t = f32(f32(f32(mx - mn) / st) + f32(st * 0.5))
    return (_trunc_int(t) & 0xFFFFFFFF).bit_length()


def _record_q(record, v):
    mn, mx, st, bits = record
    v = f32(v)
    clamped = mn if mn > v else min(mx, v)
    q = math.floor(f32(f32(f32(clamped - mn) + f32(st * 0.5)) / st))
    return q & ((1 << bits) - 1)


def _record_value(record, q):
    mn, mx, st, bits = record
    return f32(f32(f32(q) * st) + mn)


def _pack21(x):
    x = f32(x)
    if x == 0.0:
        return 0
    b = f32_bits(x)
    assert 2.0 ** -15 <= abs(x) < 2.0 ** 17, "outside the packed vector's range"
    return (b >> 31) << 20 | (((b >> 23) & 0xFF) - 112) % 32 << 15 | (b >> 8) & 0x7FFF


def _unpack21(c):
    if c == 0:
        return 0.0
    m = c & 0x7FFF
    b = (c >> 20) << 31 | (((c >> 15) & 31) + 112) << 23 | m << 8 | (m & 0xFF)
    return bits_f32(b)


def _int_range_q(field, value):
    """The stored q of an encoding-1 integer; value is the stored (width-limited) int."""
    mn, mx, st = field.int_range
    width = _width_of(field.type_name)
    v = value & ((1 << width) - 1)
    if not field.unsigned:
        v = _signed(v, width)
    if v < mn:
        v = mn
    elif v > mx:
        v = mx
    q = _trunc_div(_signed(v - mn, 32), st)
    return q & 0xFFFFFFFF


def _int_range_value(field, q):
    mn, mx, st = field.int_range
    return (q * st + mn) & ((1 << _width_of(field.type_name)) - 1)


def _float_range_q(field, value):
    mn, mx, st = (f32(v) for v in field.float_range)
    x = f32(value)
    v = mn if mn > x else min(mx, x)
    return _trunc_int(f32(f32(f32(v - mn) + f32(st * 0.5)) / st)) & 0xFFFFFFFF


def _float_range_value(field, q):
    mn, mx, st = (f32(v) for v in field.float_range)
    return f32(f32(q) * st + mn)


def _floats(field, value):
    n = FLOAT_COUNTS[field.type_name]
    values = (value,) if n == 1 else tuple(value)
    assert len(values) == n
    return values


def encode_value(w, field, value):
    """The bits of one built-in value of the field's type and encoding."""
    t, enc = field.type_name, field.encoding
    assert enc in ENCODINGS[t], "%s has no encoding %d" % (t, enc)
    if t == "cGameObjectHnd":
        a, b = value
        w.bits(1, 1)
        w.bits(1, 1)
        w.u32(a)
        w.bits(1, 1)
        w.u32(b)
    elif t in FLAG_TABLES:
        w.bits(value, FLAG_TABLES[t][0])
    elif t == "cBool":
        w.bits(1 if value else 0, 1)
    elif t in ("cByte", "cShort", "cInt"):
        width = _width_of(t)
        if enc == 0:
            w.bits(value, width)
        elif enc == 1:
            w.bits(_int_range_q(field, value), _int_range_bits(field))
        else:
            # The value's own bits at the type's width, which a reader sign-extends for a
            # signed field.
            w.varuint(value & ((1 << width) - 1))
    elif t in HASH_TYPES or t == "cPointer":
        w.u32(value)
    elif t in ("cFloat", "cAngle"):
        if enc == 0:
            w.f32(value)
        else:
            w.bits(_float_range_q(field, value), _float_range_bits(field))
    elif t == "cVector3" and enc == 4:
        for record, x in zip((RECORD_XZ, RECORD_Y, RECORD_XZ), value):
            w.bits(_record_q(record, x), record[3])
    elif t == "cVector3" and enc in (5, 6):
        for x in value:
            w.bits(_record_q(RECORD_SMALL, x), RECORD_SMALL[3])
    elif t == "cVector3" and enc == 8:
        c = [_pack21(x) for x in value]
        packed = c[0] | c[1] << 21 | c[2] << 42
        w.u32(packed & 0xFFFFFFFF)
        w.u32(packed >> 32)
    elif t == "cQuat" and enc == 7:
        for x in value:
            w.bits(_record_q(RECORD_QUAT, x), RECORD_QUAT[3])
    elif t in FLOAT_COUNTS:
        for x in _floats(field, value):
            w.f32(x)
    elif t == "cString":
        b = _bytes(value)
        assert 0 not in b
        w.u32(len(b))
        if b:
            w.string(b)
    else:
        raise ValueError("not a built-in type: %r" % t)


def read_back(field, value):
    """The value the tool holds after reading the bits encode_value wrote."""
    t, enc = field.type_name, field.encoding
    if t in ("cByte", "cShort", "cInt"):
        width = _width_of(t)
        if enc == 1:
            v = _int_range_value(field, _int_range_q(field, value))
        else:
            v = value & ((1 << width) - 1)
        return v
    if t in ("cFloat", "cAngle"):
        if enc == 2:
            return _float_range_value(field, _float_range_q(field, value))
        return f32(value)
    if t == "cVector3" and enc == 4:
        return tuple(_record_value(r, _record_q(r, x)) for r, x in zip((RECORD_XZ, RECORD_Y, RECORD_XZ), value))
    if t == "cVector3" and enc in (5, 6):
        return tuple(_record_value(RECORD_SMALL, _record_q(RECORD_SMALL, x)) for x in value)
    if t == "cVector3" and enc == 8:
        return tuple(_unpack21(_pack21(x)) for x in value)
    if t == "cQuat" and enc == 7:
        return tuple(_record_value(RECORD_QUAT, _record_q(RECORD_QUAT, x)) for x in value)
    if t in FLOAT_COUNTS:
        return tuple(f32(x) for x in value)
    if t in FLAG_TABLES:
        return value & ((1 << FLAG_TABLES[t][0]) - 1)
    if t == "cBool":
        return bool(value)
    if t == "cString":
        return _bytes(value)
    return value


# ---------------------------------------------------------------------------------------
# Text escaping

def _decode_utf8(b, i):
    """One code point at b[i] as the tool decodes it: (code point, length); -1 for an
    invalid sequence, 0 at the end and for the lead bytes 0xFC to 0xFF."""
    b0 = b[i] if i < len(b) else 0
    if b0 < 0x80:
        return b0, 1
    if b0 < 0xC0:
        return -1, 1
    if b0 >= 0xFC:
        return 0, 1
    if b0 < 0xE0:
        n, value = 1, b0 - 0xC0
    elif b0 < 0xF0:
        n, value = 2, b0 - 0xE0
    elif b0 < 0xF8:
        n, value = 3, b0 - 0xF0
    else:
        n, value = 4, 0
    length = 1
    for k in range(1, n + 1):
        c = b[i + k] if i + k < len(b) else 0
        if c & 0xC0 != 0x80:
            return -1, length
        length += 1
        value = value << 6 | (c & 0x3F)
    if n == 1 and value <= 0x7F or n == 2 and (value <= 0x7FF or 0xD800 <= value <= 0xDFFF) \
            or n == 3 and value <= 0xFFFF or n == 4:
        return -1, length
    return value, length


def _escape(b, special, controls):
    """Walks b code point by code point; special maps a code point to its escape,
    controls says whether other code points below 32 become \\uXXXX. A byte that is not
    part of a valid sequence (or that the decoder reads as an end) becomes \\xHH."""
    b = _bytes(b)
    out = bytearray()
    i = 0
    while i < len(b):
        c, n = _decode_utf8(b, i)
        if 0 < c <= 0x10FFFF:
            if c in special:
                out += special[c]
            elif controls and c < 32:
                out += b"\\u%04X" % c
            else:
                out += b[i:i + n]
            i += n
        else:
            if b[i] == 0:
                break
            out += b"\\x%02X" % b[i]
            i += 1
    return bytes(out)


_IDENT = {8: b"\\b", 10: b"\\n", 12: b"\\f", 13: b"\\r", 34: b'\\"', 39: b"\\'", 92: b"\\\\"}
_STRING = {8: b"\\b", 10: b"\\n", 12: b"\\f", 13: b"\\r", 34: b'\\"', 92: b"\\\\"}
_COMMENT = {10: b"\\n", 13: b"\\r"}


def extended_identifier(name):
    return b"'" + _escape(name, _IDENT, True) + b"'"


def _is_plain_identifier(name):
    """Whether the lexer reads name back as this same identifier."""
    if not name or name in (b"true", b"false"):
        return False
    first, rest = name[:1], name[1:]
    letters = b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_"
    return first in letters and all(c in letters + b"0123456789@" for c in rest)


def name_text(name):
    """A type or field name as the text writes it: plain identifiers as they are, every
    other name as an extended identifier (a zero byte as \\x00)."""
    name = _bytes(name)
    if _is_plain_identifier(name):
        return name
    parts = name.split(b"\x00")
    return b"'" + b"\\x00".join(_escape(part, _IDENT, True) for part in parts) + b"'"


def escape_string(text):
    return _escape(text, _STRING, True)


def comment_text(text):
    return _escape(text, _COMMENT, False)


def format_g(x):
    """printf's "%G" of a float widened to double."""
    if math.isnan(x):
        return "-NAN" if math.copysign(1.0, x) < 0 else "NAN"
    return "%G" % x


# ---------------------------------------------------------------------------------------
# Value texts

def value_text(field, value, lookup):
    """(text between the quotation marks, comment or None) for a built-in value as the
    tool holds it (after read_back). lookup(hash, kind) is the dictionary's answer or
    None; None stands for no dictionary installed."""
    t = field.type_name
    if t == "cGameObjectHnd":
        a, b = value
        return (b"%d %d" % (_signed(a, 32), _signed(b, 32)), b"A = %X B = %X " % (a, b))
    if t in FLAG_TABLES:
        printed, names = 0, []
        for name, bits in FLAG_TABLES[t][1]:
            if value & bits == bits and printed & bits != bits:
                names.append(name.encode())
                printed |= bits
        return b",".join(names), None
    if t == "cBool":
        return (b"true" if value else b"false"), None
    if t in ("cByte", "cShort"):
        width = _width_of(t)
        return (b"%d" % (value if field.unsigned else _signed(value, width))), None
    if t == "cInt":
        return b"%d" % _signed(value, 32), None
    if t in FLOAT_COUNTS:
        values = (value,) if FLOAT_COUNTS[t] == 1 else value
        return ",".join(format_g(x) for x in values).encode(), None
    if t in HASH_TYPES:
        name = lookup(value, name_hash(t)) if lookup else None
        text = escape_string(extended_identifier(name)) if name is not None else b"%d" % value
        comment = lookup(value, KIND_TEXT) if lookup else None
        return text, comment
    if t == "cPointer":
        name = lookup(value, name_hash(t)) if lookup else None
        text = b"@" + escape_string(extended_identifier(name)) if name is not None else b"@%d" % value
        comment = lookup(value, KIND_OBJECT_TYPE) if lookup else None
        return text, comment if comment is not None else b"External object"
    if t == "cString":
        return escape_string(value), None
    raise ValueError("not a built-in type: %r" % t)


def random_value(type_name, field, rng, exact=False, odd=False):
    """A random value of the type for the field's encoding. Floats of raw encodings are
    arbitrary singles, whose six-digit text need not give the same bits back; with exact
    they are multiples of 1/4 below 10000 in magnitude, which it does. Quantised
    encodings store the nearest step (read_back gives it). With odd, encoding-3 bytes and
    shorts take any bits (negative when signed) and raw float components may be
    infinities or NaNs (the quiet NaN of either sign)."""
    t = type_name
    if t == "cGameObjectHnd":
        return (rng.getrandbits(32), rng.getrandbits(32))
    if t in FLAG_TABLES:
        return rng.getrandbits(FLAG_TABLES[t][0])
    if t == "cBool":
        return rng.random() < 0.5
    if t in ("cByte", "cShort", "cInt"):
        width = _width_of(t)
        if field.encoding == 1:
            mn, mx, st = field.int_range
            v = rng.randint(mn, mx)
            return v & ((1 << width) - 1)
        if field.encoding == 3:
            if odd and width < 32:
                return rng.getrandbits(width)
            return rng.randint(0, (1 << (width - 1)) - 1 if width < 32 else (1 << 31) - 1)
        return rng.getrandbits(width)
    if t in HASH_TYPES or t == "cPointer":
        return rng.choice((0, 1, rng.getrandbits(32)))
    if t in FLOAT_COUNTS:
        n = FLOAT_COUNTS[t]

        def one():
            if field.encoding == 2:
                mn, mx, st = field.float_range
                return rng.uniform(mn - st, mx + st)
            if t == "cVector3" and field.encoding in (4, 5, 6):
                return rng.uniform(-6000.0, 6000.0)
            if t == "cQuat" and field.encoding == 7:
                return rng.uniform(-1.1, 1.1)
            sign = rng.choice((-1.0, 1.0))
            if odd and rng.random() < 0.2 and not (t == "cVector3" and field.encoding == 8):
                return math.copysign(rng.choice((math.inf, math.nan)), sign)
            if exact:
                return sign * rng.randint(0, 39999) / 4.0
            return f32(sign * rng.choice((0.0, 1.0, 0.5, rng.uniform(0.001, 1000.0),
                                          2.0 ** rng.randint(-14, 16) * rng.uniform(1, 2))))
        values = tuple(one() for _ in range(n))
        return values[0] if n == 1 else values
    if t == "cString":
        alphabet = b"abcXYZ019 _-,'\"\\\t\n\r\x01\x7f" + "\u00e9\u20ac".encode()
        return bytes(rng.choice(alphabet) for _ in range(rng.randint(0, 12))).replace(b"\x00", b"")
    raise ValueError("not a built-in type: %r" % t)


# ---------------------------------------------------------------------------------------
# Types, fields, objects and the type table

class Field:
    def __init__(self, name, type, count=0, encoding=0, int_range=None, float_range=None,
                 name_hash=None, type_hash=None):
        self.name = _bytes(name)
        self.type = type
        self.count = count
        self.encoding = encoding
        self.int_range = int_range or (0, 0, 0)
        self.float_range = float_range or (0.0, 0.0, 0.0)
        self.name_hash = name_hash if name_hash is not None else globals()["name_hash"](self.name)
        self._type_hash = type_hash

    @property
    def type_name(self):
        return self.type if isinstance(self.type, str) else None

    @property
    def type_hash(self):
        if self._type_hash is not None:
            return self._type_hash
        return name_hash(self.type) if isinstance(self.type, str) else self.type.name_hash

    @property
    def is_builtin(self):
        return isinstance(self.type, str) and self.type in BUILTIN_TYPES and self._type_hash is None

    @property
    def unsigned(self):
        """Set by a table reader for encoding 1 with a minimum of 0 or more."""
        if self.encoding != 1 or self.int_range[0] < 0:
            return False
        mx = self.int_range[1]
        return {"cByte": mx >= 127, "cShort": mx > 32767, "cInt": mx > 0x7FFFFFFF}.get(self.type_name, False)


class CompositeType:
    def __init__(self, name, fields=(), signature=0, name_hash=None):
        self.name = _bytes(name)
        self.fields = list(fields)
        self.signature = signature
        self.name_hash = name_hash if name_hash is not None else globals()["name_hash"](self.name)

    def add(self, field):
        self.fields.append(field)
        return self


class Obj:
    def __init__(self, type, object_id, values=None):
        self.type = type
        self.object_id = object_id
        self.values = values or {}


def write_field_entry(w, field):
    w.string(field.name)
    w.u32(field.name_hash)
    w.u32(field.type_hash)
    if field.count == UNBOUNDED:
        w.bits(1, 1)
    else:
        w.bits(0, 1)
        w.varuint(field.count)
    w.varuint(field.encoding)
    if field.encoding == 1:
        w.u32(field.int_range[0] & 0xFFFFFFFF)
        w.varuint(field.int_range[1])
        w.varuint(field.int_range[2])
    elif field.encoding == 2:
        for x in field.float_range:
            w.f32(x)


def write_type_entry(w, type):
    w.string(type.name)
    w.u32(type.name_hash)
    w.u32(type.signature)
    w.u32(len(type.fields))
    for field in type.fields:
        write_field_entry(w, field)


def type_table(types):
    w = BitWriter()
    w.u32(len(types))
    for type in types:
        write_type_entry(w, type)
    return w.data()


def _write_value(w, field, value):
    if field.is_builtin:
        encode_value(w, field, value)
    else:
        _write_fields(w, field.type, value)


def _write_fields(w, type, values):
    values = _keyed(values)
    for field in type.fields:
        value = _field_value(values, field)
        if field.count == 0:
            _write_value(w, field, value)
        else:
            w.varuint(len(value))
            for element in value:
                _write_value(w, field, element)


def _field_value(values, field):
    """A field's value from a dict keyed by str or bytes names."""
    if field.name in values:
        return values[field.name]
    raise KeyError("no value for field %r" % field.name)


def write_object(w, obj):
    w.u32(obj.type.name_hash)
    w.u32(obj.object_id)
    _write_fields(w, obj.type, obj.values)


def object_data(objects):
    w = BitWriter()
    for obj in objects:
        write_object(w, obj)
    return w.data()


def object_file(types, objects):
    return HEADER + type_table(types) + object_data(objects)


def type_library(types):
    return LIBRARY_MAGIC + type_table(types)


def types_from_layouts(layouts):
    """Composite types from (name, [(field name, type name, maximum count)]) with raw
    encodings: a field's type is a type of the layouts, else a built-in type, else a type
    known only by the hash of its name."""
    types = {name: CompositeType(name) for name, _ in layouts}
    for name, fields in layouts:
        for field_name, type_name, count in fields:
            if type_name in types:
                types[name].add(Field(field_name, types[type_name], count))
            elif type_name in BUILTIN_TYPES:
                types[name].add(Field(field_name, type_name, count))
            else:
                types[name].add(Field(field_name, "cInt", count, type_hash=name_hash(type_name)))
    return [types[name] for name, _ in layouts]


def string_table(entries):
    """A string table file: count, keys, offsets, then the strings, each zero-terminated."""
    n = len(entries)
    keys = b"".join(struct.pack("<I", k) for k, _ in entries)
    offsets, strings = [], b""
    base = 4 + 8 * n
    for _, text in entries:
        offsets.append(base + len(strings))
        strings += _bytes(text) + b"\x00"
    return struct.pack("<I", n) + keys + b"".join(struct.pack("<I", o) for o in offsets) + strings


# ---------------------------------------------------------------------------------------
# The dictionary and the expected text

class Names:
    """The three optional dictionary files, as their bytes (None: absent)."""

    def __init__(self, hash_txt=None, ids=None, en=None):
        self.hash_txt = hash_txt
        self.ids = ids
        self.en = en

    def install(self, folder):
        for name, data in ((HASH_TXT, self.hash_txt), (STRING_TABLE_IDS, self.ids), (STRING_TABLE_EN, self.en)):
            path = os.path.join(folder, name)
            if data is None:
                if os.path.exists(path):
                    os.remove(path)
            else:
                with open(path, "wb") as f:
                    f.write(data)

    def names_map(self):
        names = {}
        if self.hash_txt is not None:
            text = self.hash_txt.split(b"\x00")[0]
            for line in text.replace(b"\r", b"\n").split(b"\n"):
                if line:
                    names[name_hash(line)] = line
        return names

    @staticmethod
    def table_map(data):
        """{key: text} of a string table file, or None when the file is not valid."""
        if data is None or len(data) < 4:
            return None
        n = struct.unpack_from("<I", data, 0)[0]
        if len(data) < 4 + 8 * n:
            return None
        table = {}
        for i in range(n):
            key = struct.unpack_from("<I", data, 4 + 4 * i)[0]
            offset = struct.unpack_from("<I", data, 4 + 4 * n + 4 * i)[0]
            table[key] = data[offset:].split(b"\x00")[0] if offset < len(data) else None
        return table

    def lookup_function(self, types_by_hash, objects_by_id):
        """The dictionary's lookup(hash, kind), or None when no file loaded."""
        names = self.names_map()
        ids = self.table_map(self.ids)
        en = self.table_map(self.en)
        if self.hash_txt is None and ids is None and en is None:
            return None
        ids, en = ids or {}, en or {}
        string_kinds = {name_hash(t) for t in STRING_HASH_TYPES}

        def hashes_back(name, h):
            # A name printed for a value is read back as its hash: one that is not the
            # value is no name, and the next source is asked.
            return name is not None and name_hash(name.split(b"\x00")[0]) == h

        def name_of(h):
            if h in types_by_hash and hashes_back(types_by_hash[h].name, h):
                return types_by_hash[h].name
            return names.get(h)

        def lookup(h, kind):
            if kind == KIND_OBJECT_TYPE:
                if h == 0:
                    return b"NULL"
                obj = objects_by_id.get(h)
                if obj is None or obj.type.name_hash not in types_by_hash:
                    return None
                return types_by_hash[obj.type.name_hash].name
            if kind == KIND_TEXT:
                return en.get(h)
            if kind in string_kinds and hashes_back(ids.get(h), h):
                return ids[h]
            return name_of(h)
        return lookup


def database(types):
    """The tool's database for an object file with these types: the first definition of
    a hash wins, then the supplementary types where absent."""
    db = {}
    for type in types:
        db.setdefault(type.name_hash, type)
    for name, signature, field_names in SUPPLEMENTARY:
        h = name_hash(name)
        if h not in db:
            db[h] = CompositeType(name, [Field(f, "cPointer") for f in field_names], signature)
    return db


def _indent(depth):
    return b"\t" * depth


def _leaf_line(field, value, lookup):
    text, comment = value_text(field, read_back(field, value), lookup)
    line = b'"' + text + b'"'
    if comment:
        line += b" //" + comment_text(comment)
    return line + b"\r\n"


def _text_fields(out, type, values, lookup, depth):
    for field in type.fields:
        value = _field_value(_keyed(values), field)
        out += _indent(depth) + name_text(field.name) + b" = "
        if field.count == 0:
            if field.is_builtin:
                out += _leaf_line(field, value, lookup)
            else:
                out += b"{\r\n"
                _text_fields(out, field.type, value, lookup, depth + 1)
                out += _indent(depth) + b"}\r\n"
        else:
            out += b"[\r\n"
            for element in value:
                if field.is_builtin:
                    out += _indent(depth + 1) + _leaf_line(field, element, lookup)
                else:
                    out += _indent(depth) + b"{\r\n"
                    _text_fields(out, field.type, element, lookup, depth + 1)
                    out += _indent(depth) + b"}\r\n"
            out += _indent(depth) + b"]\r\n"


def _keyed(values):
    """values with every key as bytes."""
    return {(_bytes(k)): v for k, v in values.items()}


def gentext(types, objects, names=None):
    """The text gentext writes for object_file(types, objects) with these dictionary
    files beside the executable. Objects must be of types in the table."""
    db = database(types)
    by_id = {}
    for obj in objects:
        by_id[obj.object_id] = obj
    lookup = names.lookup_function(db, by_id) if names is not None else None
    out = bytearray()
    for obj in objects:
        type = db[obj.type.name_hash]
        name = lookup(obj.object_id, KIND_OBJECT_NAME) if lookup else None
        if name is not None:
            out += name_text(type.name) + b" /* %d */ " % obj.object_id + extended_identifier(name) + b" {\r\n"
        else:
            out += name_text(type.name) + b" %d {\r\n" % obj.object_id
        _text_fields(out, type, obj.values, lookup, 1)
        out += b"}\r\n"
    return bytes(out)


# ---------------------------------------------------------------------------------------
# Ready-made fixtures

def _int_ranges(type_name):
    return {"cByte": [(-128, 127, 1), (0, 255, 1), (0, 200, 3), (-10, 10, 4)],
            "cShort": [(-1000, 1000, 7), (0, 65535, 1), (0, 40000, 2)],
            "cInt": [(-100000, 100000, 3), (0, 2147483647, 1), (5, 5, 1)]}[type_name]


_FLOAT_RANGES = [(0.0, 10.0, 0.5), (-100.0, 100.0, 0.01), (-1.0, 1.0, 2.0 / 255.0)]


def every_type_fields(arrays=True):
    """Fields covering every built-in type with every encoding its binary form supports
    (types that ignore the encoding get a few different ones), singles and arrays."""
    fields = []
    for t in BUILTIN_TYPES:
        variants = []
        for enc in ENCODINGS[t] if ENCODINGS[t] is not ANY_ENCODING else (0, 3, 9):
            if enc == 1:
                variants += [dict(encoding=1, int_range=r) for r in _int_ranges(t)]
            elif enc == 2:
                variants += [dict(encoding=2, float_range=r) for r in _FLOAT_RANGES]
            else:
                variants.append(dict(encoding=enc))
        for k, variant in enumerate(variants):
            fields.append(Field("%s_%d" % (t, k), t, **variant))
            if arrays:
                fields.append(Field("%s_%d_list" % (t, k), t, count=UNBOUNDED if k % 2 else 8, **variant))
    return fields


def random_values(type, rng, exact=False):
    """Random values for every field of a composite type (arrays of 0 to 3 elements)."""
    values = {}
    for field in type.fields:
        def one():
            if field.is_builtin:
                return random_value(field.type_name, field, rng, exact)
            return random_values(field.type, rng, exact)
        if field.count == 0:
            values[field.name] = one()
        else:
            values[field.name] = [one() for _ in range(rng.randint(0, 3))]
    return values


def example_types():
    """The types of examples/example.bin: a little of everything."""
    vec = CompositeType("cTransform", [Field("Position", "cVector3"), Field("Rotation", "cQuat", encoding=7),
                                       Field("Scale", "cFloat", encoding=2, float_range=(0.0, 10.0, 0.5))])
    event = CompositeType("cCommandEventPair", [Field("Logic", "cPointer"), Field("EventToFire", "cPointer")],
                          signature=0x59BB8F5D)
    crate = CompositeType("cCrate", [Field("Name", "cString"), Field("Model", "cStringHash"),
                                     Field("Health", "cShort", encoding=1, int_range=(0, 1000, 1)),
                                     Field("Locked", "cBool"), Field("Transform", vec),
                                     Field("Faction", "cBeaconFaction"), Field("Owner", "cGameObjectHnd"),
                                     Field("Loot", "cPointer", count=UNBOUNDED),
                                     Field("Events", event, count=4)], signature=0x1234ABCD)
    item = CompositeType("cLootItem", [Field("Label", "cTextID"), Field("Count", "cByte", encoding=3),
                                       Field("Weight", "cFloat")])
    return [crate, vec, event, item]


def example_objects():
    crate, vec, event, item = example_types()
    return [
        Obj(crate, 1001, {"Name": "Supply crate \"B\"", "Model": name_hash("props/crate_large"),
                          "Health": 750, "Locked": True,
                          "Transform": {"Position": (12.5, -3.25, 100.0), "Rotation": (0.0, 0.0, 0.7071, 0.7071),
                                        "Scale": 1.5},
                          "Faction": 0x3, "Owner": (12, 0xFFFFFFFF), "Loot": [2001, 2002, 0],
                          "Events": [{"Logic": 1001, "EventToFire": 3000}]}),
        Obj(item, 2001, {"Label": name_hash("ITEM_MEDKIT"), "Count": 2, "Weight": 0.75}),
        Obj(item, 2002, {"Label": 0, "Count": 120, "Weight": 12.0}),
    ]


def example_file():
    return object_file(example_types(), example_objects())


def record_type():
    """A type of fixed-width fields of the kinds the direct paths take (whole bytes per
    object), for files and texts large enough to be split over threads."""
    return CompositeType("cRecord", [Field("Id", "cInt"), Field("Pos", "cVector3"), Field("Tag", "cHash"),
                                     Field("Ref", "cPointer"), Field("Mask", "cSpeakerMask"), Field("Rot", "cQuat")])
