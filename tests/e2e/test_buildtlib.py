"""buildtlib: game folder trees of object files made by vlmfixtures, merged into a type
library whose bytes are computed here too, so the Linux and the Windows build check the
same; and the library put to use by genbin."""
import os

import vlmfixtures as vf
from e2e_support import expect, expect_run, not_written, read, skip, write

CPOINTER = vf.name_hash("cPointer")
UNBOUNDED = vf.UNBOUNDED
OBJECT_HEADER = vf.HEADER


class _Reader:
    """A bit stream read back, least significant bit first."""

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


def _field(name, type_name="cInt", count=0, encoding=0, **ranges):
    return vf.Field(name, type_name, count, encoding, **ranges)


def _type(name, signature, fields):
    return vf.CompositeType(name, fields, signature)


def _object_file(types, tail=b"\x5a\xa5\x00\x00\x11\x22\x33\x44"):
    """Header, table, then bytes standing for the object data."""
    return OBJECT_HEADER + vf.type_table(types) + tail


def _library(types):
    """The library buildtlib writes for a scan that met these types in this order: the
    first definition of each hash, then the supplementary types that are absent."""
    return vf.type_library(list(vf.database(types).values()))


def _success(name):
    return b"Successfully generated \"" + name.encode() + b"\".\n"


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
    # A folder without object files still gives its library, with a warning: files
    # that are not named *.bin, or lack the object header, do not count.
    os.makedirs(tool.path("empty", "nothing here"))
    write(tool.path("empty", "readme.txt"), _object_file([_type("cText", 1, [])]))
    write(tool.path("empty", "nothing here", "fake.bin"), b"\0\0\0\0v001" + vf.type_table([]))
    for folder in ("empty", "empty/"):
        with tool.row(folder=folder):
            expect_run(tool, ["buildtlib", folder, "out.tl"], 0, _success("out.tl"),
                       b"Warning: no object files found in \"" + folder.encode() + b"\".\n")
            written = read(tool.path("out.tl"))
            expect(written == library, "%s: library %s" % (folder, written.hex()))


def test_buildtlib_game_folder_that_cannot_be_opened(tool):
    # A mistyped folder, or a file given as the folder, fails and leaves a good library
    # as it was, and writes none where there was none.
    os.makedirs(tool.path("game"))
    write(tool.path("game", "one.bin"), _object_file([_type("cOne", 7, [_field("v")])]))
    write(tool.path("game.bin"), _object_file([_type("cOne", 7, [_field("v")])]))
    expect_run(tool, ["buildtlib", "game"], 0, _success("VLM.tl"))
    good = read(tool.path("VLM.tl"))
    for folder in ("gmae", os.path.join("gmae", "levels"), "game.bin", "game.bin/", "game/one.bin",
                   tool.path("no such folder")):
        with tool.row(folder=folder):
            failed = b"Failed to open game folder \"" + folder.encode() + b"\".\n"
            expect_run(tool, ["buildtlib", folder], 1, failed)
            expect(read(tool.path("VLM.tl")) == good, "%s: the library is left as it was" % folder)
            expect_run(tool, ["buildtlib", folder, "new.tl"], 1, failed)
            expect(not os.path.exists(tool.path("new.tl")), "%s: no library written" % folder)
    expect(sorted(os.listdir(tool.work)) == ["VLM.tl", "game", "game.bin"], "no stray files")


def test_buildtlib_default_output_and_extra_arguments(tool):
    os.makedirs(tool.path("game"))
    write(tool.path("game", "one.bin"), _object_file([_type("cOne", 7, [_field("v")])]))
    expect_run(tool, ["buildtlib", "game"], 0, _success("VLM.tl"))
    expect(read(tool.path("VLM.tl")) == _library([_type("cOne", 7, [_field("v")])]), "VLM.tl in the current folder")
    expect(not os.path.exists(tool.side("VLM.tl")), "nothing written beside the executable")
    expect_run(tool, ["buildtlib", "game", "second.tl", "ignored"], 0, _success("second.tl"))
    expect(read(tool.path("second.tl")) == read(tool.path("VLM.tl")), "extra arguments are ignored")


