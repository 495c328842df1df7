"""Names that gentext prints are names genbin reads back as the same thing: type and field
names that are not plain identifiers are quoted, and a name printed for a hash or an
object ID is one whose hash is that value. The texts are spelled out here byte for byte;
genbin then gives back the same file with nothing on standard error."""
import vlmfixtures as fx
from e2e_support import expect, expect_run, read, write
from test_gentext import success as wrote

h = fx.name_hash


def round_trip(tool, types, objects, text, lossless=False):
    """gentext writes exactly text; genbin, with the types in the library, writes the
    same file back, both silent on standard error."""
    image = fx.object_file(types, objects)
    write(tool.path("in.bin"), image)
    write(tool.side("VLM.tl"), fx.type_library(types))
    expect_run(tool, ["gentext"] + (["--lossless"] if lossless else []) + ["in.bin"], 0, wrote("in.txt"))
    got = read(tool.path("in.txt"))
    expect(got == text, "text\n%r\nexpected\n%r" % (got, text))
    expect_run(tool, ["genbin", "in.txt", "out.bin"], 0, wrote("out.bin"))
    expect(read(tool.path("out.bin")) == image, "genbin gives back the file")


def test_odd_type_and_field_names_are_quoted(tool):
    # A byte that is not UTF-8, a blank, a quotation mark, an apostrophe and a backslash,
    # a keyword, a leading digit or "@", non-ASCII letters: quoted and escaped. Plain names
    # stay as they are.
    inner = fx.CompositeType(b"in ner", [fx.Field(b"true", "cInt"), fx.Field(b"ok_1@x", "cBool")])
    odd = fx.CompositeType(b"caf\xe9", [
        fx.Field(b"with space", "cInt"),
        fx.Field(b'say "hi"', "cString"),
        fx.Field(b"it's\\", "cPointer"),
        fx.Field(b"1st", inner),
        fx.Field(b"@at", inner, count=fx.UNBOUNDED),
        fx.Field(b"\xc3\xa9t\xc3\xa9", "cByte", count=2),
        fx.Field(b"", "cBool"),
        fx.Field(b"Plain", "cInt"),
    ])
    objects = [
        fx.Obj(odd, 7, {b"with space": -3, b'say "hi"': b"x", b"it's\\": 7, b"1st": {b"true": 1, b"ok_1@x": True},
                        b"@at": [{b"true": 2, b"ok_1@x": False}], b"\xc3\xa9t\xc3\xa9": [1, 2], b"": True,
                        b"Plain": 9}),
        fx.Obj(inner, 8, {b"true": 4, b"ok_1@x": False}),
    ]
    text = (b"'caf\\xE9' 7 {\r\n"
            b"\t'with space' = \"-3\"\r\n"
            b"\t'say \\\"hi\\\"' = \"x\"\r\n"
            b"\t'it\\'s\\\\' = \"@7\" //External object\r\n"
            b"\t'1st' = {\r\n"
            b"\t\t'true' = \"1\"\r\n"
            b"\t\tok_1@x = \"true\"\r\n"
            b"\t}\r\n"
            b"\t'@at' = [\r\n"
            b"\t{\r\n"
            b"\t\t'true' = \"2\"\r\n"
            b"\t\tok_1@x = \"false\"\r\n"
            b"\t}\r\n"
            b"\t]\r\n"
            b"\t'\xc3\xa9t\xc3\xa9' = [\r\n"
            b"\t\t\"1\"\r\n"
            b"\t\t\"2\"\r\n"
            b"\t]\r\n"
            b"\t'' = \"true\"\r\n"
            b"\tPlain = \"9\"\r\n"
            b"}\r\n"
            b"'in ner' 8 {\r\n"
            b"\t'true' = \"4\"\r\n"
            b"\tok_1@x = \"false\"\r\n"
            b"}\r\n")
    round_trip(tool, [odd, inner], objects, text)
    round_trip(tool, [odd, inner], objects, text, lossless=True)
    expect(fx.gentext([odd, inner], objects) == text, "vlmfixtures agrees")

    # With a name list, the header of a named object quotes the type name as well.
    write(tool.side(fx.HASH_TXT), b"Crate\n")
    named = [fx.Obj(inner, h("Crate"), {b"true": 5, b"ok_1@x": True})]
    round_trip(tool, [inner], named,
               b"'in ner' /* %d */ 'Crate' {\r\n\t'true' = \"5\"\r\n\tok_1@x = \"true\"\r\n}\r\n" % h("Crate"))


