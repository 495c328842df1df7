"""genbin changes nothing silently: a text that is not UTF-8 is refused where it goes
wrong (never cut short), every value it cannot store as written is warned of on
standard error, what gentext prints is read back, and an object it cannot serialize is
named."""
import os
import re

import vlmfixtures as fx
from e2e_support import expect, expect_run, read, write

SERIALIZE_FAILED = b"Failed to serialize objects.\r\n"


def wrote(name):
    return b"Successfully wrote \"%s\".\r\n" % name.encode()


def parse_failed(message):
    return b"Failed to load objects.\r\n" + message + b"\r\n"


# ---------------------------------------------------------------------------------------
# Text that is not UTF-8

EXAMPLE_TEXT = fx.gentext(fx.example_types(), fx.example_objects())


def before_second_object(insert):
    """The example text with insert before its second object's header; and the line the
    insert starts on."""
    i = EXAMPLE_TEXT.index(b"cLootItem 2001")
    return EXAMPLE_TEXT[:i] + insert + EXAMPLE_TEXT[i:], EXAMPLE_TEXT[:i].count(b"\n")


def test_genbin_text_must_be_utf8(tool):
    write(tool.side("VLM.tl"), fx.type_library(fx.example_types()))
    line = before_second_object(b"")[1]
    must = b"; the text must be UTF-8.\n"
    at_line = b"(%d) Error: " % line
    utf16 = EXAMPLE_TEXT.decode("utf-8").encode("utf-16-le")
    utf16_be = EXAMPLE_TEXT.decode("utf-8").encode("utf-16-be")
    cases = [
        # Comments may hold any bytes: every object is still written.
        ("latin1_comment", before_second_object(b"// caf\xe9\r\n")[0], None),
        ("zero_in_comment", before_second_object(b"/* \x00 \xff */\r\n")[0], None),
        ("utf8_byte_order_mark", b"\xef\xbb\xbf" + EXAMPLE_TEXT, None),
        # Elsewhere such a byte is an error at its line, not the end of the text.
        ("latin1_between_objects", before_second_object(b"\xe9\r\n")[0], at_line + b"Byte 0xE9 is not UTF-8" + must),
        ("zero_between_objects", before_second_object(b"\x00\r\n")[0], at_line + b"Zero byte in the text" + must),
        ("latin1_in_value", EXAMPLE_TEXT.replace(b"Supply crate", b"Supply caf\xe9"),
         b"(1) Error: Byte 0xE9 is not UTF-8" + must),
        ("utf16_with_mark", b"\xff\xfe" + utf16,
         b"(0) Error: The text starts with a UTF-16 byte-order mark; it must be UTF-8.\n"),
        ("utf16_big_endian_with_mark", b"\xfe\xff" + utf16_be,
         b"(0) Error: The text starts with a UTF-16 byte-order mark; it must be UTF-8.\n"),
        ("utf16_without_mark", utf16,
         b"(0) Error: The text has a zero byte at its start, as UTF-16 has; it must be UTF-8.\n"),
        # An object file given as the text.
        ("object_file", fx.example_file(),
         b"(0) Error: The text has a zero byte at its start, as UTF-16 has; it must be UTF-8.\n"),
    ]
    for name, text, error in cases:
        with tool.row(name=name):
            write(tool.path(name + ".txt"), text)
            if error is None:
                expect_run(tool, ["genbin", name + ".txt"], 0, wrote(name + ".bin"))
                expect(read(tool.path(name + ".bin")) == fx.example_file(), "%s: every object written" % name)
            else:
                expect_run(tool, ["genbin", name + ".txt"], 1, parse_failed(error))
                expect(not os.path.exists(tool.path(name + ".bin")), "%s: no output" % name)
    # The example object file itself, given to genbin as a user might by mistake.
    write(tool.path("example.bin"), fx.example_file())
    expect_run(tool, ["genbin", "example.bin", "x.bin"], 1, parse_failed(
        b"(0) Error: The text has a zero byte at its start, as UTF-16 has; it must be UTF-8.\n"))
    expect(not os.path.exists(tool.path("x.bin")), "no output for an object file given as text")


# ---------------------------------------------------------------------------------------
# What gentext prints comes back: signed narrow integers in encoding 3, raw INF and NAN

NAN_BITS = fx.bits_f32(0x7FC00000)
NEGATIVE_NAN = fx.bits_f32(0xFFC00000)
INF = float("inf")

