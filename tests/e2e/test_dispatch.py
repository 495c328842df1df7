"""Usage text, help texts and command dispatch."""
from e2e_support import USAGE, expect_run


def test_usage_and_dispatch(tool):
    expect_run(tool, [], 2, USAGE)
    for args in (["archive.tar"], ["C:\\old.dir\\file"], ["-buildtlib"], ["/gentext"]):
        with tool.row(args=args):
            expect_run(tool, args, 2, USAGE)
    helps = {
        "gentext": b"Generate text from bin file\n<Input file> [output file]\n<Input file> - Input .bin file\n"
                   b"[output file] - Output text file, defaults to inputfile.txt\n",
        "genbin": b"Generate bin from text file\n<Input file> [output file]\n<Input file> - Input .txt file\n"
                  b"[output file] - Output bin file, defaults to inputfile.bin\n",
        "dumptypes": b"Dump typelib info to text file\n<Input file> [output file]\n"
                     b"<Input file> - Input typelib or .bin file\n"
                     b"[output file] - Output text file, defaults to inputfile.txt\n",
        "buildtlib": b"buildtlib - generate typelib\n<Game folder> [output file]\n"
                     b"<Game folder> - Velmora installation folder\n"
                     b"[output file] - Output typelib file, defaults to \"VLM.tl\"\n",
    }
    for word, text in helps.items():
        with tool.row(word=word):
            expect_run(tool, [word], 2, text)
            expect_run(tool, [word.upper()], 2, text)


def test_command_words_and_extensions_choose_gentext(tool):
    # The file is missing, so gentext's first failure line shows that gentext ran and on
    # which input; arguments after the output are ignored after a command word.
    for args in (["GENTEXT", "a.bin"], ["gEnText", "a.bin", "out.txt", "extra", "more"], ["a.BIN"],
                 ["a.bin", "out.txt"], ["dir.d/a.bin"]):
        with tool.row(args=args):
            name = args[1] if args[0].lower() == "gentext" else args[0]
            expect_run(tool, args, 1, b'Failed to load "%s".\r\n' % name.encode())
