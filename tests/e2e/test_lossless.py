"""gentext --lossless: floats printed with the digits they need, so that gentext then
genbin gives back the same bits for every float-carrying type and encoding."""
import random

import vlmfixtures as fx
from e2e_support import expect, expect_run, read, write

FLOAT_TYPES = ("cFloat", "cAngle", "cVector2", "cVector3", "cVector4", "cColor", "cQuat",
               "cAxisAlignedBoundingBox")


def float_fields():
    return [f for f in fx.every_type_fields() if f.type_name in FLOAT_TYPES]


def test_lossless_round_trip_of_every_float_encoding(tool):
    rng = random.Random(20261213)
    record = fx.CompositeType("cFloats", float_fields())
    objects = [fx.Obj(record, 100 + i, fx.random_values(record, rng)) for i in range(30)]
    original = fx.object_file([record], objects)
    write(tool.path("floats.bin"), original)
    with open(tool.side("VLM.tl"), "wb") as f:
        f.write(fx.type_library([record]))

    expect_run(tool, ["gentext", "--lossless", "floats.bin"], 0, b"Successfully wrote \"floats.txt\".\r\n")
    expect_run(tool, ["genbin", "floats.txt", "back.bin"], 0, b"Successfully wrote \"back.bin\".\r\n")
    expect(read(tool.path("back.bin")) == original, "the lossless text converts back to the same bits")

    # The extension form takes the option before the file; the output is the same.
    expect_run(tool, ["--LOSSLESS", "floats.bin", "again.txt"], 0, b"Successfully wrote \"again.txt\".\r\n")
    expect(read(tool.path("again.txt")) == read(tool.path("floats.txt")), "both forms write the same text")

    # Without the option the text is the six-digit one, byte for byte.
    expect_run(tool, ["gentext", "floats.bin", "plain.txt"], 0, b"Successfully wrote \"plain.txt\".\r\n")
    expect(read(tool.path("plain.txt")) == fx.gentext([record], objects), "default text unchanged")
    expect(read(tool.path("plain.txt")) != read(tool.path("floats.txt")), "random floats need more than six digits")


def test_lossless_option_words(tool):
    record = fx.CompositeType("cOne", [fx.Field("Value", "cFloat")])
    write(tool.path("one.bin"), fx.object_file([record], [fx.Obj(record, 1, {"Value": fx.f32(0.1234567)})]))
    expect_run(tool, ["gentext", "--lossless", "one.bin"], 0, b"Successfully wrote \"one.txt\".\r\n")
    expect(read(tool.path("one.txt")) == b"cOne 1 {\r\n\tValue = \"0.1234567\"\r\n}\r\n", read(tool.path("one.txt")))
    help_text = (b"Generate text from bin file\n<Input file> [output file]\n<Input file> - Input .bin file\n"
                 b"[output file] - Output text file, defaults to inputfile.txt\n")
    expect_run(tool, ["gentext", "--lossless"], 2, help_text)
    expect_run(tool, ["--lossless", "one.txt"], 2, __import__("e2e_support").USAGE)
