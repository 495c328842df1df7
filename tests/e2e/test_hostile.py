"""Hostile input: a catalogue of malformed and extreme files, each next to the exact
output and exit status it must give. A failing case must leave an existing output file
exactly as it was; the few cases that succeed must write exactly the expected output.
The same catalogue bounds the tool's peak memory by the size of its input."""
import os
import struct
import subprocess
import sys

import vlmfixtures as fx
from e2e_support import expect, skip, read, write

LOAD_FAILED = b"Failed to load objects.\r\n"
TYPES_FAILED = b"Failed to load types.\r\n"
LIB_BAD = b"Failed to parse VLM.tl, try rebuilding it with -buildtlib <VLM install path>\r\n"
SERIALIZE_FAILED = b"Failed to serialize objects.\r\n"
KEPT = b"an existing output that a failed run must not touch"


def parse_failed(message):
    return LOAD_FAILED + message + b"\r\n"


def wrote(name):
    return b'Successfully wrote "%s".\r\n' % name


# ---------------------------------------------------------------------------------------
# Object files

INNER = fx.CompositeType("cInner", [fx.Field("f", "cFloat")])
BASE = fx.CompositeType("cBase", [fx.Field("n", "cInt"), fx.Field("s", "cString"),
                                  fx.Field("list", "cInt", count=fx.UNBOUNDED), fx.Field("inner", INNER)])
BASE_TABLE = fx.type_table([BASE, INNER])
BASE_DATA = fx.object_data([fx.Obj(BASE, 7, {"n": 5, "s": b"hello", "list": [1, 2], "inner": {"f": 1.5}})])
BASE_FILE = fx.HEADER + BASE_TABLE + BASE_DATA


def bits_before_first_field():
    """Where cBase's first field entry starts in the table, in bits."""
    w = fx.BitWriter()
    w.u32(2)
    w.string(BASE.name)
    w.u32(BASE.name_hash)
    w.u32(BASE.signature)
    w.u32(len(BASE.fields))
    return w.position


def table_with(entry_bits, type_count=1):
    """A table of type_count entries whose bits a function writes."""
    w = fx.BitWriter()
    w.u32(type_count)
    entry_bits(w)
    return w.data()


def huge_field_count(w):
    w.string(b"cHuge")
    w.u32(fx.name_hash("cHuge"))
    w.u32(0)
    w.u32(0xFFFFFFFF)


def huge_name(w):
    w.bits(31, 5)
    w.bits(0x7FFFFFFF, 31)
    w.bits(0x41, 8)


def objects(*headers_and_bits):
    """Object data from (type hash, object ID, bit writer function) triples."""
    w = fx.BitWriter()
    for type_hash, object_id, body in headers_and_bits:
        w.u32(type_hash)
        w.u32(object_id)
        body(w)
    return w.data()


HOLDER = fx.CompositeType("cHolder", [fx.Field("list", "cInt", count=fx.UNBOUNDED)])
STRING_HOLDER = fx.CompositeType("cText", [fx.Field("s", "cString")])
LOOP = fx.CompositeType("cLoop")
LOOP.add(fx.Field("self", LOOP))
CYCLE_A, CYCLE_B, CYCLE_C = (fx.CompositeType(n) for n in ("cCycleA", "cCycleB", "cCycleC"))
CYCLE_A.add(fx.Field("b", CYCLE_B))
CYCLE_B.add(fx.Field("c", CYCLE_C))
CYCLE_C.add(fx.Field("a", CYCLE_A))
UNKNOWN_FIELD = fx.CompositeType("cUnknownField", [fx.Field("u", "cMystery", type_hash=0x12345678)])
HANDLE = fx.CompositeType("cHandleHolder", [fx.Field("h", "cGameObjectHnd")])
INT_STEP0 = fx.CompositeType("cIntStep0", [fx.Field("i", "cInt", encoding=1, int_range=(0, 100, 0))])
INT_EXTREME = fx.CompositeType("cIntExtreme", [fx.Field("i", "cInt", encoding=1, int_range=(-2**31, 2**31 - 1, 1))])
FLOAT_STEP0 = fx.CompositeType("cFloatStep0", [fx.Field("q", "cFloat", encoding=2, float_range=(0.0, 1.0, 0.0))])
FLOAT_EXTREME = fx.CompositeType("cFloatExtreme", [
    fx.Field("q", "cFloat", encoding=2, float_range=(-3.4028234663852886e38, 3.4028234663852886e38,
                                                      1.401298464324817e-45))])