NARROW = fx.CompositeType("cNarrow", [
    fx.Field("b", "cByte", encoding=3), fx.Field("s", "cShort", encoding=3),
    fx.Field("ub", "cByte", encoding=1, int_range=(0, 255, 1)), fx.Field("bs", "cByte", count=fx.UNBOUNDED, encoding=3)])
EXTREMES = fx.CompositeType("cExtremes", [
    fx.Field("f", "cFloat"), fx.Field("a", "cAngle"), fx.Field("v", "cVector3"), fx.Field("q", "cQuat"),
    fx.Field("box", "cAxisAlignedBoundingBox"), fx.Field("r", "cFloat", encoding=2, float_range=(0.0, 10.0, 0.5))])


def narrow_objects():
    rows = [(-56, -32768, -1), (-1, -2, 127), (-128, 32767, 0), (127, 0, -128)]
    return [fx.Obj(NARROW, k, {"b": b, "s": s, "ub": 200, "bs": [b, last, 0]}) for k, (b, s, last) in enumerate(rows)]


def extreme_objects():
    objects = []
    for k, x in enumerate((INF, -INF, NAN_BITS, NEGATIVE_NAN)):
        objects.append(fx.Obj(EXTREMES, k, {
            "f": x, "a": -x, "v": (x, 1.5, -x), "q": (0.0, x, 0.0, 1.0), "box": (x, -x, 0.0, 1e-45, 3e38, -0.0),
            "r": 10.0}))
    return objects


def check_read_back(tool, type, objects, shown):
    image = fx.object_file([type], objects)
    write(tool.side("VLM.tl"), fx.type_library([type]))
    write(tool.path("in.bin"), image)
    for options in ([], ["--lossless"]):
        with tool.row(options=options):
            expect_run(tool, ["gentext"] + options + ["in.bin", "in.txt"], 0, wrote("in.txt"))
            text = read(tool.path("in.txt"))
            if not options:
                expect(text == fx.gentext([type], objects), "the text as the format prints it: %r" % text)
            for value in shown:
                expect(value in text, "%r printed" % value)
            expect_run(tool, ["genbin", "in.txt", "out.bin"], 0, wrote("out.bin"))
            expect(read(tool.path("out.bin")) == image, "gentext %r then genbin changed the file" % options)


def test_genbin_signed_narrow_integers_in_encoding_3(tool):
    # A varuint 200 in a signed cByte prints -56; it is written back as 200, the byte's
    # own bits, bit for bit and without a word.
    check_read_back(tool, NARROW, narrow_objects(), (b'b = "-56"', b's = "-32768"', b'"-128"'))


def test_genbin_raw_float_words(tool):
    # Infinities and not-a-numbers print as INF, -INF, NAN and -NAN, and come back.
    check_read_back(tool, EXTREMES, extreme_objects(), (b'"-NAN"', b'"-INF"', b'f = "NAN"', b"INF,1.5,-INF"))


def test_genbin_float_words_as_written_by_hand(tool):
    write(tool.side("VLM.tl"), fx.type_library([EXTREMES]))
    objects = extreme_objects()
    text = fx.gentext([EXTREMES], objects[:1])
    # Lower case, a plus sign and blanks around the words mean the same.
    edited = text.replace(b'"INF"', b'" +inf "').replace(b'"-INF"', b'"-Inf"')
    expect(edited != text, "the text was edited")
    write(tool.path("edited.txt"), edited)
    expect_run(tool, ["genbin", "edited.txt"], 0, wrote("edited.bin"))
    expect(read(tool.path("edited.bin")) == fx.object_file([EXTREMES], objects[:1]), "the same file")
    # A word is no number anywhere else.
    write(tool.side("VLM.tl"), fx.type_library([NARROW]))
    write(tool.path("int.txt"), fx.gentext([NARROW], narrow_objects()[:1]).replace(b'b = "-56"', b'b = "INF"'))
    expect_run(tool, ["genbin", "int.txt"], 1, parse_failed(b"(1) Error: Failed to parse value.\n"))


# ---------------------------------------------------------------------------------------
# Warnings for every value stored otherwise than written

LOUD = fx.CompositeType("cLoud", [
    fx.Field("health", "cShort", encoding=1, int_range=(0, 1000, 1)),
    fx.Field("even", "cInt", encoding=1, int_range=(0, 100, 2)),
    fx.Field("i", "cInt"), fx.Field("s", "cShort"), fx.Field("b", "cByte"),
    fx.Field("f", "cFloat"), fx.Field("scale", "cFloat", encoding=2, float_range=(0.0, 10.0, 0.5)),
    fx.Field("faction", "cBeaconFaction"), fx.Field("name", "cString"), fx.Field("h", "cHash"),
    fx.Field("p", "cPointer"), fx.Field("pos", "cVector3", encoding=4), fx.Field("rot", "cQuat", encoding=7),
    fx.Field("hnd", "cGameObjectHnd"), fx.Field("list", "cInt", count=fx.UNBOUNDED)])

