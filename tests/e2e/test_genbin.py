"""genbin: text files back to object files with the types of VLM.tl beside the executable;
its result lines, exit statuses and output files."""
import os
import random
import re

import vlmfixtures as vf
from e2e_support import expect, expect_run, not_written, read, write

HEADER = b"\x00\x00\x00\x00v002"

LIB_MISSING = b"Failed to load VLM.tl, make sure it's in the same folder as VLMBinTool.exe.\r\n"
LIB_BAD = b"Failed to parse VLM.tl, try rebuilding it with -buildtlib <VLM install path>\r\n"
SERIALIZE_FAILED = b"Failed to serialize objects.\r\n"


def type_table(layouts):
    """layouts: (name, [(field name, type name, maximum count)]) with raw encodings."""
    return vf.type_table(vf.types_from_layouts(layouts))


TYPES = [
    ("cA", [("x", "cInt", 0)]),
    ("cUnused", [("u", "cInt", 0)]),
    ("cItem", [("Count", "cInt", 0), ("Link", "cPointer", 0), ("Tags", "cInt", 4)]),
    ("cNest", [("Child", "cNest", 0)]),
    ("cTree", [("Kids", "cTree", 0xFFFFFFFF)]),
]


def install_library(tool, types=TYPES):
    with open(tool.side("VLM.tl"), "wb") as f:
        f.write(b"BILT" + type_table(types))


def wrote(path):
    return b"Successfully wrote \"" + path.encode("utf-8") + b"\".\r\n"


# cA 7 with x = 5: the header, the 30-byte table of cA and the object.
CA_IMAGE = HEADER + type_table(TYPES[:1]) + bytes.fromhex("9E186300 07000000 05000000")


def test_genbin_library_is_checked_first(tool):
    # Without a library beside the executable nothing else is looked at, not even a
    # library in the current folder or the input's.
    write(tool.path("VLM.tl"), b"BILT" + type_table(TYPES))
    expect_run(tool, ["genbin", "missing.txt"], 1, LIB_MISSING)
    write(tool.side("VLM.tl"), b"BILX" + type_table(TYPES))
    expect_run(tool, ["genbin", "missing.txt"], 1, LIB_BAD)
    write(tool.side("VLM.tl"), b"BIL")
    expect_run(tool, ["genbin", "missing.txt"], 1, LIB_BAD)
    install_library(tool)
    expect_run(tool, ["genbin", "missing.txt"], 1, b"Failed to load \"missing.txt\".\r\n")
    expect(not os.path.exists(tool.path("missing.bin")), "no output for a failed run")


def test_genbin_writes_the_object_file(tool):
    install_library(tool)
    write(tool.path("level.txt"), b"// one object\r\ncA 7\r\n{\r\n  x = \"5\"\r\n}\r\n")
    expect_run(tool, ["genbin", "level.txt"], 0, wrote("level.bin"))
    expect(read(tool.path("level.bin")) == CA_IMAGE, "level.bin: %r" % read(tool.path("level.bin")))

    # The extension form, and an explicit output that replaces an existing file.
    write(tool.path("out.bin"), CA_IMAGE[:8] + b"old content that is longer than the new one" * 10)
    expect_run(tool, ["level.txt", "out.bin"], 0, wrote("out.bin"))
    expect(read(tool.path("out.bin")) == CA_IMAGE, "out.bin replaced")

    # An output that cannot be created.
    expect_run(tool, ["genbin", "level.txt", "no/such/folder/x.bin"], 1,
               b"Failed to write \"no/such/folder/x.bin\".\r\n", not_written("no/such/folder/x.bin", "its folder does not exist"))