FLOAT_NAN = fx.CompositeType("cFloatNan", [fx.Field("q", "cFloat", encoding=2, float_range=(float("nan"), 1.0, 0.5))])
FLOAT_INF = fx.CompositeType("cFloatInf", [fx.Field("q", "cFloat", encoding=2, float_range=(0.0, float("inf"), 1.0))])


def chain(levels):
    """Types cL0 ... cL<levels-1>, each holding the next; the last holds a cInt."""
    types = [fx.CompositeType("cL%d" % i) for i in range(levels)]
    for i in range(levels - 1):
        types[i].add(fx.Field("next", types[i + 1]))
    types[-1].add(fx.Field("x", "cInt"))
    return types


def nested_values(levels):
    value = {"x": 3}
    for _ in range(levels - 1):
        value = {"next": value}
    return value


def single_object_file(type, bits, types=None):
    return fx.HEADER + fx.type_table(types or [type]) + objects((type.name_hash, 1, bits))


EMPTY = fx.CompositeType("cEmpty")


def zero_bit_elements(count, levels):
    """count field-less elements, which take no bits, in an array nested levels deep; an
    array of cInt after them holds the bits that their count may not exceed."""
    types = [fx.CompositeType("cZ%d" % i) for i in range(levels)]
    for i in range(levels - 1):
        types[i].add(fx.Field("z", types[i + 1]))
    types[-1].add(fx.Field("list", EMPTY, count=fx.UNBOUNDED))
    types[-1].add(fx.Field("blob", "cInt", count=fx.UNBOUNDED))
    w = fx.BitWriter()
    w.u32(types[0].name_hash)
    w.u32(1)
    w.varuint(count)
    w.varuint(count // 32 + 1)
    for _ in range(count // 32 + 1):
        w.u32(0)
    return fx.HEADER + fx.type_table(types + [EMPTY]) + w.data()


DEEP = chain(1025)
FIRST_FIELD_BYTE = (bits_before_first_field() + 7) // 8

# (case, file bytes, exit status, stdout) for "gentext <case>.bin out.txt".
GENTEXT_CASES = [
    ("empty", b"", 1, LOAD_FAILED),
    ("seven_bytes", fx.HEADER[:7], 1, LOAD_FAILED),
    ("wrong_header", b"\x00\x00\x00\x00v003" + BASE_TABLE + BASE_DATA, 1, LOAD_FAILED),
    ("cut_in_header", BASE_FILE[:5], 1, LOAD_FAILED),
    ("cut_in_type_count", BASE_FILE[:10], 1, LOAD_FAILED),
    ("cut_in_type_entry", BASE_FILE[:8 + 7], 1, LOAD_FAILED),
    ("cut_in_field_entry", BASE_FILE[:8 + FIRST_FIELD_BYTE + 3], 1, LOAD_FAILED),
    ("cut_in_last_field_entry", fx.HEADER + BASE_TABLE[:-1], 1, LOAD_FAILED),
    ("cut_in_object_header", fx.HEADER + BASE_TABLE + BASE_DATA[:6], 1, LOAD_FAILED),
    ("cut_in_value", fx.HEADER + BASE_TABLE + BASE_DATA[:10], 1, LOAD_FAILED),
    ("cut_in_last_value", fx.HEADER + BASE_TABLE + BASE_DATA[:-1], 1, LOAD_FAILED),
    ("type_count_huge", fx.HEADER + b"\xff\xff\xff\xff" + BASE_TABLE[4:] + BASE_DATA, 1, LOAD_FAILED),
    ("field_count_huge", fx.HEADER + table_with(huge_field_count), 1, LOAD_FAILED),
    ("name_length_huge", fx.HEADER + table_with(huge_name), 1, LOAD_FAILED),
    ("array_count_huge", single_object_file(HOLDER, lambda w: w.varuint(0x7FFFFFFF)), 1, LOAD_FAILED),
    ("string_length_huge", single_object_file(STRING_HOLDER, lambda w: (w.u32(1), w.bits(31, 5), w.bits(0x7FFFFFFF, 31))),
     1, LOAD_FAILED),
    ("type_contains_itself", single_object_file(LOOP, lambda w: None), 1, LOAD_FAILED),
    ("type_contains_itself_through_two", single_object_file(CYCLE_A, lambda w: None, [CYCLE_A, CYCLE_B, CYCLE_C]),
     1, LOAD_FAILED),
    ("nesting_past_limit", fx.object_file(DEEP, [fx.Obj(DEEP[0], 1, nested_values(1025))]), 1, LOAD_FAILED),
    ("unknown_object_type", fx.HEADER + BASE_TABLE + objects((0x0BADBEEF, 1, lambda w: None)), 1, LOAD_FAILED),
    ("unknown_field_type", single_object_file(UNKNOWN_FIELD, lambda w: w.u32(0)), 1, LOAD_FAILED),
    ("handle_presence_bit_0", single_object_file(HANDLE, lambda w: (w.bits(0, 1), w.bits(1, 1), w.u32(5), w.bits(1, 1),
                                                                     w.u32(6))), 1, LOAD_FAILED),
    ("int_range_step_0", single_object_file(INT_STEP0, lambda w: w.u32(0)), 1, LOAD_FAILED),
    ("float_range_step_0", single_object_file(FLOAT_STEP0, lambda w: w.u32(0)), 1, LOAD_FAILED),
    ("float_range_extreme", single_object_file(FLOAT_EXTREME, lambda w: w.u32(0)), 1, LOAD_FAILED),
    ("float_range_nan", single_object_file(FLOAT_NAN, lambda w: w.u32(0)), 1, LOAD_FAILED),
    ("float_range_infinite", single_object_file(FLOAT_INF, lambda w: w.u32(0)), 1, LOAD_FAILED),
    # 40 KB whose 100,000 elements would print 200 MB: each line indented 1,000 levels.
    ("text_amplified", zero_bit_elements(100000, 1000), 1, b"Failed to generate text.\r\n"),
]

# Why each file is refused, behind the one line the user sees: the header, the type table
# or the objects, and the reason the reader gives ("ok": it loads, and fails later).
GENTEXT_REASONS = {
    "empty": "header",
    "seven_bytes": "header",
    "wrong_header": "header",
    "cut_in_header": "header",
    "cut_in_type_count": "table: too short",
    "cut_in_type_entry": "table: entry beyond the data",
    # The field entries left cannot hold the field count: that is met first.
    "cut_in_field_entry": "table: field count beyond the data",
    "cut_in_last_field_entry": "table: entry beyond the data",
    "cut_in_object_header": "objects: data ends inside an object",
    "cut_in_value": "objects: data ends inside an object",
    "cut_in_last_value": "objects: data ends inside an object",
    # Entries past the real ones are read from the object data, until a field count
    # cannot fit.
    "type_count_huge": "table: field count beyond the data",
    "field_count_huge": "table: field count beyond the data",
    "name_length_huge": "table: entry beyond the data",
    # The data ends at the first element.
    "array_count_huge": "objects: data ends inside an object",
    "string_length_huge": "objects: data ends inside an object",
    "type_contains_itself": "objects: nesting too deep",
    "type_contains_itself_through_two": "objects: nesting too deep",
    "nesting_past_limit": "objects: nesting too deep",
    "unknown_object_type": "objects: unknown object type",
    "unknown_field_type": "objects: unknown field type",
    "handle_presence_bit_0": "objects: unreadable value",
    "int_range_step_0": "objects: unreadable value",
    "float_range_step_0": "objects: unreadable value",
    "float_range_extreme": "objects: unreadable value",
    "float_range_nan": "objects: unreadable value",
    "float_range_infinite": "objects: unreadable value",
    "text_amplified": "ok",
}

# Files that are odd but valid: they must convert, to exactly this text.
GENTEXT_VALID = [
    ("int_range_extreme", [INT_EXTREME], [fx.Obj(INT_EXTREME, 1, {"i": -2**31}), fx.Obj(INT_EXTREME, 2, {"i": 2**31 - 1})]),
    ("nesting_at_limit", chain(1024), [fx.Obj(chain(1024)[0], 1, nested_values(1024))]),
]

# ---------------------------------------------------------------------------------------
# Name dictionaries beside the executable

KEYED = fx.CompositeType("cKeyed", [fx.Field("h", "cStringHash", count=fx.UNBOUNDED)])
KEYED_OBJECTS = [fx.Obj(KEYED, 1, {"h": [1, 2, 3, 4]})]


def raw_string_table(keys, offsets, strings):
    n = len(keys)
    return (struct.pack("<I", n) + b"".join(struct.pack("<I", k) for k in keys) +
            b"".join(struct.pack("<I", o) for o in offsets) + strings)


# Keys 1 to 4: a good string, offsets at and far past the end, and a last string that runs
# to the end of the file without its terminator.
TABLE_BASE = 4 + 8 * 4
PAST_END = raw_string_table([1, 2, 3, 4], [TABLE_BASE, TABLE_BASE + 4, 0xFFFFFFFF, TABLE_BASE + 4],
                            b"one\x00last")
DICTIONARY_CASES = [
    ("offsets_past_end", fx.Names(ids=PAST_END)),
    ("unterminated_last_string", fx.Names(en=PAST_END, ids=PAST_END)),
    ("count_past_end", fx.Names(ids=struct.pack("<I", 0x20000000) + PAST_END[4:], hash_txt=b"\r\n\r\n")),
    ("hash_txt_invalid_utf8", fx.Names(hash_txt=b"\xff\xfe\x00\x01\r\n\xc0\x80\n")),
]

# ---------------------------------------------------------------------------------------
# Texts, against one library

LIB_A = fx.CompositeType("cA", [fx.Field("x", "cInt")])
LIB_NEST = fx.CompositeType("cNest")
LIB_NEST.add(fx.Field("Child", LIB_NEST))
LIB_TREE = fx.CompositeType("cTree")
LIB_TREE.add(fx.Field("Kids", LIB_TREE, count=fx.UNBOUNDED))
LIB_RANGES = fx.CompositeType("cRanges", [
    fx.Field("q", "cFloat", encoding=2, float_range=(-10.0, 10.0, 0.25)),
    fx.Field("p", "cVector3", encoding=8)])
LIB_NAN = fx.CompositeType("cNanRange", [fx.Field("q", "cFloat", encoding=2, float_range=(float("nan"), 1.0, 0.5))])
LIB_STEP0 = fx.CompositeType("cStep0", [fx.Field("i", "cInt", encoding=1, int_range=(0, 100, 0))])
LIBRARY = fx.type_library([LIB_A, LIB_NEST, LIB_TREE, LIB_RANGES, LIB_NAN, LIB_STEP0])

# (case, text bytes, exit status, stdout) for "genbin <case>.txt out.bin".
GENBIN_CASES = [
    ("invalid_utf8", b"cA 1 {\xff x = \"5\" }", 1, parse_failed(b"(0) Error: Byte 0xFF is not UTF-8; the text must be UTF-8.\n")),
    ("invalid_utf8_in_value", b"cA 1 {\n x = \"5\xc3\"\n}", 1,
     parse_failed(b"(1) Error: Byte 0xC3 is not UTF-8; the text must be UTF-8.\n")),
    ("nul_in_value", b"cA 1 {\n x = \"5\x00\"\n}", 1, parse_failed(b"(1) Error: Zero byte in the text; the text must be UTF-8.\n")),
    ("nul_before_object_ends", b"cA 1 { x = \"5\" \x00 }", 1,
     parse_failed(b"(0) Error: Zero byte in the text; the text must be UTF-8.\n")),
    ("invalid_utf8_in_escape", b"cA 1 {\n x = \"5\\\xe9\" }", 1,
     parse_failed(b"(1) warning: Unrecognized escape sequence.\n(1) Error: Byte 0xE9 is not UTF-8; the text must be UTF-8.\n")),
    ("braces_100000", b"{" * 100000, 1, parse_failed(b"(0) Error: Expected identifier, got {.\n")),
    ("nested_braces_100000", b"cNest 1 {" + b" Child = {" * 100000, 1,
     parse_failed(b"(0) Error: Nesting deeper than 1024 levels.\n")),
    ("nested_arrays_100000", b"cTree 1 {" + b"\nKids = [ {" * 100000, 1,
     parse_failed(b"(1024) Error: Nesting deeper than 1024 levels.\n")),
    # What could not be serialized is named on standard error.
    ("float_infinite_in_packed_vector", b"cRanges 1 { q = \"1e39\" p = \"1e39,0,0\" }", 1, SERIALIZE_FAILED,
     b"(0) Error: Failed to serialize object 1 of type cRanges, field cRanges::p: the value has no form in the "
     b"field's encoding.\n"),
    ("float_range_nan", b"\ncNanRange 1 { q = \"0.5\" }", 1, SERIALIZE_FAILED,
     b"(1) Error: Failed to serialize object 1 of type cNanRange, field cNanRange::q: the value has no form in the "
     b"field's encoding.\n"),
    ("int_range_step_0", b"cStep0 1 { i = \"5\" }", 1, SERIALIZE_FAILED,
     b"(0) Error: Failed to serialize object 1 of type cStep0, field cStep0::i: the value has no form in the "
     b"field's encoding.\n"),
]

# Libraries beside the executable that genbin must refuse before it reads the text.
LIBRARY_CASES = [
    ("magic_reversed", b"TLIB" + LIBRARY[4:]),
    ("three_bytes", b"BIL"),
    ("type_count_huge", b"BILT" + b"\xff\xff\xff\xff" + LIBRARY[8:]),
    ("cut_in_field_entry", LIBRARY[:30]),
]


def run_case(tool, args, status, stdout, output, kept=True, stderr=b""):
    """Runs the tool with an existing output file; on failure it must be untouched."""
    write(tool.path(output), KEPT)
    code, out, err = tool.run(*args)
    expect(out == stdout, "%r: stdout %r, expected %r" % (args, out, stdout))
    expect(code == status, "%r: exit status %d, expected %d" % (args, code, status))
    expect(err == stderr, "%r: stderr %r, expected %r" % (args, err, stderr))
    if kept:
        expect(read(tool.path(output)) == KEPT, "%r: the existing output was changed" % (args,))


def test_hostile_object_files(tool):
    for name, data, status, stdout in GENTEXT_CASES:
        with tool.row(name=name):
            write(tool.path(name + ".bin"), data)
            run_case(tool, ["gentext", name + ".bin", "out.txt"], status, stdout, "out.txt")
    for name, types, objs in GENTEXT_VALID:
        with tool.row(name=name):
            write(tool.path(name + ".bin"), fx.object_file(types, objs))
            run_case(tool, ["gentext", name + ".bin", "out.txt"], 0, wrote(b"out.txt"), "out.txt", kept=False)
            expect(read(tool.path("out.txt")) == fx.gentext(types, objs), "%s: text" % name)


def test_hostile_object_files_refused_for_their_reason(tool):
    if tool.refusal_exe is None:
        skip("no refusal helper given (run_e2e.py --refusal)")
    expect(sorted(GENTEXT_REASONS) == sorted(c[0] for c in GENTEXT_CASES), "a reason for every case")
    for name, data, _, _ in GENTEXT_CASES:
        with tool.row(name=name):
            write(tool.path(name + ".bin"), data)
            reason = tool.refusal(name + ".bin")
            expect(reason == GENTEXT_REASONS[name], "%s: refused for %r, expected %r" % (name, reason, GENTEXT_REASONS[name]))


def test_hostile_tables_in_dumptypes(tool):
    for name in ("empty", "seven_bytes", "wrong_header", "cut_in_type_entry", "cut_in_field_entry",
                 "type_count_huge", "field_count_huge", "name_length_huge"):
        with tool.row(name=name):
            data = dict((c[0], c[1]) for c in GENTEXT_CASES)[name]
            write(tool.path(name + ".bin"), data)
            run_case(tool, ["dumptypes", name + ".bin", "out.txt"], 1, TYPES_FAILED, "out.txt")
    for name, data in LIBRARY_CASES:
        with tool.row(name=name):
            write(tool.path(name + ".tl"), data)
            run_case(tool, ["dumptypes", name + ".tl", "out.txt"], 1, TYPES_FAILED, "out.txt")


def test_hostile_dictionaries(tool):
    write(tool.path("keyed.bin"), fx.object_file([KEYED], KEYED_OBJECTS))
    for name, names in DICTIONARY_CASES:
        with tool.row(name=name):
            names.install(tool.folder)
            run_case(tool, ["gentext", "keyed.bin", "out.txt"], 0, wrote(b"out.txt"), "out.txt", kept=False)
            expect(read(tool.path("out.txt")) == fx.gentext([KEYED], KEYED_OBJECTS, names), "%s: text" % name)


def test_hostile_texts(tool):
    write(tool.side("VLM.tl"), LIBRARY)
    for name, text, status, stdout, *stderr in GENBIN_CASES:
        with tool.row(name=name):
            write(tool.path(name + ".txt"), text)
            run_case(tool, ["genbin", name + ".txt", "out.bin"], status, stdout, "out.bin", stderr=b"".join(stderr))


def test_hostile_libraries(tool):
    write(tool.path("a.txt"), b"cA 1 { x = \"5\" }")
    for name, data in LIBRARY_CASES:
        with tool.row(name=name):
            write(tool.side("VLM.tl"), data)
            run_case(tool, ["genbin", "a.txt", "out.bin"], 1, LIB_BAD, "out.bin")


def test_hostile_game_folder(tool):
    # Every hostile object file in one game folder: each is skipped or contributes the
    # types read before it failed, and the library is still written.
    game = tool.path("game")
    os.makedirs(game)
    for name, data, _, _ in GENTEXT_CASES:
        write(os.path.join(game, name + ".bin"), data)
    run_case(tool, ["buildtlib", "game", "out.tl"], 0, b'Successfully generated "out.tl".\n', "out.tl", kept=False)
    run_case(tool, ["dumptypes", "out.tl", "out.txt"], 0, wrote(b"out.txt"), "out.txt", kept=False)


# ---------------------------------------------------------------------------------------
# Memory

# Peak resident memory may be at most this constant plus this many bytes per input byte.
# The constant holds what every run touches (about 14 MiB measured: the executable, the
# runtime, the pools' first blocks) and the text that gentext may always write (32 MiB);
# the multiple holds the node budget of object loading (2 nodes a bit, 48 bytes each: 768
# bytes per input byte) and gentext's text limit of 1024 bytes per input byte, counted
# twice for the copy when the text buffer grows past its reservation.
MEMORY_CONSTANT = 64 << 20
MEMORY_PER_BYTE = 4096


# Started by a fresh interpreter, so that the tool's peak counts that small process's
# size at the spawn rather than this one's, which grows with the cases run before.
_MEASURE = """
import os, subprocess, sys
with open(os.devnull, "wb") as null:
    process = subprocess.Popen(sys.argv[1:], stdout=null, stderr=null)
    _, status, usage = os.wait4(process.pid, 0)
print(usage.ru_maxrss)
"""


def peak_memory(tool, args):
    """The child's peak resident memory in bytes (Linux reports ru_maxrss in KiB). It also
    counts the size of the small interpreter that started it, some 10 MiB, which the
    constant covers."""
    out = subprocess.check_output([sys.executable, "-c", _MEASURE, tool.exe] + list(args), cwd=tool.work,
                                  env=dict(os.environ, **tool.environment))
    return int(out) * 1024


def instrumented(exe):
    """Whether the executable carries a sanitizer runtime, whose shadow memory the bound
    does not cover."""
    with open(exe, "rb") as f:
        return b"__asan_init" in f.read()


def test_hostile_memory_bound(tool):
    # Measured on the native build only: under wine the process is wine's, whose own
    # resident memory (its loader and system libraries, tens of MiB and varying by
    # version) would swamp what the tool takes; the tool's code is the same on both.
    if tool.runner:
        skip("peak memory is measured on the native build only")
    if not hasattr(os, "wait4"):
        skip("os.wait4 is not available")
    if instrumented(tool.exe):
        skip("a sanitizer's shadow memory is not covered by the bound")
    write(tool.side("VLM.tl"), LIBRARY)
    runs = []
    for name, data, _, _ in GENTEXT_CASES:
        write(tool.path(name + ".bin"), data)
        runs.append((["gentext", name + ".bin", "out.txt"], len(data)))
    for name, text, *_ in GENBIN_CASES:
        write(tool.path(name + ".txt"), text)
        runs.append((["genbin", name + ".txt", "out.bin"], len(text) + len(LIBRARY)))
    # Valid, but 125 KB that load into two million nodes and print 8 MB.
    write(tool.path("zero_bit_elements.bin"), zero_bit_elements(1000000, 1))
    runs.append((["gentext", "zero_bit_elements.bin", "out.txt"], os.path.getsize(tool.path("zero_bit_elements.bin"))))
    for args, size in runs:
        with tool.row(args=args):
            peak = peak_memory(tool, args)
            bound = MEMORY_CONSTANT + MEMORY_PER_BYTE * size
            expect(peak <= bound, "%r: peak memory %d bytes for %d input bytes, bound %d" % (args, peak, size, bound))