LOUD_VALUES = [(b"health", b"750"), (b"even", b"6"), (b"i", b"-3"), (b"s", b"-300"), (b"b", b"-5"), (b"f", b"0.25"),
               (b"scale", b"1.5"), (b"faction", b"PLAYER,ZOMBIE"), (b"name", b"crate"), (b"h", b"7"),
               (b"p", b"@12"), (b"pos", b"0,850,-5500"), (b"rot", b"0,1,-1,0"), (b"hnd", b"12 -1"),
               (b"list", [b"1", b"2"])]


def loud_text(changes=None, object_id=b"1", extra=b""):
    """A cLoud object, one field a line from line 1; changes replaces values by field."""
    changes = changes or {}
    out = b"cLoud " + object_id + b" {\n"
    for name, value in LOUD_VALUES:
        value = changes.get(name, value)
        if isinstance(value, list):
            out += b"\t%s = [ %s ]\n" % (name, b" ".join(b'"%s"' % v for v in value))
        else:
            out += b'\t%s = "%s"\n' % (name, value)
    return out + extra + b"}\n"


def line_of(field):
    return 1 + [name for name, _ in LOUD_VALUES].index(field)


# (field, value written, warning after "(line) warning: ", stored text or None when the
# stored text is only checked by writing it back)
WARNING_CASES = [
    (b"health", b"5000", b'cLoud::health: "5000" is stored as "1000" (clamped to the field\'s range 0..1000).',
     b"1000"),
    (b"even", b"7", b'cLoud::even: "7" is stored as "6" (rounded down to the field\'s step of 2 from 0).', b"6"),
    (b"i", b"4294967301", b'cLoud::i: "4294967301" is stored as "5" (wrapped to 32 bits).', b"5"),
    (b"i", b"2147483648", b'cLoud::i: "2147483648" is stored as "-2147483648" (wrapped to 32 bits).', None),
    (b"i", b"1.9", b'cLoud::i: "1.9" is stored as "1" (only the integer part is read).', b"1"),
    (b"i", b"1e3", b'cLoud::i: "1e3" is stored as "1" (only the integer part is read).', b"1"),
    # Not zero, though too small for a double.
    (b"i", b"0.1e-400", b'cLoud::i: "0.1e-400" is stored as "0" (only the integer part is read).', b"0"),
    (b"s", b"40000", b'cLoud::s: "40000" is stored as "32767" (clamped to -32768..32767).', b"32767"),
    (b"b", b"-300", b'cLoud::b: "-300" is stored as "-128" (clamped to -128..127).', b"-128"),
    (b"f", b"1e39", b'cLoud::f: "1e39" is stored as "INF" (beyond float range).', b"INF"),
    (b"f", b"-1e39", b'cLoud::f: "-1e39" is stored as "-INF" (beyond float range).', b"-INF"),
    (b"f", b"1e-50", b'cLoud::f: "1e-50" is stored as "0" (beyond float range).', b"0"),
    (b"scale", b"1.3", b'cLoud::scale: "1.3" is stored as "1.5" (rounded to the field\'s step of 0.5 from 0).',
     b"1.5"),
    (b"scale", b"12", b'cLoud::scale: "12" is stored as "10" (clamped to the field\'s range 0..10).', b"10"),
    (b"scale", b"INF", b'cLoud::scale: "INF" is stored as "10" (clamped to the field\'s range 0..10).', b"10"),
    (b"scale", b"1e-400", b'cLoud::scale: "1e-400" is stored as "0" (rounded to the field\'s step of 0.5 from 0).',
     b"0"),
    # The largest floats: the float step beyond them is no step at all.
    (b"scale", b"3.4028235e38", b'cLoud::scale: "3.4028235e38" is stored as "10" (clamped to the field\'s range '
     b'0..10).', b"10"),
    (b"scale", b"-3.4028235e38", b'cLoud::scale: "-3.4028235e38" is stored as "0" (clamped to the field\'s range '
     b'0..10).', b"0"),
    (b"faction", b"PLAYER,BOGUS",
     b'cLoud::faction: "PLAYER,BOGUS" is stored as "PLAYER" (unknown flag name BOGUS dropped).', b"PLAYER"),
    (b"faction", b"X,PLAYER,Y", b'cLoud::faction: "X,PLAYER,Y" is stored as "PLAYER" (unknown flag names X, Y '
     b'dropped).', b"PLAYER"),
    (b"name", b"a\\u0000b", b'cLoud::name: "a\\u0000b" is stored as "ab" (\\u0000 dropped).', b"ab"),
    (b"name", b"a\\x00b", b'cLoud::name: "a\\x00b" is stored as "ab" (\\u0000 dropped).', b"ab"),
    (b"h", b"-7", b'cLoud::h: "-7" is stored as "7" (the sign is ignored).', b"7"),
    (b"h", b"8589934599", b'cLoud::h: "8589934599" is stored as "7" (wrapped to 32 bits).', b"7"),
    (b"p", b"@4294967301", b'cLoud::p: "@4294967301" is stored as "@5" (wrapped to 32 bits).', b"@5"),
    (b"pos", b"0,850,9000",
     b'cLoud::pos: "0,850,9000" is stored as "0.0024414062,850,5500" (clamped to the field\'s range -5500..5500).',
     None),
    (b"rot", b"0,1,-2,0", b'cLoud::rot: "0,1,-2,0" is stored as "0.0019569397,1,-1,0.0019569397" (clamped to the '
     b'field\'s range -1..1).', None),
    (b"hnd", b"12 4294967295", b'cLoud::hnd: "12 4294967295" is stored as "12 -1" (each word is the integer part '
     b'of its number, wrapped to 32 bits).', b"12 -1"),
    (b"list", [b"1", b"99999999999"], b'cLoud::list[1]: "99999999999" is stored as "1215752191" (wrapped to 32 '
     b'bits).', None),
    # The value text's own escapes: the backslash before q is dropped from the name.
    (b"h", b"'a\\\\qb'", b'cLoud::h: "\'a\\\\qb\'": Unrecognized escape sequence.', b"'aqb'"),
]


