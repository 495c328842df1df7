"""buildtlib: a game folder tree of object files made here, merged into a type library
whose bytes are computed here too, so the Linux and the Windows build check the same."""
import os
import struct

from e2e_support import expect, expect_run

CPOINTER = 0xADE538BA
CINT = 0x2283412C
UNBOUNDED = 0xFFFFFFFF
OBJECT_HEADER = b"\0\0\0\0v002"


def _name_hash(name):
    h = 0
    for byte in name.encode():
        h = (h * 65599 + (byte - 256 if byte >= 128 else byte)) & 0xFFFFFFFF
    return h


CFLOAT = _name_hash("cFloat")


class _Bits:
    """A bit stream, least significant bit first."""

    def __init__(self):
        self.value = 0
        self.count = 0

    def put(self, value, width):
        self.value |= (value & ((1 << width) - 1)) << self.count
        self.count += width

    def varuint(self, value):
        width = value.bit_length()
        self.put(width, 5)
        if width:
            self.put(value, width)

    def string(self, text):
        data = text.encode()
        width = len(data).bit_length()
        self.put(width, 5)
        if width:
            self.put(len(data), width)
            for byte in data:
                self.put(byte, 8)

    def data(self):
        return self.value.to_bytes((self.count + 7) // 8, "little")


class _Reader:
    """Reads what _Bits writes."""

    def __init__(self, data):
        self.value = int.from_bytes(data, "little")
        self.size = 8 * len(data)
        self.at = 0

    def get(self, width):
        if self.at + width > self.size:
            raise AssertionError("table ends at bit %d, %d more wanted" % (self.size, width))
        value = (self.value >> self.at) & ((1 << width) - 1)
        self.at += width
        return value

    def varuint(self):
        width = self.get(5)
        return self.get(width) if width else 0

    def string(self):
        width = self.get(5)
        length = self.get(width) if width else 0
        return bytes(self.get(8) for _ in range(length)).decode()


def _parse_table(data):
    """The types of a table as (name, hash, signature, [(name, hash, type, max, encoding)])
    for tables whose fields carry no ranges; and the table's size in bytes."""
    reader = _Reader(data)
    types = []
    for _ in range(reader.get(32)):
        name, name_hash, signature, count = reader.string(), reader.get(32), reader.get(32), reader.get(32)
        fields = []
        for _ in range(count):
            field_name, field_hash, type_hash = reader.string(), reader.get(32), reader.get(32)
            max_count = UNBOUNDED if reader.get(1) else reader.varuint()
            encoding = reader.varuint()
            expect(encoding not in (1, 2), "ranges are not read here")
            fields.append((field_name, field_hash, type_hash, max_count, encoding))
        types.append((name, name_hash, signature, fields))
    return types, (reader.at + 7) // 8


def _field(name, type_hash=CINT, max_count=0, encoding=0, ranges=None):
    return (name, type_hash, max_count, encoding, ranges)


def _type(name, signature, fields, name_hash=None):
    return (name, _name_hash(name) if name_hash is None else name_hash, signature, fields)


def _put_type(bits, entry):
    name, name_hash, signature, fields = entry
    bits.string(name)
    bits.put(name_hash, 32)
    bits.put(signature, 32)
    bits.put(len(fields), 32)
    for field_name, type_hash, max_count, encoding, ranges in fields:
        bits.string(field_name)
        bits.put(_name_hash(field_name), 32)
        bits.put(type_hash, 32)
        if max_count == UNBOUNDED:
            bits.put(1, 1)
        else:
            bits.put(0, 1)
            bits.varuint(max_count)
        bits.varuint(encoding)
        if encoding == 1:
            bits.put(ranges[0], 32)
            bits.varuint(ranges[1])
            bits.varuint(ranges[2])
        elif encoding == 2:
            for value in ranges:
                bits.put(struct.unpack("<I", struct.pack("<f", value))[0], 32)


def _table(types, count=None):
    """A type table; and the bit offset at which each entry starts."""
    bits = _Bits()
    bits.put(len(types) if count is None else count, 32)
    starts = []
    for entry in types:
        starts.append(bits.count)
        _put_type(bits, entry)
    return bits.data(), starts


def _object_file(types, tail=b"\x5a\xa5\x00\x00\x11\x22\x33\x44"):
    """Header, table, then bytes standing for the object data."""
    return OBJECT_HEADER + _table(types)[0] + tail


SUPPLEMENTARY = [
    _type("cCommandEventPair", 0x59BB8F5D, [_field("Logic", CPOINTER), _field("EventToFire", CPOINTER)]),
    _type("cRagdollPartialControllerEntry", 0xFAC1E6B6,
          [_field("RagdollPartialController", CPOINTER), _field("RagdollBone", CPOINTER)]),
]


def _library(types):
    """The library buildtlib writes for a database holding these types, in this order."""
    present = {entry[1] for entry in types}
    merged = list(types) + [entry for entry in SUPPLEMENTARY if entry[1] not in present]
    return b"BILT" + _table(merged)[0]


def _write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def _read(path):
    with open(path, "rb") as source:
        return source.read()


def _success(name):
    return b"Successfully generated \"" + name.encode() + b"\".\n"


def test_buildtlib_encoder_matches_known_table(tool):
    # The encoder above against a table worked out by hand, and the name hashes of the
    # supplementary types against their known values.
    table, _ = _table([_type("cA", 0, [_field("x")])])
    expect(table == bytes.fromhex("01000000C2B1204F8C3100000000800000008010"
                                  "0F0F0000802568500400"), "encoder: %s" % table.hex())
    expect(_name_hash("cA") == 0x0063189E and _name_hash("cInt") == CINT and _name_hash("cPointer") == CPOINTER,
           "name hashes")
    expect([entry[1] for entry in SUPPLEMENTARY] == [0x7C18778C, 0x6D19D075], "supplementary hashes")
    expect([_name_hash(n) for n in ("Logic", "EventToFire", "RagdollPartialController", "RagdollBone")] ==
           [0x89C20E3E, 0x7273FC6B, 0x4D6D35BA, 0xC5FD78C7], "supplementary field hashes")


def test_buildtlib_without_object_files(tool):
    # Only the two supplementary types: the magic, count 2, then each with its
    # signature and two single cPointer fields of encoding 0, nothing after the table.
    library = _library([])
    expect(library[:8] == b"BILT\x02\x00\x00\x00", "magic and count")
    types, size = _parse_table(library[4:])
    expect(size == len(library) - 4, "table size")
    expect(types == [
        ("cCommandEventPair", 0x7C18778C, 0x59BB8F5D,
         [("Logic", 0x89C20E3E, CPOINTER, 0, 0), ("EventToFire", 0x7273FC6B, CPOINTER, 0, 0)]),
        ("cRagdollPartialControllerEntry", 0x6D19D075, 0xFAC1E6B6,
         [("RagdollPartialController", 0x4D6D35BA, CPOINTER, 0, 0), ("RagdollBone", 0xC5FD78C7, CPOINTER, 0, 0)]),
    ], "supplementary types %r" % types)
    os.makedirs(tool.path("empty", "nothing here"))
    _write(tool.path("empty", "readme.txt"), OBJECT_HEADER + _table([_type("cText", 1, [])])[0])
    for folder in ("empty", "empty/", "does not exist"):
        expect_run(tool, ["buildtlib", folder, "out.tl"], 0, _success("out.tl"))
        written = _read(tool.path("out.tl"))
        expect(written == library, "%s: library %s" % (folder, written.hex()))


def test_buildtlib_default_output_and_extra_arguments(tool):
    os.makedirs(tool.path("game"))
    _write(tool.path("game", "one.bin"), _object_file([_type("cOne", 7, [_field("v")])]))
    expect_run(tool, ["buildtlib", "game"], 0, _success("VLM.tl"))
    expect(_read(tool.path("VLM.tl")) == _library([_type("cOne", 7, [_field("v")])]), "VLM.tl in the current folder")
    expect(not os.path.exists(tool.side("VLM.tl")), "nothing written beside the executable")
    expect_run(tool, ["buildtlib", "game", "second.tl", "ignored"], 0, _success("second.tl"))
    expect(_read(tool.path("second.tl")) == _read(tool.path("VLM.tl")), "extra arguments are ignored")


def test_buildtlib_merge_follows_scan_order(tool):
    shared_a = _type("cShared", 0xA, [_field("fromA", CINT, 0, 1, (-5, 200, 1))])
    shared_b = _type("cShared", 0xB, [_field("fromB")])
    shared_c = _type("cShared", 0xC, [_field("fromC")])
    late_zed = _type("cLate", 0x2ED, [_field("zed", CFLOAT, UNBOUNDED, 2, (-1.5, 2.25, 0.125))])
    late_under = _type("cLate", 0x5F, [_field("under")])
    own_pair = _type("cCommandEventPair", 0x1234, [_field("Mine", CINT, 16, 3)])
    cut_types = [_type("cCut1", 1, []), _type("cCut2", 2, [_field("k", CINT, 3)]),
                 _type("cCut3", 3, [_field("lost")])]
    cut_table, cut_starts = _table(cut_types)

    g = tool.path("game")
    files = {
        # Upper-cased ASCII order: "A.BIN" < "b.bin" < "Zed.bin" < "_late.bin".
        "b.bin": _object_file([shared_b, _type("cB", 0xB0, [])]),
        "A.BIN": _object_file([shared_a, _type("cA1", 0xA1, [_field("list", CINT, UNBOUNDED)])]),
        "_late.bin": _object_file([late_under]),
        "Zed.bin": _object_file([late_zed]),
        "short.bin": OBJECT_HEADER[:7],
        "foreign.bin": b"\0\0\0\0v001" + _table([_type("cForeign", 1, [])])[0],
        "empty.bin": OBJECT_HEADER + b"\0\0\0\0",
        "notes.txt": _object_file([_type("cNotes", 1, [])]),
        os.path.join("data.bin", "inner.bin"): _object_file([shared_c, _type("cInner", 0x1, [])]),
        os.path.join("sub", "deep", "deep.bin"): _object_file([own_pair, _type("cDeep", 0xD, [])]),
        os.path.join("sub", "cut.bin"): OBJECT_HEADER + cut_table[:cut_starts[2] // 8 + 3],
    }
    for name, data in files.items():
        _write(os.path.join(g, name), data)

    expected = _library([
        shared_a, _type("cA1", 0xA1, [_field("list", CINT, UNBOUNDED)]),  # A.BIN
        _type("cB", 0xB0, []),                                           # b.bin
        late_zed,                                                        # Zed.bin, before _late.bin
        _type("cInner", 0x1, []),                                        # data.bin/inner.bin
        cut_types[0], cut_types[1],                                      # sub/cut.bin, cut in its third entry
        own_pair, _type("cDeep", 0xD, []),                               # sub/deep/deep.bin
    ])
    expect_run(tool, ["buildtlib", "game", "merged.tl"], 0, _success("merged.tl"))
    written = _read(tool.path("merged.tl"))
    expect(written == expected, "merged library\n%s\nexpected\n%s" % (written.hex(), expected.hex()))


def test_buildtlib_does_not_follow_linked_folders(tool):
    # A link out of the tree and a link back to its top: neither is descended into (the
    # Windows build under wine sees the host's links as linked folders too).
    _write(tool.path("game", "real", "r.bin"), _object_file([_type("cReal", 1, [])]))
    _write(tool.path("outside", "o.bin"), _object_file([_type("cOutside", 2, [])]))
    try:
        os.symlink(tool.path("outside"), tool.path("game", "elsewhere"), target_is_directory=True)
        os.symlink(tool.path("game"), tool.path("game", "real", "loop"), target_is_directory=True)
    except (OSError, NotImplementedError):
        return  # no symbolic links on this host
    expect_run(tool, ["buildtlib", "game", "linked.tl"], 0, _success("linked.tl"))
    expect(_read(tool.path("linked.tl")) == _library([_type("cReal", 1, [])]), "linked folders skipped")


def test_buildtlib_output_cannot_be_written(tool):
    os.makedirs(tool.path("game"))
    os.makedirs(tool.path("taken"))
    for output in ("taken", os.path.join("no such folder", "out.tl")):
        expect_run(tool, ["buildtlib", "game", output], 1, b"Failed to write \"" + output.encode() + b"\".\n")
    expect(not os.path.exists(tool.path("no such folder")), "no folder created")
    expect(sorted(os.listdir(tool.work)) == ["game", "taken"], "no stray files")
