"""dumptypes: the listing of a library's or an object file's types, and its failures."""
import os

from e2e_support import expect, expect_run, read, write

# The one-type table of the format's own example: type cA (hash 0x0063189E, signature 0)
# with a single cInt field x, encoding 0.
TABLE_CA = bytes.fromhex("01000000C2B1204F8C31000000008000000080100F0F0000802568500400")
HEADER = b"\x00\x00\x00\x00v002"
OBJECT_CA = bytes.fromhex("9E18630007000000" "05000000")
LISTING_CA = (b"cA hash=0x0063189E signature=0x00000000 fields=1\r\n"
              b"\tx hash=0x00000078 type=cInt single encoding=0\r\n")


def test_dumptypes_lists_object_file_and_library(tool):
    write(tool.path("level.bin"), HEADER + TABLE_CA + OBJECT_CA)
    expect_run(tool, ["dumptypes", "level.bin"], 0, b"Successfully wrote \"level.txt\".\r\n")
    expect(read(tool.path("level.txt")) == LISTING_CA, read(tool.path("level.txt")))

    write(tool.path("VLM.tl"), b"BILT" + TABLE_CA)
    expect_run(tool, ["DumpTypes", "VLM.tl", "types.txt"], 0, b"Successfully wrote \"types.txt\".\r\n")
    expect(read(tool.path("types.txt")) == LISTING_CA, read(tool.path("types.txt")))
    expect_run(tool, ["dumptypes", "VLM.tl"], 0, b"Successfully wrote \"VLM.tl.txt\".\r\n")


def test_dumptypes_failures(tool):
    cases = {
        "empty.bin": b"",
        "magic.tl": b"TLIB" + TABLE_CA,
        "cut.tl": b"BILT" + TABLE_CA[:20],
        "cut.bin": HEADER + TABLE_CA[:29],
        "seven.bin": HEADER[:7],
    }
    for name, data in cases.items():
        with tool.row(name=name):
            write(tool.path(name), data)
            expect_run(tool, ["dumptypes", name, "out.txt"], 1, b"Failed to load types.\r\n")
    expect(not os.path.exists(tool.path("out.txt")), "no output after a failure")
    expect_run(tool, ["dumptypes", "missing.tl"], 1, b"Failed to load \"missing.tl\".\r\n")


def test_dumptypes_names_unknown_types_from_hash_txt(tool):
    # cB has a field of type cMissing, which the table does not hold; Hash.txt names it.
    import vlmfixtures as fx
    missing = fx.CompositeType("cMissing", [])
    holder = fx.CompositeType("cB", [fx.Field("m", missing), fx.Field("n", "cInt", count=3)])
    write(tool.path("b.bin"), HEADER + fx.type_table([holder]))
    expect_run(tool, ["dumptypes", "b.bin"], 0, b"Successfully wrote \"b.txt\".\r\n")
    expect(b" type=0x%08X single" % fx.name_hash("cMissing") in read(tool.path("b.txt")), read(tool.path("b.txt")))
    with open(tool.side("Hash.txt"), "wb") as f:
        f.write(b"cMissing\r\n")
    expect_run(tool, ["dumptypes", "b.bin"], 0, b"Successfully wrote \"b.txt\".\r\n")
    listing = read(tool.path("b.txt"))
    expect(b"\tm hash=0x%08X type=cMissing single encoding=0\r\n" % fx.name_hash("m") in listing, listing)
    expect(b"\tn hash=0x%08X type=cInt array[3] encoding=0\r\n" % fx.name_hash("n") in listing, listing)