def stored_field_value(field, stored):
    return [b"1", stored] if field == b"list" else stored


def test_genbin_warns_of_every_change(tool):
    write(tool.side("VLM.tl"), fx.type_library([LOUD]))
    write(tool.path("base.txt"), loud_text())
    expect_run(tool, ["genbin", "base.txt"], 0, wrote("base.bin"))
    for field, value, warning, stored in WARNING_CASES:
        with tool.row(field=field, value=value):
            write(tool.path("in.txt"), loud_text({field: value}))
            expect_run(tool, ["genbin", "in.txt"], 0, wrote("in.bin"),
                       b"(%d) warning: %s\n" % (line_of(field), warning))
            changed = read(tool.path("in.bin"))
            # What the warning says is stored is what the file holds: written as the text
            # of the value, it gives the same file without a word.
            match = re.search(rb' is stored as "(.*)" \(', warning)
            said = match.group(1) if match else stored
            if stored is not None:
                expect(said == stored, "stored as %r, not %r" % (said, stored))
            write(tool.path("stored.txt"), loud_text({field: stored_field_value(field, said)}))
            expect_run(tool, ["genbin", "stored.txt"], 0, wrote("stored.bin"))
            expect(read(tool.path("stored.bin")) == changed, "the stored value %r gives the same file" % said)


def test_genbin_warnings_beside_the_values(tool):
    write(tool.side("VLM.tl"), fx.type_library([LOUD]))
    cases = [
        # The lexer's own warnings, which a successful run used to drop.
        (loud_text({b"name": b"a\\qb"}), b'(9) warning: Unrecognized escape sequence.\n'),
        # A field given twice: the first value is the one written.
        (loud_text(extra=b'\ti = "5"\n'), b"(16) warning: cLoud::i is given again; the value given first is the one "
         b"stored.\n"),
        # Object IDs ignore their sign and keep 32 bits.
        (loud_text(object_id=b"-5"), b"(0) warning: Object ID -5 is stored as 5 (the sign is ignored).\n"),
        (loud_text(object_id=b"4294967301"), b"(0) warning: Object ID 4294967301 is stored as 5 (wrapped to 32 "
         b"bits).\n"),
        # Several changes: one line each, in the order of the text; the file is written.
        (loud_text({b"b": b"200", b"f": b"1e39"}) + loud_text({b"s": b"-40000"}, b"2"),
         b"(5) warning: cLoud::b: \"200\" is stored as \"127\" (clamped to -128..127).\n"
         b"(6) warning: cLoud::f: \"1e39\" is stored as \"INF\" (beyond float range).\n"
         b"(21) warning: cLoud::s: \"-40000\" is stored as \"-32768\" (clamped to -32768..32767).\n"),
        # Values that say the same thing in other words are no change.
        (loud_text({b"i": b"-3.0", b"h": b"+7", b"f": b"2.5e-1", b"faction": b"zombie,player", b"scale": b"1.50"}),
         b""),
    ]
    for text, warnings in cases:
        with tool.row(warnings=warnings):
            write(tool.path("in.txt"), text)
            expect_run(tool, ["genbin", "in.txt"], 0, wrote("in.bin"), warnings)
    # A failed run prints its failure only, not the warnings of what it did not write.
    write(tool.path("in.txt"), loud_text({b"i": b"4294967301"}) + b"cLoud 2 { bad }")
    expect_run(tool, ["genbin", "in.txt"], 1, parse_failed(b"(17) Error: Unknown field cLoud::bad.\n"))