def test_buildtlib_merge_follows_scan_order(tool):
    # Several files define cShared and cLate differently; the file scanned first wins.
    shared_a = _type("cShared", 0xA, [_field("fromA", "cByte", 0, 1, int_range=(-5, 200, 1))])
    shared_b = _type("cShared", 0xB, [_field("fromB")])
    shared_c = _type("cShared", 0xC, [_field("fromC")])
    late_zed = _type("cLate", 0x2ED, [_field("zed", "cFloat", UNBOUNDED, 2, float_range=(-1.5, 2.25, 0.125))])
    late_under = _type("cLate", 0x5F, [_field("under")])
    own_pair = _type("cCommandEventPair", 0x1234, [_field("Mine", "cInt", 16, 3)])
    cut = [_type("cCut1", 1, []), _type("cCut2", 2, [_field("k", "cInt", 3)]), _type("cCut3", 3, [_field("lost")])]
    # The third entry starts within the first two entries' table plus a byte of padding;
    # three bytes on, the file ends in the middle of that entry's name.
    cut_file = OBJECT_HEADER + vf.type_table(cut)[:len(vf.type_table(cut[:2])) + 3]

    # In scan order: each folder's files, then its folders, names in upper-cased ASCII
    # order ("Zed.bin" before "_late.bin", which folding to lower case would reverse).
    scanned = [
        ("A.BIN", [shared_a, _type("cA1", 0xA1, [_field("list", "cInt", UNBOUNDED)])]),
        ("b.bin", [shared_b, _type("cB", 0xB0, [])]),
        ("Zed.bin", [late_zed]),
        ("_late.bin", [late_under]),
        (os.path.join("data.bin", "inner.bin"), [shared_c, _type("cInner", 0x1, [])]),
        (os.path.join("sub", "deep", "deep.bin"), [own_pair, _type("cDeep", 0xD, [])]),
    ]
    for name, types in scanned:
        write(tool.path("game", name), _object_file(types))
    write(tool.path("game", "sub", "cut.bin"), cut_file)  # before sub/deep: files come first
    adding_nothing = {
        "short.bin": OBJECT_HEADER[:7],
        "foreign.bin": b"\0\0\0\0v001" + vf.type_table([_type("cForeign", 1, [])]),
        "empty.bin": OBJECT_HEADER + b"\0\0\0\0",
        "notes.txt": _object_file([_type("cNotes", 1, [])]),
        "bin": _object_file([_type("cNoDot", 1, [])]),
    }
    for name, data in adding_nothing.items():
        with tool.row(name=name):
            write(tool.path("game", name), data)
    if hasattr(os, "mkfifo"):
        os.mkfifo(tool.path("game", "pipe.bin"))  # no writer: opening it must not wait

    met = [t for _, types in scanned[:5] for t in types] + cut[:2] + [t for t in scanned[5][1]]
    expected = _library(met)
    expect(len(vf.database(met)) == 10, "fixture: nine types met, one supplementary type added")
    expect_run(tool, ["buildtlib", "game", "merged.tl"], 0, _success("merged.tl"))
    written = read(tool.path("merged.tl"))
    expect(written == expected, "merged library\n%s\nexpected\n%s" % (written.hex(), expected.hex()))


def test_buildtlib_tables_larger_than_a_first_read(tool):
    # Only the header and the table of a file are read, first in a small part, then in
    # larger ones while the table runs past the part: a table of about 90 KB before a
    # long tail of object data merges as a whole read would; a table that is broken far
    # into the file adds its entries up to the break.
    def many(prefix, count, signature):
        return [_type("%s%d" % (prefix, i), signature + i,
                      [_field("field%d_%d" % (i, k), "cInt", k % 3) for k in range(1 + i % 7)])
                for i in range(count)]

    big = many("cBig", 900, 0x1000)
    broken = many("cBroken", 600, 0x8000)
    broken_table = vf.type_table(broken)
    kept = 450
    cut_at = len(vf.type_table(broken[:kept])) + 5
    files = [
        ("a_big.bin", _object_file(big, tail=bytes(range(256)) * 2000)),
        ("b_broken.bin", OBJECT_HEADER + broken_table[:cut_at]),
        ("c_again.bin", _object_file(many("cBig", 10, 0x9000) + many("cBroken", 500, 0x9100),
                                     tail=b"\x01" * 70000)),
    ]
    for name, data in files:
        with tool.row(name=name):
            write(tool.path("huge", name), data)
    expect(len(vf.type_table(big)) > 65536 and cut_at > 40000, "fixture: tables past several reads")
    met = big + broken[:kept] + many("cBig", 10, 0x9000) + many("cBroken", 500, 0x9100)
    expect_run(tool, ["buildtlib", "huge", "huge.tl"], 0, _success("huge.tl"))
    expect(read(tool.path("huge.tl")) == _library(met), "library of the large tables")


