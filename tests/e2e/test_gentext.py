"""gentext end to end: object files made by vlmfixtures, converted by the executable and
compared byte for byte with the text computed independently by vlmfixtures."""
import os
import random

import vlmfixtures as fx
from e2e_support import expect, expect_run, not_written, read, write

HERE = os.path.dirname(os.path.abspath(__file__))


def success(name):
    return b'Successfully wrote "%s".\r\n' % name.encode()


def convert(tool, types, objects, names=None, name="in.bin"):
    """Writes the object file, runs gentext on it and checks the text and the result."""
    if names is not None:
        names.install(tool.folder)
    write(tool.path(name), fx.object_file(types, objects))
    expected = fx.gentext(types, objects, names)
    out = name[:-4] + ".txt"
    expect_run(tool, ["gentext", name], 0, success(out))
    text = read(tool.path(out))
    if text != expected:
        for k, (a, b) in enumerate(zip(text.split(b"\n"), expected.split(b"\n"))):
            if a != b:
                raise AssertionError("line %d: got %r, expected %r" % (k + 1, a, b))
        raise AssertionError("length %d, expected %d" % (len(text), len(expected)))


CA = fx.CompositeType("cA", [fx.Field("x", "cInt")])


def test_gentext_example_file(tool):
    # The 50-byte file of one cA object, ID 7, x = 5, in both command forms.
    data = fx.object_file([CA], [fx.Obj(CA, 7, {"x": 5})])
    expect(len(data) == 50, "the example file is 50 bytes")
    write(tool.path("a.bin"), data)
    expect_run(tool, ["gentext", "a.bin"], 0, success("a.txt"))
    expect(read(tool.path("a.txt")) == b'cA 7 {\r\n\tx = "5"\r\n}\r\n', "text of the example file")
    os.remove(tool.path("a.txt"))
    expect_run(tool, ["a.bin"], 0, success("a.txt"))
    expect(read(tool.path("a.txt")) == b'cA 7 {\r\n\tx = "5"\r\n}\r\n', "text of the example file")