# ---------------------------------------------------------------------------------------
# Failures to serialize name their object

def test_genbin_serialize_failure_names_the_object(tool):
    item = fx.CompositeType("cItem", [fx.Field("Count", "cInt"), fx.Field("Tags", "cInt", count=4),
                                      fx.Field("Big", "cInt", encoding=3)])
    write(tool.side("VLM.tl"), fx.type_library([item]))
    # A field missing deep in a long text: the line where its object starts, its ID, its
    # type and the field.
    good = b'cItem %d {\n\tCount = "1"\n\tTags = [ "2" ]\n\tBig = "3"\n}\n'
    text = b"".join(good % k for k in range(10000))
    bad = b'cItem \'Crate 7\' {\n\tCount = "1"\n\tBig = "3"\n}\n'
    start = text.index(b"cItem 7777 ")
    text = text[:start] + bad + text[start:]
    write(tool.path("long.txt"), text)
    expect_run(tool, ["genbin", "long.txt"], 1, SERIALIZE_FAILED,
               b"(%d) Error: Failed to serialize object %d of type cItem, field cItem::Tags: no value is given.\n"
               % (text[:start].count(b"\n"), fx.name_hash("Crate 7")))
    expect(not os.path.exists(tool.path("long.bin")), "no output")
    # A value its encoding has no form for: a negative cInt as a varuint.
    write(tool.path("neg.txt"), b'\n\ncItem 9 {\n\tCount = "1"\n\tTags = [ ]\n\tBig = "-1"\n}\n')
    expect_run(tool, ["genbin", "neg.txt"], 1, SERIALIZE_FAILED,
               b"(2) Error: Failed to serialize object 9 of type cItem, field cItem::Big: the value has no form in "
               b"the field's encoding.\n")


# ---------------------------------------------------------------------------------------
# A type name that two types of the library carry

def test_genbin_type_name_of_two_types(tool):
    # Two types named cFoo, one under the hash of its name, the other under another
    # hash (a hand-made or damaged table). gentext names an object of either by the name
    # alone; genbin writes the one the name hashes to, and says so, as a top-level and as
    # an inline object. A name only one type carries is written without a word.
    true = fx.CompositeType("cFoo", [fx.Field("x", "cInt")])
    foreign = fx.CompositeType("cFoo", [fx.Field("x", "cInt")])
    foreign.name_hash = 12345
    holder = fx.CompositeType("cHolder", [fx.Field("p", "cPointer")])
    write(tool.side("VLM.tl"), fx.type_library([foreign, true, holder]))
    write(tool.path("in.bin"), fx.object_file([foreign], [fx.Obj(foreign, 7, {"x": 3})]))
    expect_run(tool, ["gentext", "in.bin"], 0, wrote("in.txt"))
    expect(read(tool.path("in.txt")) == b'cFoo 7 {\r\n\tx = "3"\r\n}\r\n', "the text names the type")
    warning = (b"warning: Type cFoo is stored as %d (the library holds more than one type of this name).\n"
               % true.name_hash)
    expect_run(tool, ["genbin", "in.txt", "out.bin"], 0, wrote("out.bin"), b"(0) " + warning)
    expect(read(tool.path("out.bin")) == fx.object_file([true], [fx.Obj(true, 7, {"x": 3})]),
           "written as the type of the name's hash")
    write(tool.path("inline.txt"), b'cHolder 1 {\n p = cFoo 2 { x = "4" }\n}\n')
    expect_run(tool, ["genbin", "inline.txt"], 0, wrote("inline.bin"), b"(1) " + warning)
    write(tool.path("one.txt"), b'cHolder 1 { p = "@2" }\n')
    expect_run(tool, ["genbin", "one.txt"], 0, wrote("one.bin"))
