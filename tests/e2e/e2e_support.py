"""Shared pieces of the end-to-end tests: the executable in a scratch folder of its own,
and the expectations on its output."""
import contextlib
import os
import re
import shlex
import shutil
import sys
import subprocess
import tempfile
import time
import threading
import unittest

# Cases run on several threads. A process started while another thread still holds the
# copy of the executable open for writing inherits that descriptor until its own exec,
# and running the copy then fails with "text file busy". Copies and process starts
# (fork to exec) therefore take turns.
_spawn_lock = threading.Lock()

USAGE = (b"Velmora bin tool\n"
         b"Supported commands:\n"
         b"buildtlib - Generate typelib - <Game folder> [output file] - output file defaults to VLM.tl\n"
         b"gentext - Generate text from bin file - <Input file> [output file] - output file defaults to input file.txt\n"
         b"genbin - Generate bin from text file - <Input file> [output file] - output file defaults to input file.bin\n"
         b"dumptypes - Dump typelib info to text file - <Input file> [output file] - output file defaults to input file.txt\n")


# wine's own service processes (its kernel emulation among them) start beside the program
# and now and then crash while starting; wine reports that on the program's standard
# error. Such a line names an address outside the executable's image, which is loaded at
# 0x140000000; a crash of the tool itself names an address inside it and is kept.
_WINE_FAULT = re.compile(rb"^wine: Unhandled page fault on \w+ access to [0-9A-Fa-f]+ at address ([0-9A-Fa-f]+) .*\n?",
                         re.MULTILINE)
_IMAGE_START, _IMAGE_END = 0x140000000, 0x150000000


_WINE_SERVER_LOST = (b"wine: a wine server seems to be running, but I cannot connect to it.",
                     b"wine client error:")


def _drop_foreign_wine_faults(stderr):
    def foreign(match):
        address = int(match.group(1), 16)
        return b"" if not _IMAGE_START <= address < _IMAGE_END else match.group(0)
    return _WINE_FAULT.sub(foreign, stderr)


class Tool:
    """The executable installed in a scratch folder of its own."""

    def __init__(self, exe, runner, case=None, refusal=None, environment=None):
        # The unittest case running on this tool, for rows as sub-tests.
        self.case = case
        # The test helper that tells why an object file is refused (vlm_refusal), if given.
        self.refusal_exe = os.path.abspath(refusal) if refusal else None
        # Variables set for every run of this tool, over the test process's own.
        self.environment = dict(environment or {})
        self.runner = shlex.split(runner) if runner else []
        if self.runner and os.path.exists(self.runner[0]):
            # The runner is started from the scratch folder: a relative path would break.
            self.runner[0] = os.path.abspath(self.runner[0])
        self.folder = tempfile.mkdtemp(prefix="vlm_e2e_")
        self.exe = os.path.join(self.folder, os.path.basename(exe))
        with _spawn_lock:
            shutil.copy2(exe, self.exe)
        self.work = os.path.join(self.folder, "work")
        os.makedirs(self.work)

    def command(self, *args):
        """The command line that runs the executable with args."""
        return self.runner + [self.exe] + list(args)

    def run(self, *args, cwd=None, stdin=None, user=None):
        """Runs the executable; user (a uid) runs it as that user, in a group of that id."""
        return self._run_command(self.command(*args), cwd, stdin, user)

    def refusal(self, name):
        """Why the tool refuses the object file of that name in the work folder, as the
        test helper tells it: "header", "table: <reason>", "objects: <reason>" or "ok"."""
        if self.refusal_exe is None:
            skip("no refusal helper given (run_e2e.py --refusal)")
        code, out, err = self._run_command(self.runner + [self.refusal_exe, name], None, None, None)
        expect(code == 0, "vlm_refusal %s: exit status %d, %r" % (name, code, err[-500:]))
        return out.decode("utf-8").strip()

    def _run_command(self, command, cwd, stdin, user):
        as_user = {} if user is None else {"user": user, "group": user, "extra_groups": []}
        env = dict(os.environ)
        env.update(self.environment)
        env.setdefault("WINEDEBUG", "-all")
        for attempt in range(3):
            with _spawn_lock:
                process = subprocess.Popen(command, cwd=cwd or self.work, stdin=subprocess.PIPE,
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, **as_user)
            try:
                out, err = process.communicate(input=stdin or b"", timeout=300)
            except subprocess.TimeoutExpired:
                process.kill()
                process.communicate()
                raise
            # wine lost its server before the program wrote anything: run it again. Now and
            # then, on a loaded machine, wine also ends a run with status 1 and nothing on
            # either stream; the tool itself never fails without a line on one of them, so
            # such a run is wine's and is run again too (a fault of the tool repeats).
            if self.runner and not out and attempt < 2:
                lost = any(m in err for m in _WINE_SERVER_LOST)
                silent = process.returncode != 0 and not err
                if lost or silent:
                    sys.stderr.write("e2e: wine ended %r without output (status %d); run again\n"
                                     % (command[-3:], process.returncode))
                    time.sleep(1)
                    continue
            break
        if self.runner:
            err = _drop_foreign_wine_faults(err)
        return process.returncode, out, err

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def side(self, name):
        """A path beside the executable."""
        return os.path.join(self.folder, name)

    def close(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def row(self, **parameters):
        """One row of a table, as a sub-test: a failing row is reported with its
        parameters and the rows after it still run.

            for name, data in cases:
                with tool.row(name=name):
                    ...
        """
        if self.case is None:
            return contextlib.nullcontext()
        return self.case.subTest(**parameters)


def skip(reason):
    """Ends the case (or, inside tool.row, the row) as skipped: it cannot run here, for
    this reason. Never a pass."""
    raise unittest.SkipTest(reason)


def is_root():
    """Whether the tests run as root, who passes every permission check."""
    return hasattr(os, "geteuid") and os.geteuid() == 0


def read(path):
    """A file's bytes."""
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    """Writes the bytes to the file, making its folder first when it lacks one."""
    folder = os.path.dirname(path)
    if folder:
        os.makedirs(folder, exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def not_written(name, reason):
    """The standard error line that says why the output name was not written."""
    return b'"%s" was not written: %s.\n' % (name.encode(), reason.encode())


def expect_run(tool, args, status, stdout, stderr=b"", **options):
    code, out, err = tool.run(*args, **options)
    expect(out == stdout, "%r: stdout %r, expected %r (exit status %d, stderr %r)" % (args, out, stdout, code, err[-2000:]))
    expect(code == status, "%r: exit status %d, expected %d" % (args, code, status))
    expect(err == stderr, "%r: stderr %r, expected %r" % (args, err, stderr))
