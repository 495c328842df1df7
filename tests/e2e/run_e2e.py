#!/usr/bin/env python3
"""End-to-end tests: the built executable run as a user runs it, on fixture files.

Each case copies the executable into a fresh folder (side files such as VLM.tl and
Hash.txt are looked for beside it), runs it (under wine for the Windows build) and
compares standard output, the exit status and output files byte for byte.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

USAGE = (b"Velmora bin tool\n"
         b"Supported commands:\n"
         b"buildtlib - Generate typelib - <Game folder> [output file] - output file defaults to VLM.tl\n"
         b"gentext - Generate text from bin file - <Input file> [output file] - output file defaults to input file.txt\n"
         b"genbin - Generate bin from text file - <Input file> [output file] - output file defaults to input file.bin\n"
         b"dumptypes - Dump typelib info to text file - <Input file> [output file] - output file defaults to input file.txt\n")


class Tool:
    """The executable installed in a scratch folder of its own."""

    def __init__(self, exe, runner):
        self.runner = runner.split() if runner else []
        self.folder = tempfile.mkdtemp(prefix="vlm_e2e_")
        self.exe = os.path.join(self.folder, os.path.basename(exe))
        shutil.copy2(exe, self.exe)
        self.work = os.path.join(self.folder, "work")
        os.makedirs(self.work)

    def run(self, *args, cwd=None):
        env = dict(os.environ)
        env.setdefault("WINEDEBUG", "-all")
        result = subprocess.run(self.runner + [self.exe] + list(args), cwd=cwd or self.work,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, timeout=300)
        return result.returncode, result.stdout, result.stderr

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def side(self, name):
        """A path beside the executable."""
        return os.path.join(self.folder, name)

    def close(self):
        shutil.rmtree(self.folder, ignore_errors=True)


CASES = []


def case(function):
    CASES.append(function)
    return function


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def expect_run(tool, args, status, stdout, stderr=b""):
    code, out, err = tool.run(*args)
    expect(out == stdout, "%r: stdout %r, expected %r" % (args, out, stdout))
    expect(code == status, "%r: exit status %d, expected %d" % (args, code, status))
    expect(err == stderr, "%r: stderr %r, expected %r" % (args, err, stderr))


@case
def usage_and_dispatch(tool):
    expect_run(tool, [], 2, USAGE)
    for args in (["archive.tar"], ["C:\\old.dir\\file"], ["-buildtlib"], ["/gentext"],
                 ["dumptypes", "VLM.tl"]):
        expect_run(tool, args, 2, USAGE)
    helps = {
        "gentext": b"Generate text from bin file\n<Input file> [output file]\n<Input file> - Input .bin file\n"
                   b"[output file] - Output text file, defaults to inputfile.txt\n",
        "genbin": b"Generate bin from text file\n<Input file> [output file]\n<Input file> - Input .txt file\n"
                  b"[output file] - Output bin file, defaults to inputfile.bin\n",
        "buildtlib": b"buildtlib - generate typelib\n<Game folder> [output file]\n"
                     b"<Game folder> - Velmora installation folder\n"
                     b"[output file] - Output typelib file, defaults to \"VLM.tl\"\n",
    }
    for word, text in helps.items():
        expect_run(tool, [word], 2, text)
        expect_run(tool, [word.upper()], 2, text)


def load_modules():
    for name in sorted(os.listdir(HERE)):
        if name.startswith("test_") and name.endswith(".py"):
            module = __import__(name[:-3])
            for value in vars(module).values():
                if callable(value) and getattr(value, "e2e_case", False):
                    CASES.append(value)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--runner", default="")
    parser.add_argument("-k", default="", help="run only cases whose name contains this")
    options = parser.parse_args()
    load_modules()
    passed = failed = 0
    for function in CASES:
        if options.k and options.k not in function.__name__:
            continue
        tool = Tool(options.exe, options.runner)
        try:
            function(tool)
            passed += 1
            print("ok      %s" % function.__name__)
        except Exception:
            failed += 1
            print("FAILED  %s" % function.__name__)
            traceback.print_exc()
        finally:
            tool.close()
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