def test_dictionary_names_that_do_not_hash_back_are_not_printed(tool):
    # The ids table gives texts for keys that are not their hashes; a type is stored
    # under a hash that is not its name's. Such a name would be read back as another
    # value: the lookup goes on to the next source, down to the number.
    odd_key = 0x1111
    keyed = fx.CompositeType("cKeyed", [fx.Field("n", "cInt")], name_hash=odd_key)
    item = fx.CompositeType("cItem", [
        fx.Field("Text", "cTextID", count=fx.UNBOUNDED),
        fx.Field("Sound", "cStringHash"), fx.Field("Ref", "cStringHashRef"),
        fx.Field("Id", "cHash", count=fx.UNBOUNDED), fx.Field("Target", "cPointer", count=fx.UNBOUNDED)])
    ids = fx.string_table([(h("Hello"), b"Hello"), (12345, b"TXT_WRONG"), (h("Listed"), b"not Listed"),
                           (h("cItem"), b"item text"), (odd_key, b"cKeyed")])
    en = fx.string_table([(12345, b"twelve thousand"), (odd_key, b"keyed text")])
    fx.Names(b"Listed\n", ids, en).install(tool.folder)
    objects = [
        fx.Obj(item, 1, {"Text": [h("Hello"), 12345, h("Listed"), h("cItem"), odd_key], "Sound": 12345,
                         "Ref": odd_key, "Id": [odd_key, h("Listed"), h("cItem")],
                         "Target": [odd_key, h("cItem"), 1]}),
        fx.Obj(keyed, odd_key, {"n": 3}),
    ]
    text = (b"cItem 1 {\r\n"
            b"\tText = [\r\n"
            b"\t\t\"'Hello'\"\r\n"
            b"\t\t\"12345\" //twelve thousand\r\n"
            b"\t\t\"'Listed'\"\r\n"
            b"\t\t\"'cItem'\"\r\n"
            b"\t\t\"4369\" //keyed text\r\n"
            b"\t]\r\n"
            b"\tSound = \"12345\" //twelve thousand\r\n"
            b"\tRef = \"4369\" //keyed text\r\n"
            b"\tId = [\r\n"
            b"\t\t\"4369\" //keyed text\r\n"
            b"\t\t\"'Listed'\"\r\n"
            b"\t\t\"'cItem'\"\r\n"
            b"\t]\r\n"
            b"\tTarget = [\r\n"
            b"\t\t\"@4369\" //cKeyed\r\n"
            b"\t\t\"@'cItem'\" //External object\r\n"
            b"\t\t\"@1\" //cItem\r\n"
            b"\t]\r\n"
            b"}\r\n"
            b"cKeyed 4369 {\r\n"
            b"\tn = \"3\"\r\n"
            b"}\r\n")
    # The type stored under another hash cannot be written back by name; genbin gets a
    # library that holds cKeyed under its name's hash, for the objects of the text.
    image = fx.object_file([item, keyed], objects)
    write(tool.path("in.bin"), image)
    expect_run(tool, ["gentext", "in.bin"], 0, wrote("in.txt"))
    got = read(tool.path("in.txt"))
    expect(got == text, "text\n%r\nexpected\n%r" % (got, text))
    expect(fx.gentext([item, keyed], objects, fx.Names(b"Listed\n", ids, en)) == text, "vlmfixtures agrees")

    # Without the type stored under a foreign hash, gentext then genbin gives the same file.
    objects = objects[:1]
    image = fx.object_file([item], objects)
    write(tool.path("in.bin"), image)
    write(tool.side("VLM.tl"), fx.type_library([item]))
    for option in ([], ["--lossless"]):
        expect_run(tool, ["gentext"] + option + ["in.bin"], 0, wrote("in.txt"))
        expect_run(tool, ["genbin", "in.txt", "out.bin"], 0, wrote("out.bin"))
        expect(read(tool.path("out.bin")) == image, "%r: genbin gives back the file" % option)