def test_gentext_text_written_in_pieces(tool):
    # A text of several megabytes goes out in pieces as it is generated: every byte
    # arrives, in order, and genbin turns it back into the same file.
    big = fx.CompositeType("cBig", [fx.Field("v", "cInt", count=fx.UNBOUNDED)])
    count = 1500000
    width = count.bit_length()
    header = fx.name_hash("cBig") | 1 << 32 | width << 64 | count << 69
    bits = 69 + width + 32 * count
    data = fx.HEADER + fx.type_table([big]) + header.to_bytes((bits + 7) // 8, "little")
    write(tool.path("big.bin"), data)
    expect_run(tool, ["gentext", "big.bin"], 0, success("big.txt"))
    expected = b'cBig 1 {\r\n\tv = [\r\n' + b'\t\t"0"\r\n' * count + b'\t]\r\n}\r\n'
    text = read(tool.path("big.txt"))
    expect(len(text) > 10000000, "fixture: a text of more than one piece")
    expect(text == expected, "text of %d bytes, expected %d" % (len(text), len(expected)))
    write(tool.side("VLM.tl"), fx.type_library([big]))
    expect_run(tool, ["genbin", "big.txt", "again.bin"], 0, b'Successfully wrote "again.bin".\r\n')
    expect(read(tool.path("again.bin")) == data, "genbin writes the same file back")


def test_gentext_text_format_example(tool):
    inner = fx.CompositeType("cExampleInner", [fx.Field("Enabled", "cBool")])
    example = fx.CompositeType("cExample", [fx.Field("Count", "cInt"), fx.Field("Label", "cString"),
                                            fx.Field("Inner", inner), fx.Field("Values", "cInt", count=fx.UNBOUNDED),
                                            fx.Field("Items", inner, count=fx.UNBOUNDED)])
    obj = fx.Obj(example, 1234, {"Count": 7, "Label": b'say "hi"', "Inner": {"Enabled": True},
                                 "Values": [1, 2], "Items": [{"Enabled": False}]})
    write(tool.path("example.bin"), fx.object_file([example, inner], [obj]))
    expect_run(tool, ["gentext", "example.bin"], 0, success("example.txt"))
    expected = (b'cExample 1234 {\r\n\tCount = "7"\r\n\tLabel = "say \\"hi\\""\r\n\tInner = {\r\n'
                b'\t\tEnabled = "true"\r\n\t}\r\n\tValues = [\r\n\t\t"1"\r\n\t\t"2"\r\n\t]\r\n'
                b'\tItems = [\r\n\t{\r\n\t\tEnabled = "false"\r\n\t}\r\n\t]\r\n}\r\n')
    expect(read(tool.path("example.txt")) == expected, "the text format's example")
    # An object whose ID is the hash of a listed name carries that name in its header.
    named = fx.Obj(example, fx.name_hash("Crate"), obj.values)
    convert(tool, [example, inner], [named], fx.Names(hash_txt=b"Crate\r\n"), "named.bin")
    header = read(tool.path("named.txt")).split(b"\r\n")[0]
    expect(header == b"cExample /* %d */ 'Crate' {" % fx.name_hash("Crate"), "named header %r" % header)


def test_gentext_output_names(tool):
    data = fx.object_file([CA], [fx.Obj(CA, 7, {"x": 5})])
    cases = [("level.bin", "level.txt"), ("LEVEL.BIN", "LEVEL.BIN.txt"), ("level.bin.bak", "level.bin.bak.txt"),
             (".bin", ".txt"), ("a", "a.txt"), ("bin", "bin.txt"), (os.path.join("sub", "x.bin"),
                                                                     os.path.join("sub", "x.txt"))]
    os.makedirs(tool.path("sub"))
    for source, target in cases:
        with tool.row(source=source):
            write(tool.path(source), data)
            expect_run(tool, ["gentext", source], 0, success(target))
            expect(os.path.exists(tool.path(target)), "%s gives %s" % (source, target))
    write(tool.path("in.bin"), data)
    expect_run(tool, ["gentext", "in.bin", "out.bin", "ignored"], 0, success("out.bin"))
    expect(read(tool.path("out.bin")) == b'cA 7 {\r\n\tx = "5"\r\n}\r\n', "explicit output name")


def test_gentext_failures(tool):
    good_table = fx.type_table([CA])
    # Two fields of one name hash but different types: loading succeeds, and the writer
    # finds the first field's value for the second field and refuses it.
    clash = fx.CompositeType("cClash", [fx.Field("v", "cInt"), fx.Field("v", "cBool")])
    w = fx.BitWriter()
    w.u32(clash.name_hash)
    w.u32(1)
    w.u32(5)
    w.bits(1, 1)
    self_type = fx.CompositeType("cSelf")
    self_type.add(fx.Field("again", self_type))
    w_self = fx.BitWriter()
    w_self.u32(self_type.name_hash)
    w_self.u32(1)
    w_self.u32(0)
    empty = fx.CompositeType("cEmpty")
    holder = fx.CompositeType("cHolder", [fx.Field("list", empty, count=fx.UNBOUNDED)])
    w_many = fx.BitWriter()
    w_many.u32(holder.name_hash)
    w_many.u32(1)
    w_many.varuint(0x7FFFFFFF)
    w_many.u32(0)
    loads = [
        b"",
        b"\x00\x00\x00\x00v00",
        b"\x00\x00\x00\x01v002" + good_table,
        b"\x00\x00\x00\x00v003" + good_table,
        fx.HEADER,
        fx.HEADER + b"\x00\x00\x00",
        fx.HEADER + good_table[:-3],
        fx.HEADER + good_table + b"\x9E\x18\x63\x00\x07\x00\x00\x00\x05\x00\x00",
        fx.HEADER + good_table + b"\x00\x00\x00\x00\x07\x00\x00\x00\x05\x00\x00\x00",
        fx.HEADER + fx.type_table([self_type]) + w_self.data(),
        fx.HEADER + fx.type_table([holder, empty]) + w_many.data(),
    ]
    write(tool.path("out.txt"), b"keep me")
    for k, data in enumerate(loads):
        with tool.row(k=k):
            write(tool.path("bad.bin"), data)
            expect_run(tool, ["gentext", "bad.bin"], 1, b"Failed to load objects.\r\n")
            expect(not os.path.exists(tool.path("bad.txt")), "case %d: no output" % k)
            expect_run(tool, ["gentext", "bad.bin", "out.txt"], 1, b"Failed to load objects.\r\n")
            expect(read(tool.path("out.txt")) == b"keep me", "case %d: existing output untouched" % k)
    expect_run(tool, ["gentext", "missing.bin"], 1, b'Failed to load "missing.bin".\r\n')
    expect(not os.path.exists(tool.path("missing.txt")), "no output for a missing input")
    expect_run(tool, ["gentext", "missing.bin", "out.txt"], 1, b'Failed to load "missing.bin".\r\n')
    write(tool.path("clash.bin"), fx.HEADER + fx.type_table([clash]) + w.data())
    expect_run(tool, ["gentext", "clash.bin", "out.txt"], 1, b"Failed to generate text.\r\n")
    expect(read(tool.path("out.txt")) == b"keep me", "existing output untouched")
    write(tool.path("a.bin"), fx.object_file([CA], [fx.Obj(CA, 7, {"x": 5})]))
    target = os.path.join("no such folder", "a.txt")
    expect_run(tool, ["gentext", "a.bin", target], 1, b'Failed to write "%s".\r\n' % target.encode(),
               not_written(target, "its folder does not exist"))
    os.makedirs(tool.path("a folder.txt"))
    expect_run(tool, ["gentext", "a.bin", "a folder.txt"], 1, b'Failed to write "a folder.txt".\r\n',
               not_written("a folder.txt", "it is a folder"))
    expect(os.path.isdir(tool.path("a folder.txt")), "the folder in the way stays")
    # A file of the header and an empty table converts to an empty text.
    write(tool.path("empty.bin"), fx.HEADER + b"\x00\x00\x00\x00")
    expect_run(tool, ["gentext", "empty.bin"], 0, success("empty.txt"))
    expect(read(tool.path("empty.txt")) == b"", "empty text")


def test_gentext_every_type_and_encoding(tool):
    rng = random.Random(20261213)
    every = fx.CompositeType("cEvery", fx.every_type_fields())
    inner = fx.CompositeType("cInner", [fx.Field("Flag", "cBool"), fx.Field("Pos", "cVector3", encoding=8),
                                        fx.Field("Tags", "cStringHash", count=3)])
    middle = fx.CompositeType("cMiddle", [fx.Field("Inner", inner), fx.Field("Inners", inner, count=fx.UNBOUNDED),
                                          fx.Field("Empty", fx.CompositeType("cNothing")),
                                          fx.Field("Handle", "cGameObjectHnd")])
    nothing = middle.fields[2].type
    outer = fx.CompositeType("cOuter", [fx.Field("Middle", middle), fx.Field("Middles", middle, count=5),
                                        fx.Field("Every", every, count=fx.UNBOUNDED)])
    types = [every, inner, middle, nothing, outer]
    objects = [fx.Obj(every, rng.getrandbits(32), fx.random_values(every, rng)) for _ in range(6)]
    objects += [fx.Obj(outer, k, fx.random_values(outer, rng)) for k in range(4)]
    objects.append(fx.Obj(nothing, 0, {}))
    convert(tool, types, objects)


def test_gentext_values_at_the_edges(tool):
    f = fx.Field
    edge = fx.CompositeType("cEdge", [
        f("i", "cInt"), f("b", "cByte"), f("ub", "cByte", encoding=1, int_range=(0, 255, 1)),
        f("s", "cShort"), f("us", "cShort", encoding=1, int_range=(0, 65535, 1)),
        f("f", "cFloat", count=fx.UNBOUNDED), f("q", "cQuat", encoding=7), f("v4", "cVector3", encoding=4),
        f("v5", "cVector3", encoding=5), f("v6", "cVector3", encoding=6), f("v8", "cVector3", encoding=8),
        f("r", "cFloat", encoding=2, float_range=(0.0, 10.0, 0.5)),
        f("z", "cByte", encoding=1, int_range=(5, 5, 1)),
        f("span", "cInt", count=fx.UNBOUNDED, encoding=1, int_range=(-2000000000, 2000000000, 3)),
        f("str", "cString", count=fx.UNBOUNDED), f("lock", "cUILockFlag", count=fx.UNBOUNDED),
        f("one", "cArsonShaderPassIndependentOptions"), f("wide", "cWorldPhysicsObjType"),
        f("h", "cGameObjectHnd", count=2)])
    inf = float("inf")
    obj = fx.Obj(edge, 4294967295, {
        "i": 0x80000000, "b": 0x80, "ub": 255, "s": 0x8000, "us": 65535,
        "f": [0.1234567, 0.00001, 1e20, -0.0, 123456.0, 1234567.0, inf, -inf, 3.4028234663852886e38, 1e-45],
        "q": (1.0, 0.0, -1.0, 2.0), "v4": (0.0, 900.0, -6000.0), "v5": (10.0, 0.05, 5.0), "v6": (0.1, 20.0, 3.3),
        "v8": (1.0, -2.0, 3.14159), "r": 3.3, "z": 5,
        "span": [-2000000000, -1, 0, 147483646, 147483650, 2000000000],
        "str": [b"", b"plain", b"it's \"quoted\" \\ back", b"\t\n\r\x08\x0c\x01\x1f\x7f",
                b"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", b"bad \xc3 \xff\xfe \xe2\x82 \xed\xa0\x80 \xc0\x80",
                b"x" * 300],
        "lock": list(range(32)), "one": 1, "wide": 0x7FFFFFFF, "h": [(0, 0), (0xFFFFFFFF, 0x80000000)]})
    convert(tool, [edge], [obj])


def dictionary_fixture():
    item = fx.CompositeType("cItem", [fx.Field("Id", "cHash"), fx.Field("Text", "cTextID"),
                                      fx.Field("Sound", "cStringHash"), fx.Field("Ref", "cStringHashRef"),
                                      fx.Field("Target", "cPointer", count=fx.UNBOUNDED)])
    h = fx.name_hash
    objects = [
        fx.Obj(item, h("Barrel"), {"Id": h("Barrel"), "Text": h("TXT_HELLO"), "Sound": h("cItem"),
                                   "Ref": h("it's \"odd\"\t\\"), "Target": [0, h("Barrel"), 77, 5]}),
        fx.Obj(item, 77, {"Id": h("caf\u00e9"), "Text": 12345, "Sound": h("TXT_HELLO"), "Ref": h("Nameless"),
                          "Target": [h("cItem"), 1]}),
        fx.Obj(item, 5, {"Id": h(b"bad \xff name"), "Text": 0, "Sound": 0, "Ref": 0, "Target": []}),
    ]
    hash_txt = (b"Barrel\r\nTXT_HELLO\n\nit's \"odd\"\t\\\rcaf\xc3\xa9\r\n\xef\xbb\xbfBOM\nbad \xff name\n")
    ids = fx.string_table([(h("TXT_HELLO"), b"Hello from ids"), (h("cItem"), b"ids says item")])
    en = fx.string_table([(h("TXT_HELLO"), b"Hello,\r\n \"world\" \xff"), (12345, b"twelve thousand"),
                          (h("Barrel"), b"a barrel")])
    return [item], objects, hash_txt, ids, en


def test_gentext_dictionaries(tool):
    types, objects, hash_txt, ids, en = dictionary_fixture()
    # Without any dictionary file: numbers, and every reference an external object.
    convert(tool, types, objects, None, "plain.bin")
    text = read(tool.path("plain.txt"))
    expect(b"'" not in text.replace(b"it's", b""), "no names without dictionaries")
    expect(b"//NULL" not in text and b"//External object" in text, "no NULL without dictionaries")
    # All three files.
    convert(tool, types, objects, fx.Names(hash_txt, ids, en), "named.bin")
    text = read(tool.path("named.txt"))
    expect(b"cItem /* %d */ 'Barrel' {" % fx.name_hash("Barrel") in text, "named object header")
    expect(b'"@0" //NULL' in text, "NULL for a reference to 0")
    expect(b"//External object" in text, "external object")
    expect(b"//Hello,\\r\\n \"world\" \\xFF" in text, "localised comment on one line")
    # Each file on its own, and a malformed table beside a good one.
    for names in (fx.Names(hash_txt=hash_txt), fx.Names(ids=ids), fx.Names(en=en),
                  fx.Names(hash_txt=b""), fx.Names(ids=ids[:10], en=en), fx.Names(ids=b"\x00\x00\x00\x00")):
        with tool.row(names=names):
            for name in (fx.HASH_TXT, fx.STRING_TABLE_IDS, fx.STRING_TABLE_EN):
                if os.path.exists(tool.side(name)):
                    os.remove(tool.side(name))
            convert(tool, types, objects, names, "part.bin")


def test_gentext_string_table_offsets(tool):
    item = fx.CompositeType("cT", [fx.Field("t", "cHash", count=fx.UNBOUNDED)])
    table = bytearray(fx.string_table([(1, b"one"), (2, b"two"), (3, b"three")]))
    # Key 2 points past the end of the file, key 3 at an unterminated tail.
    table += b"tail"
    table[4 + 12 + 4:4 + 12 + 8] = (len(table)).to_bytes(4, "little")
    table[4 + 12 + 8:4 + 12 + 12] = (len(table) - 4).to_bytes(4, "little")
    convert(tool, [item], [fx.Obj(item, 1, {"t": [1, 2, 3, 4]})], fx.Names(en=bytes(table)))
    text = read(tool.path("in.txt"))
    expect(b'"1" //one\r\n\t\t"2"\r\n\t\t"3" //tail\r\n' in text, "offsets outside the file give no name")


def test_gentext_nesting_limit(tool):
    for levels, ok in ((1024, True), (1025, False)):
        with tool.row(levels=levels):
            chain = [fx.CompositeType("cLink%d" % k) for k in range(levels)]
            for a, b in zip(chain, chain[1:]):
                a.add(fx.Field("next", b))
            chain[-1].add(fx.Field("end", "cBool"))
            values = {"end": True}
            for _ in range(levels - 1):
                values = {"next": values}
            objects = [fx.Obj(chain[0], 1, values)]
            if ok:
                convert(tool, chain, objects, None, "deep.bin")
            else:
                write(tool.path("deeper.bin"), fx.object_file(chain, objects))
                expect_run(tool, ["gentext", "deeper.bin"], 1, b"Failed to load objects.\r\n")


def test_gentext_example_in_repository(tool):
    example = os.path.join(HERE, "..", "..", "examples", "example.bin")
    expect(read(example) == fx.example_file(), "examples/example.bin is vlmfixtures.example_file()")
    convert(tool, fx.example_types(), fx.example_objects(), None, "example.bin")


GENTEXT_HELP = (b"Generate text from bin file\n<Input file> [output file]\n<Input file> - Input .bin file\n"
                b"[output file] - Output text file, defaults to inputfile.txt\n")


def test_gentext_jobs(tool):
    # A file large enough to be split over threads: the same text with any count of
    # threads, in either order of the options; the same failure for a damaged part.
    # Objects of whole bytes (fixed-width fields only), so that the file is a few distinct
    # objects' bytes repeated and its text their texts repeated.
    record = fx.record_type()
    rng = random.Random(17)
    table = fx.HEADER + fx.type_table([record])
    pieces = []
    for k in range(50):
        obj = fx.Obj(record, k + 1, fx.random_values(record, rng))
        pieces.append((fx.object_file([record], [obj])[len(table):], fx.gentext([record], [obj])))
    picks = [rng.randrange(len(pieces)) for _ in range(30000)]
    data = table + b"".join(pieces[i][0] for i in picks)
    expected = b"".join(pieces[i][1] for i in picks)
    expect(len(data) > 3 * 256 * 1024, "fixture: a file of more than three parts (%d bytes)" % len(data))
    write(tool.path("many.bin"), data)
    for options in (["--jobs", "1"], ["--jobs", "2"], ["--jobs", "3"], [], ["--LOSSLESS", "--jobs", "2"]):
        with tool.row(options=" ".join(options)):
            expect_run(tool, ["gentext"] + options + ["many.bin", "out.txt"], 0, success("out.txt"))
            if "--LOSSLESS" not in options:
                expect(read(tool.path("out.txt")) == expected, "the text")
    lossless = read(tool.path("out.txt"))
    expect_run(tool, ["gentext", "--lossless", "--jobs", "1", "many.bin", "out.txt"], 0, success("out.txt"))
    expect(read(tool.path("out.txt")) == lossless, "lossless text on two threads")
    # A damaged object in the last quarter: the tool says what one thread says.
    damaged = bytearray(data)
    damaged[len(data) * 7 // 8:len(data) * 7 // 8 + 64] = b"\xa5" * 64
    write(tool.path("damaged.bin"), bytes(damaged))
    for jobs in ("1", "2"):
        with tool.row(jobs=jobs):
            expect_run(tool, ["gentext", "--jobs", jobs, "damaged.bin", "bad.txt"], 1, b"Failed to load objects.\r\n")
            expect(not os.path.exists(tool.path("bad.txt")), "no text for a damaged file")
    for options in (["--jobs"], ["--jobs", "0"], ["--jobs", "two"], ["--jobs", "2x"], ["--jobs", "-1"]):
        with tool.row(options=" ".join(options)):
            expect_run(tool, ["gentext"] + options + ["many.bin"], 2, GENTEXT_HELP)
