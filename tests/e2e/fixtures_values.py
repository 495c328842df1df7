"""The values of VLMBinTool's formats, encoded independently in Python for the end-to-end
tests: name hashes, single-precision floats, the bit writer, the built-in types with
their encodings and quantisation, and random values of them."""
import math
import struct
import sys

# Fixtures nest composites up to the tool's limit of 1024 levels, a few frames a level.
sys.setrecursionlimit(max(sys.getrecursionlimit(), 20000))

UNBOUNDED = 0xFFFFFFFF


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