def test_buildtlib_follows_linked_folders(tool):
    # A link out of the tree is entered like a folder; a link back to the tree's top and
    # a second link to the same folder are not entered again, and a broken link is
    # skipped (the Windows build under wine sees the host's links as folders).
    write(tool.path("game", "real", "r.bin"), _object_file([_type("cReal", 1, [])]))
    write(tool.path("outside", "o.bin"), _object_file([_type("cOutside", 2, [])]))
    try:
        os.symlink(tool.path("outside"), tool.path("game", "elsewhere"), target_is_directory=True)
        os.symlink(tool.path("outside"), tool.path("game", "zz_again"), target_is_directory=True)
        os.symlink(tool.path("game"), tool.path("game", "real", "loop"), target_is_directory=True)
        os.symlink(tool.path("nowhere"), tool.path("game", "broken"), target_is_directory=True)
        os.symlink(tool.path("nowhere.bin"), tool.path("game", "broken.bin"))
    except (OSError, NotImplementedError):
        skip("no symbolic links on this host")
    expect_run(tool, ["buildtlib", "game", "linked.tl"], 0, _success("linked.tl"))
    expect(read(tool.path("linked.tl")) == _library([_type("cOutside", 2, []), _type("cReal", 1, [])]),
           "the linked folder's types are in, once")


def test_buildtlib_output_cannot_be_written(tool):
    write(tool.path("game", "one.bin"), _object_file([_type("cOne", 7, [])]))
    os.makedirs(tool.path("taken"))
    for output, reason in (("taken", "it is a folder"),
                           (os.path.join("no such folder", "out.tl"), "its folder does not exist")):
        with tool.row(output=output):
            expect_run(tool, ["buildtlib", "game", output], 1, b"Failed to write \"" + output.encode() + b"\".\n",
                       not_written(output, reason))
    expect(not os.path.exists(tool.path("no such folder")), "no folder created")
    expect(sorted(os.listdir(tool.work)) == ["game", "taken"], "no stray files")


def test_buildtlib_library_serves_genbin(tool):
    # A game folder holding the example file deep down, after a file that defines another
    # type and before one that redefines a type of the example's (so ignored):
    # the library built from it turns the example's text back into the same file.
    example = vf.example_file()
    other = _type("cOther", 0x51, [_field("n", "cShort", 4)])
    write(tool.path("game", "a_first.bin"), _object_file([other]))
    write(tool.path("game", "levels", "one", "example.bin"), example)
    write(tool.path("game", "zz", "later.bin"),
           _object_file([_type("cCrate", 0x999, [_field("Name", "cInt")])]))
    library_name = os.path.join("..", "VLM.tl")  # beside the executable, where genbin looks
    expect_run(tool, ["buildtlib", "game", library_name], 0, _success(library_name))
    expect(read(tool.side("VLM.tl")) ==
           _library([other] + vf.example_types() + [_type("cCrate", 0x999, [])]), "library")

    expect_run(tool, ["gentext", os.path.join("game", "levels", "one", "example.bin"), "example.txt"], 0,
               b"Successfully wrote \"example.txt\".\r\n")
    expect_run(tool, ["genbin", "example.txt", "again.bin"], 0, b"Successfully wrote \"again.bin\".\r\n")
    expect(read(tool.path("again.bin")) == example, "genbin with the built library restores the file")