def test_genbin_output_names(tool):
    install_library(tool)
    for name, output in (("LEVEL.TXT", "LEVEL.TXT.bin"), ("notes", "notes.bin"), ("a", "a.bin"),
                         ("x.txt.txt", "x.txt.bin"), (".txt", ".bin")):
        with tool.row(name=name):
            write(tool.path(name), b"")
            expect_run(tool, ["genbin", name], 0, wrote(output))
            expect(read(tool.path(output)) == HEADER + b"\x00\x00\x00\x00", "%s: empty object file" % output)


def test_genbin_non_ascii_input_name(tool):
    # The Windows build declares UTF-8 as its narrow code page, so the UTF-8 name arrives
    # intact there too.
    install_library(tool)
    name = "z\u00fcge_\u6d4b\u8bd5.txt"
    write(tool.path(name), b"cA 7 { x = \"5\" }")
    expect_run(tool, ["genbin", name, "out.bin"], 0, wrote("out.bin"))
    expect(read(tool.path("out.bin")) == CA_IMAGE, "non-ASCII input read")
    expect_run(tool, ["genbin", name], 0, wrote("z\u00fcge_\u6d4b\u8bd5.bin"))
    expect(read(tool.path("z\u00fcge_\u6d4b\u8bd5.bin")) == CA_IMAGE, "non-ASCII output written")


def test_genbin_zero_byte_is_an_error(tool):
    # A zero byte does not end the text quietly, with the objects after it lost.
    install_library(tool)
    write(tool.path("z.txt"), b"cA 7 { x = \"5\" }\r\n\x00 cA 8 { x = \"6\" }")
    expect_run(tool, ["genbin", "z.txt"], 1,
               b"Failed to load objects.\r\n(1) Error: Zero byte in the text; the text must be UTF-8.\n\r\n")
    expect(not os.path.exists(tool.path("z.bin")), "no output for a failed run")


def test_genbin_parse_failures(tool):
    install_library(tool)
    cases = [
        (b"cMissing 1 {}", b"(0) Error: Unknown type: \"cMissing\".\n"),
        (b"cItem 1 {\r\n  Count = 5\r\n}", b"(1) Error: Expected string, got number.\n"),
        (b"cItem 1 {\n Tags = [\"1\" \"2\" \"3\" \"4\" \"5\"] }", b"(1) Error: Exceeded maximum array size of 4.\n"),
        (b"cA 1 {\n x = \"1\"\n", b"(2) Error: Expected identifier or '}', got <EOF>.\n"),
        (b"cA 1.5 {}", b"(0) Error: Expected integer, got float.\n"),
        # Nesting far beyond the limit fails cleanly, at the level past it.
        (b"cNest 1 {" + b" Child = {" * 100000, b"(0) Error: Nesting deeper than 1024 levels.\n"),
    ]
    write(tool.path("bad.bin"), b"keep me")
    for text, message in cases:
        with tool.row(text=text):
            write(tool.path("bad.txt"), text)
            expect_run(tool, ["genbin", "bad.txt"], 1, b"Failed to load objects.\r\n" + message + b"\r\n")
            expect(read(tool.path("bad.bin")) == b"keep me", "a failed run leaves the output alone")


def tree_text(levels):
    """An object whose composites nest `levels` deep: the object's own fields are level 1."""
    return (b"cTree 1 {" + b"\r\nKids = [ {" * (levels - 1) + b" Kids = [ ]" + b" } ]" * (levels - 1)
            + b" }\r\n")


def test_genbin_nesting_limit(tool):
    # The deepest nesting allowed is written, and reads back through gentext; one level
    # more is refused at the brace that opens it.
    install_library(tool)
    write(tool.path("deep.txt"), tree_text(1024))
    expect_run(tool, ["genbin", "deep.txt"], 0, wrote("deep.bin"))
    expect_run(tool, ["gentext", "deep.bin", "again.txt"], 0, wrote("again.txt"))
    expect_run(tool, ["genbin", "again.txt"], 0, wrote("again.bin"))
    expect(read(tool.path("again.bin")) == read(tool.path("deep.bin")), "deep file round trip")
    write(tool.path("deeper.txt"), tree_text(1025))
    expect_run(tool, ["genbin", "deeper.txt"], 1,
               b"Failed to load objects.\r\n(1024) Error: Nesting deeper than 1024 levels.\n\r\n")


