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

The fixtures live by concern: fixtures_values (hashes, floats, the bit writer, the
built-in types and their encodings), fixtures_objects (types, objects, tables and whole
files), fixtures_names (the dictionary files), fixtures_text (the text the tool writes).
This module gathers them under one name and adds the ready-made fixtures.
"""
from fixtures_values import *  # noqa: F401,F403
from fixtures_names import *  # noqa: F401,F403
from fixtures_objects import *  # noqa: F401,F403
from fixtures_text import *  # noqa: F401,F403
from fixtures_values import ANY_ENCODING, BUILTIN_TYPES, ENCODINGS, UNBOUNDED, name_hash, random_value
from fixtures_objects import CompositeType, Field, Obj, object_file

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