def test_genbin_serialize_failures(tool):
    install_library(tool)
    write(tool.path("out.bin"), b"keep me")
    # Objects that leave a field of their type without a value (there are no defaults).
    # Standard error names the object (its ID, its type, the line where it starts) and the
    # field.
    for text, where in ((b"cItem 1 { Count = \"1\" Link = \"@2\" }", b"(0) Error: Failed to serialize object 1 of "
                         b"type cItem, field cItem::Tags: no value is given.\n"),
                        (b"cA 1 { }", b"(0) Error: Failed to serialize object 1 of type cA, field cA::x: no value is "
                         b"given.\n"),
                        (b"cItem 1 {\n Link = cA 2 {\n } }", b"(0) Error: Failed to serialize object 1 of type "
                         b"cItem, field cItem::Count: no value is given.\n")):
        with tool.row(text=text):
            write(tool.path("in.txt"), text)
            expect_run(tool, ["genbin", "in.txt", "out.bin"], 1, SERIALIZE_FAILED, where)
            expect(read(tool.path("out.bin")) == b"keep me", "a failed run leaves the output alone")
    write(tool.path("in.txt"), b"cA 1 { }")
    expect_run(tool, ["genbin", "in.txt"], 1, SERIALIZE_FAILED,
               b"(0) Error: Failed to serialize object 1 of type cA, field cA::x: no value is given.\n")
    expect(not os.path.exists(tool.path("in.bin")), "no output for a failed run")
    # Objects are serialized as they are parsed, yet a parse error after an object that
    # cannot be serialized is what the run reports, and a failure to serialize after
    # good objects still fails the run.
    write(tool.path("in.txt"), b"cA 1 { }\r\ncA 2 { x = \"1\" }\r\ncA 3 { y = \"2\" }\r\n")
    expect_run(tool, ["genbin", "in.txt"], 1,
               b"Failed to load objects.\r\n(2) Error: Unknown field cA::y.\n\r\n")
    write(tool.path("in.txt"), b"cA 1 { x = \"1\" }\r\ncA 2 { x = \"2\" }\r\ncA 3 { }\r\n")
    expect_run(tool, ["genbin", "in.txt"], 1, SERIALIZE_FAILED,
               b"(2) Error: Failed to serialize object 3 of type cA, field cA::x: no value is given.\n")
    expect(not os.path.exists(tool.path("in.bin")), "no output for a failed run")


def test_genbin_inline_object_becomes_top_level(tool):
    install_library(tool)
    write(tool.path("in.txt"), b"cItem 1 { Tags = [ ] Link = cA 'Crate' { x = \"3\" } Count = \"-2\" }\r\n")
    expect_run(tool, ["genbin", "in.txt"], 0, wrote("in.bin"))
    crate = vf.name_hash("Crate")
    bits = vf.BitWriter()
    table = type_table([TYPES[2], TYPES[0]])
    bits.u32(vf.name_hash("cItem"))
    bits.u32(1)
    bits.u32(0xFFFFFFFE)   # Count
    bits.u32(crate)        # Link
    bits.varuint(0)        # Tags
    bits.u32(vf.name_hash("cA"))
    bits.u32(crate)
    bits.u32(3)
    expected = HEADER + table + bits.data()
    expect(read(tool.path("in.bin")) == expected, "in.bin: %r" % read(tool.path("in.bin")))


# ---------------------------------------------------------------------------------------
# Round trips: an object file through gentext and genbin comes back bit for bit whenever
# its values print exactly (integers, hashes, strings, flags, handles, floats of six
# digits, quantised values).

import random  # noqa: E402

INT_RANGES = {"cByte": [(0, 200, 1), (-100, 27, 3)], "cShort": [(0, 40000, 7), (-300, 300, 1)],
              "cInt": [(-1000000, 1000000, 5), (0, 0x7FFFFFFF, 1)]}
FLOAT_RANGES = [(-10.0, 10.0, 0.25), (0.0, 100.0, 0.1)]
# Types that ignore the encoding get a few, the range encodings among them.
ANY_ENCODINGS = (0, 1, 2, 3)


def builtin_fields():
    """A field of every built-in type in every encoding it has, and arrays of each."""
    fields = []
    for t in vf.BUILTIN_TYPES:
        encodings = vf.ENCODINGS[t] if vf.ENCODINGS[t] != vf.ANY_ENCODING else ANY_ENCODINGS
        singles = []
        for enc in encodings:
            if enc == 1 and t in INT_RANGES:
                for i, int_range in enumerate(INT_RANGES[t]):
                    singles.append(("%s_%d_%d" % (t, enc, i), enc, {"int_range": int_range}))
            elif enc == 2 and t in ("cFloat", "cAngle"):
                for i, float_range in enumerate(FLOAT_RANGES):
                    singles.append(("%s_%d_%d" % (t, enc, i), enc, {"float_range": float_range}))
            else:
                singles.append(("%s_%d" % (t, enc), enc, {}))
        for name, enc, ranges in singles:
            fields.append(vf.Field(name, t, 0, enc, **ranges))
        # Arrays in the last encoding, of any length and of at most 3 elements.
        name, enc, ranges = singles[-1]
        fields.append(vf.Field(t + "_list", t, vf.UNBOUNDED, enc, **ranges))
        fields.append(vf.Field(t + "_few", t, 3, enc, **ranges))
    return fields


def make_types():
    """Every built-in type and encoding, arrays, composites nested three levels deep, a
    type holding arrays of itself, a type without fields; and two types nobody uses."""
    empty = vf.CompositeType("cEmpty", signature=0x11111111)
    inner = vf.CompositeType("cInner", [vf.Field("a", "cInt"), vf.Field("b", "cString"),
                                        vf.Field("v", "cVector3", 0, 4)], signature=0x22222222)
    mid = vf.CompositeType("cMid", [vf.Field("inner", inner), vf.Field("inners", inner, vf.UNBOUNDED),
                                    vf.Field("pair", inner, 2), vf.Field("empty", empty)])
    outer = vf.CompositeType("cOuter", [vf.Field("mid", mid), vf.Field("mids", mid, vf.UNBOUNDED),
                                        vf.Field("tag", "cHash")])
    node = vf.CompositeType("cNode", [vf.Field("id", "cInt")])
    node.add(vf.Field("kids", node, vf.UNBOUNDED))
    every = vf.CompositeType("cEvery", builtin_fields() + [vf.Field("outer", outer), vf.Field("node", node)],
                             signature=0xDEADBEEF)
    unused = [vf.CompositeType("cUnused", [vf.Field("u", "cInt")]),
              vf.CompositeType("cSpare", [vf.Field("inner", inner)])]
    return [every, outer, mid, inner, empty, node], unused


def encoded(field, value):
    w = vf.BitWriter()
    vf.encode_value(w, field, value)
    return w.position, w.value


def prints_exactly(field, value):
    """Whether the float value, printed with six digits as the text holds it and read
    back, encodes to the same bits. Quantised forms that round to the nearest step hold
    most values; the packed vector, which cuts its mantissa, holds fewer."""
    held = vf.read_back(field, value)
    components = (held,) if vf.FLOAT_COUNTS[field.type_name] == 1 else held
    reparsed = tuple(vf.f32(float(vf.format_g(x))) for x in components)
    return encoded(field, value) == encoded(field, reparsed if len(reparsed) > 1 else reparsed[0])


def random_builtin(field, rng):
    while True:
        value = vf.random_value(field.type_name, field, rng)
        if field.type_name not in vf.FLOAT_COUNTS or prints_exactly(field, value):
            return value


def make_values(type, rng, depth=0):
    values = {}
    for field in type.fields:
        def one():
            if field.is_builtin:
                return random_builtin(field, rng)
            return make_values(field.type, rng, depth + 1)
        if field.count == 0:
            values[field.name] = one()
        else:
            limit = 3 if field.count == vf.UNBOUNDED else field.count
            if depth >= 3 and not field.is_builtin:
                limit = 0
            values[field.name] = [one() for _ in range(rng.randint(0, limit))]
    return values


def reached_types(objects):
    """The types an object file of these objects holds: depth first, each type before the
    types of its fields, in the order first met."""
    order, seen = [], set()

    def walk(type):
        if type.name_hash in seen:
            return
        seen.add(type.name_hash)
        order.append(type)
        for field in type.fields:
            if not isinstance(field.type, str):
                walk(field.type)
    for obj in objects:
        walk(obj.type)
    return order


def make_objects(types, seed):
    rng = random.Random(seed)
    by_name = {t.name: t for t in types}
    objects = []
    for object_id in (0, 0xFFFFFFFF, vf.name_hash("Crate 01"), 17):
        objects.append(vf.Obj(by_name[b"cEvery"], object_id, make_values(by_name[b"cEvery"], rng)))
    # Hashes and references that a dictionary can name.
    first = objects[0].values
    first[b"cHash_0"] = vf.name_hash("Door")
    first[b"cStringHash_1"] = vf.name_hash("it's \"quoted\"")
    first[b"cTextID_2"] = vf.name_hash("\u00e9t\u00e9")
    first[b"cPointer_0"] = vf.name_hash("Crate 01")
    first[b"cPointer_list"] = [vf.name_hash("Crate 01"), 17, vf.name_hash("Door")]
    # Objects of types that the first ones reach, and one whose type comes first.
    objects.insert(0, vf.Obj(by_name[b"cMid"], 5, make_values(by_name[b"cMid"], rng)))
    objects.append(vf.Obj(by_name[b"cEmpty"], 6))
    objects.append(vf.Obj(by_name[b"cNode"], 7, make_values(by_name[b"cNode"], rng)))
    return objects


def round_trip(tool, seed, names=None):
    types, unused = make_types()
    objects = make_objects(types, seed)
    image = vf.object_file(reached_types(objects), objects)
    # The library holds more types than the file, in another order.
    library = types + unused
    random.Random(seed).shuffle(library)
    write(tool.side("VLM.tl"), vf.type_library(library))
    if names is not None:
        names.install(tool.folder)

    write(tool.path("in.bin"), image)
    expect_run(tool, ["gentext", "in.bin", "in.txt"], 0, wrote("in.txt"))
    expect_run(tool, ["genbin", "in.txt", "out.bin"], 0, wrote("out.bin"))
    expect(read(tool.path("out.bin")) == image, "seed %d: gentext then genbin changed the file" % seed)

    # The text as the format describes it gives the same file, whoever wrote the text.
    write(tool.path("model.txt"), vf.gentext(reached_types(objects), objects, names))
    expect_run(tool, ["genbin", "model.txt"], 0, wrote("model.bin"))
    expect(read(tool.path("model.bin")) == image, "seed %d: genbin of the expected text" % seed)


def test_genbin_round_trip_every_type_and_encoding(tool):
    for seed in (1, 2, 3):
        with tool.row(seed=seed):
            round_trip(tool, seed)


def test_genbin_round_trip_with_names(tool):
    # With a dictionary the text shows names: object names in the header lines,
    # hash values and references as extended identifiers.
    names = [b"Crate 01", b"Door", b"it's \"quoted\"", b"\xc3\xa9t\xc3\xa9"]
    types, _ = make_types()
    hash_txt = b"\r\n".join(names + [t.name for t in types]) + b"\r\n"
    round_trip(tool, 4, vf.Names(hash_txt=hash_txt))


GENBIN_HELP = (b"Generate bin from text file\n<Input file> [output file]\n<Input file> - Input .txt file\n"
               b"[output file] - Output bin file, defaults to inputfile.bin\n")


def test_genbin_jobs(tool):
    # A text large enough to be cut into parts for several threads: the same object file,
    # result line and warnings (in their order) with any count of threads, also with
    # objects only the parser reads among them (a value it changes, with a warning) and
    # a cut inside a comment; the same message, with the whole file's line,
    # for an error far into the text.
    record = vf.record_type()
    write(tool.side("VLM.tl"), vf.type_library([record]))
    rng = random.Random(29)
    objects = [vf.Obj(record, k + 1, vf.random_values(record, rng, exact=True)) for k in range(60)]
    texts = [vf.gentext([record], [obj]) for obj in objects]
    picks = [rng.randrange(len(objects)) for _ in range(18000)]
    text = b"".join(texts[i] for i in picks)
    expect(len(text) > 3 * 1024 * 1024, "fixture: a text of more than three parts (%d bytes)" % len(text))
    expected = vf.object_file([record], [objects[i] for i in picks])
    write(tool.path("many.txt"), text)
    for options in (["--jobs", "1"], ["--jobs", "2"], ["--JOBS", "3"], []):
        with tool.row(options=" ".join(options)):
            expect_run(tool, ["genbin"] + options + ["many.txt", "out.bin"], 0, wrote("out.bin"))
            expect(read(tool.path("out.bin")) == expected, "the object file")
    # Objects for the parser (a value it wraps, with a warning) and a comment that looks
    # like the end of an object, spread over the parts.
    warned = re.sub(rb'\tId = "[^"]*"', b'\tId = "4294967301"', texts[picks[0]], count=1)
    comment = b"/* not an object:\n}\ncRecord 5 {\n}\n*/\n"
    mixed = bytearray()
    for k, i in enumerate(picks):
        if k % 997 == 500:
            mixed += warned
        elif k % 1499 == 700:
            mixed += comment
        mixed += texts[i]
    mixed = bytes(mixed)
    write(tool.path("mixed.txt"), mixed)
    results = []
    for jobs in ("1", "2", "3"):
        with tool.row(jobs=jobs):
            code, out, err = tool.run("genbin", "--jobs", jobs, "mixed.txt", "mixed.bin")
            expect(code == 0 and out == wrote("mixed.bin"), "converted: %d %r %r" % (code, out, err[:300]))
            expect(err.count(b"warning") >= 10, "the warnings of the changed values: %r" % err[:300])
            results.append((out, err, read(tool.path("mixed.bin"))))
    expect(results[1] == results[0] and results[2] == results[0], "the same result on one, two and three threads")
    # An error near the end: the same message with the same line.
    at = mixed.index(b"\ncRecord ", len(mixed) * 7 // 8) + 1
    broken = mixed[:at] + b"cRecord 1 {\n\tNope = \"1\"\n}\n" + mixed[at:]
    write(tool.path("broken.txt"), broken)
    line = broken[:broken.index(b"\tNope")].count(b"\n")
    for jobs in ("1", "2"):
        with tool.row(jobs=jobs):
            expect_run(tool, ["genbin", "--jobs", jobs, "broken.txt", "broken.bin"], 1,
                       b"Failed to load objects.\r\n(%d) Error: Unknown field cRecord::Nope.\n\r\n" % line)
            expect(not os.path.exists(tool.path("broken.bin")), "no output for a failed run")
    for options in (["--jobs"], ["--jobs", "0"], ["--jobs", "two"], ["--jobs", "-1"]):
        with tool.row(options=" ".join(options)):
            expect_run(tool, ["genbin"] + options + ["many.txt"], 2, GENBIN_HELP)

