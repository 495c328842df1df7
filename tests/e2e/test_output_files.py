"""Output files end to end: what stands at an output's name is never damaged. Dropped
files, files of the other kind, special files, permissions and owners, links, long
names, interruption, and standard input and output."""
import os
import re
import signal
import stat
import subprocess
import time

import vlmfixtures as fx
from e2e_support import USAGE, expect, expect_run, not_written, read, skip, write

CA = fx.CompositeType("cA", [fx.Field("x", "cInt")])
A_TEXT = b'cA 7 {\r\n\tx = "5"\r\n}\r\n'
B_TEXT = b'cA 8 {\r\n\tx = "6"\r\n}\r\n'
# A user who owns none of the test's files.
NOBODY = 65534


def wrote(name):
    return b'Successfully wrote "%s".\r\n' % name.encode()


def failed(name):
    return b'Failed to write "%s".\r\n' % name.encode()


def under_wine(tool):
    return bool(tool.runner)


def two_files(tool):
    write(tool.path("a.bin"), fx.object_file([CA], [fx.Obj(CA, 7, {"x": 5})]))
    write(tool.path("b.bin"), fx.object_file([CA], [fx.Obj(CA, 8, {"x": 6})]))
    return read(tool.path("a.bin")), read(tool.path("b.bin"))


def install_library(tool):
    write(tool.side("VLM.tl"), fx.type_library([CA]))


def leftovers(folder):
    return [name for name in os.listdir(folder) if name.startswith(".vlm-")]


def test_dropped_files_are_each_converted(tool):
    a, b = two_files(tool)
    install_library(tool)
    # Two object files dropped together: each to its own text, neither overwritten.
    expect_run(tool, ["a.bin", "b.bin"], 0, wrote("a.txt") + wrote("b.txt"))
    expect(read(tool.path("a.txt")) == A_TEXT and read(tool.path("b.txt")) == B_TEXT, "both texts")
    expect(read(tool.path("a.bin")) == a and read(tool.path("b.bin")) == b, "the inputs untouched")
    # The second's extension is compared without regard to case.
    write(tool.path("B2.BIN"), b)
    expect_run(tool, ["a.bin", "B2.BIN"], 0, wrote("a.txt") + wrote("B2.BIN.txt"))
    expect(read(tool.path("B2.BIN.txt")) == B_TEXT, "B2.BIN converted")
    # A slip of the keyboard names a file that is not there: nothing is created for it.
    expect_run(tool, ["a.bin", "c.bin"], 1, wrote("a.txt") + b'Failed to load "c.bin".\r\n')
    expect(not os.path.exists(tool.path("c.bin")), "no c.bin made")
    # Three files, of both kinds and one of neither: every one is an input, in order.
    os.remove(tool.path("b.txt"))
    write(tool.path("t.txt"), A_TEXT)
    expect_run(tool, ["b.bin", "t.txt", "notes.dat", "a.bin"], 1,
               wrote("b.txt") + wrote("t.bin") + USAGE + wrote("a.txt"))
    expect(read(tool.path("t.bin")) == a, "t.txt to the object file")
    expect_run(tool, ["--lossless", "a.bin", "b.bin"], 0, wrote("a.txt") + wrote("b.txt"))
    # One input and an output of the other extension: the output named.
    expect_run(tool, ["a.bin", "out.txt"], 0, wrote("out.txt"))
    expect(read(tool.path("out.txt")) == A_TEXT, "explicit output")


def test_the_other_kind_of_file_is_never_replaced(tool):
    a, b = two_files(tool)
    install_library(tool)
    library = read(tool.side("VLM.tl"))
    write(tool.path("lib.tl"), library)
    write(tool.path("notes.txt"), b"my notes")
    write(tool.path("short.bin"), b"\x00\x00")
    refusals = [
        (["gentext", "a.bin", "b.bin"], "b.bin", "it is an object file, which this command does not replace"),
        (["gentext", "a.bin", "a.bin"], "a.bin", "it is an object file, which this command does not replace"),
        (["gentext", "a.bin", "lib.tl"], "lib.tl", "it is a type library, which this command does not replace"),
        (["dumptypes", "a.bin", "b.bin"], "b.bin", "it is an object file, which this command does not replace"),
        (["dumptypes", "lib.tl", "lib.tl"], "lib.tl", "it is a type library, which this command does not replace"),
        (["genbin", "t.txt", "notes.txt"], "notes.txt",
         "it is not an object file, and only an object file or an empty file is replaced by one"),
        (["genbin", "t.txt", "short.bin"], "short.bin",
         "it is not an object file, and only an object file or an empty file is replaced by one"),
        (["buildtlib", "game", "b.bin"], "b.bin", "it is an object file, which this command does not replace"),
    ]
    write(tool.path("t.txt"), A_TEXT)
    os.makedirs(tool.path("game"))
    write(tool.path("game", "level.bin"), a)
    before = {name: read(tool.path(name)) for name in os.listdir(tool.work) if os.path.isfile(tool.path(name))}
    for args, target, reason in refusals:
        end = b"\n" if args[0] == "buildtlib" else b"\r\n"
        expect_run(tool, args, 1, failed(target)[:-2] + end, not_written(target, reason))
    after = {name: read(tool.path(name)) for name in os.listdir(tool.work) if os.path.isfile(tool.path(name))}
    expect(after == before, "every file untouched, nothing added")
    # The same kind, or an empty file, is replaced.
    expect_run(tool, ["genbin", "t.txt", "b.bin"], 0, wrote("b.bin"))
    expect(read(tool.path("b.bin")) == a, "an object file replaces an object file")
    write(tool.path("empty.bin"), b"")
    expect_run(tool, ["genbin", "t.txt", "empty.bin"], 0, wrote("empty.bin"))
    expect_run(tool, ["gentext", "a.bin", "notes.txt"], 0, wrote("notes.txt"))
    expect(read(tool.path("notes.txt")) == A_TEXT, "a text replaces a text")


def test_standard_input_and_output(tool):
    a, _ = two_files(tool)
    install_library(tool)
    # "-" as the output: the data alone on standard output, the result line on standard
    # error; as the input (with no output named), standard input to standard output.
    expect_run(tool, ["gentext", "a.bin", "-"], 0, A_TEXT, wrote("-"))
    expect_run(tool, ["gentext", "-"], 0, A_TEXT, wrote("-"), stdin=a)
    expect_run(tool, ["genbin", "-", "out.bin"], 0, wrote("out.bin"), stdin=A_TEXT)
    expect(read(tool.path("out.bin")) == a, "genbin from standard input")
    expect_run(tool, ["genbin", "-"], 0, a, wrote("-"), stdin=A_TEXT)
    # Failures go to standard error too, so that nothing but data reaches the data's
    # reader.
    expect_run(tool, ["gentext", "-", "-"], 1, b"", b"Failed to load objects.\r\n", stdin=b"not an object file")
    expect(not leftovers(tool.work) and sorted(os.listdir(tool.work)) == ["a.bin", "b.bin", "out.bin"],
           "no file named -")


def test_pipe_and_device_outputs_are_written_in_place(tool):
    two_files(tool)
    if under_wine(tool):
        # The null device by its Windows name: written into, no file made.
        expect_run(tool, ["gentext", "a.bin", "NUL"], 0, wrote("NUL"))
        expect_run(tool, ["gentext", "a.bin", "nul"], 0, wrote("nul"))
        expect(sorted(os.listdir(tool.work)) == ["a.bin", "b.bin"], "no file made for NUL")
        return
    # A FIFO: its reader receives the text, the FIFO stays.
    fifo = tool.path("fifo")
    os.mkfifo(fifo)
    reader = subprocess.Popen(["cat", fifo], stdout=subprocess.PIPE)
    try:
        expect_run(tool, ["gentext", "a.bin", "fifo"], 0, wrote("fifo"))
        expect(reader.communicate(timeout=60)[0] == A_TEXT, "the FIFO's reader got the text")
    finally:
        reader.kill()
        reader.wait()
    expect(stat.S_ISFIFO(os.lstat(fifo).st_mode), "the FIFO stays a FIFO")
    # A link to the process's own standard output (as /dev/stdout is): the text arrives
    # there, followed by the result line.
    os.symlink("/proc/self/fd/1", tool.path("stdout-link"))
    expect_run(tool, ["gentext", "a.bin", "stdout-link"], 0, A_TEXT + wrote("stdout-link"))
    expect(os.readlink(tool.path("stdout-link")) == "/proc/self/fd/1", "the link stays")
    expect_run(tool, ["gentext", "a.bin", "/dev/fd/1"], 0, A_TEXT + wrote("/dev/fd/1"))
    expect(not leftovers(tool.work), "no temporary file left")
    if os.geteuid() != 0:
        skip("a device node can only be made by root")
    # A device node of the null device, made in the test's own folder.
    os.mknod(tool.path("null"), 0o666 | stat.S_IFCHR, os.makedev(1, 3))
    expect_run(tool, ["gentext", "a.bin", "null"], 0, wrote("null"))
    expect(stat.S_ISCHR(os.lstat(tool.path("null")).st_mode), "the device node stays")


def test_standard_output_redirected_to_a_file_is_appended_to(tool):
    # A shell's "> file" or ">> file" and the output /dev/fd/1: the text goes through the
    # descriptor the shell opened, after what is already there.
    if under_wine(tool):
        skip("no /dev/fd under Windows")
    two_files(tool)
    with open(tool.path("log.txt"), "ab") as log:
        log.write(b"before\n")
        log.flush()
        code = subprocess.call(tool.command("gentext", "a.bin", "/dev/fd/1"), stdout=log, cwd=tool.work)
    expect(code == 0, "exit status %d" % code)
    expect(read(tool.path("log.txt")) == b"before\n" + A_TEXT + wrote("/dev/fd/1"), read(tool.path("log.txt")))


def test_hard_links_all_see_the_new_text(tool):
    two_files(tool)
    write(tool.path("one.txt"), b"old text, longer than the new")
    os.link(tool.path("one.txt"), tool.path("two.txt"))
    expect_run(tool, ["gentext", "a.bin", "one.txt"], 0, wrote("one.txt"))
    expect(read(tool.path("two.txt")) == A_TEXT, "the other link sees the new text")
    expect(os.stat(tool.path("one.txt")).st_nlink == 2, "still two links")
    # A failed run leaves both as they were.
    expect_run(tool, ["gentext", "missing.bin", "two.txt"], 1, b'Failed to load "missing.bin".\r\n')
    expect(read(tool.path("one.txt")) == A_TEXT and os.stat(tool.path("one.txt")).st_nlink == 2, "unchanged")
    expect(not leftovers(tool.work), "no temporary file left")


def test_owner_and_permissions_are_the_files_own(tool):
    if under_wine(tool):
        skip("owners and permission bits are not the Windows build's under wine")
    two_files(tool)
    write(tool.path("mode.txt"), b"old")
    os.chmod(tool.path("mode.txt"), 0o604)
    expect_run(tool, ["gentext", "a.bin", "mode.txt"], 0, wrote("mode.txt"))
    expect(stat.S_IMODE(os.stat(tool.path("mode.txt")).st_mode) == 0o604, "mode kept")
    if os.geteuid() != 0:
        # A read-only file of one's own is refused, as a shell redirection refuses it.
        os.chmod(tool.path("mode.txt"), 0o444)
        expect_run(tool, ["gentext", "a.bin", "mode.txt"], 1, failed("mode.txt"),
                   not_written("mode.txt", "permission denied"))
        skip("another user's files and folders need root to be made")
    # Root replacing another user's read-only file: owner and mode stay.
    write(tool.path("theirs.txt"), b"theirs")
    os.chown(tool.path("theirs.txt"), NOBODY, NOBODY)
    os.chmod(tool.path("theirs.txt"), 0o444)
    expect_run(tool, ["gentext", "a.bin", "theirs.txt"], 0, wrote("theirs.txt"))
    info = os.stat(tool.path("theirs.txt"))
    expect((info.st_uid, info.st_gid, stat.S_IMODE(info.st_mode)) == (NOBODY, NOBODY, 0o444),
           "owner and mode kept: %r" % ((info.st_uid, info.st_gid, oct(info.st_mode)),))
    # Now as a user who owns nothing here. The executable's folder must be reachable.
    os.chmod(tool.folder, 0o755)
    os.chmod(tool.work, 0o1777)
    os.chmod(tool.path("a.bin"), 0o644)
    write(tool.path("root.txt"), b"root's own")
    os.chmod(tool.path("root.txt"), 0o644)
    write(tool.path("shared.txt"), b"shared")
    os.chmod(tool.path("shared.txt"), 0o666)
    # Another user's file that this user may not write: refused, untouched.
    expect_run(tool, ["gentext", "a.bin", "root.txt"], 1, failed("root.txt"),
               not_written("root.txt", "permission denied"), user=NOBODY)
    expect(read(tool.path("root.txt")) == b"root's own", "root.txt untouched")
    # Another user's file that everyone may write, in a folder where it may not be
    # replaced (sticky): written into, so it stays root's with its mode.
    expect_run(tool, ["gentext", "a.bin", "shared.txt"], 0, wrote("shared.txt"), user=NOBODY)
    info = os.stat(tool.path("shared.txt"))
    expect(read(tool.path("shared.txt")) == A_TEXT, "shared.txt written")
    expect((info.st_uid, stat.S_IMODE(info.st_mode)) == (0, 0o666), "owner and mode kept")
    # A writable file in a folder the user may not write: written into; a new file
    # there is refused.
    os.makedirs(tool.path("locked"))
    write(tool.path("locked", "mine.txt"), b"mine")
    os.chown(tool.path("locked", "mine.txt"), NOBODY, NOBODY)
    os.chmod(tool.path("locked"), 0o755)
    expect_run(tool, ["gentext", "a.bin", "locked/mine.txt"], 0, wrote("locked/mine.txt"), user=NOBODY)
    expect(read(tool.path("locked", "mine.txt")) == A_TEXT, "written in a read-only folder")
    expect_run(tool, ["gentext", "a.bin", "locked/new.txt"], 1, failed("locked/new.txt"),
               not_written("locked/new.txt", "permission denied"), user=NOBODY)
    expect(sorted(os.listdir(tool.path("locked"))) == ["mine.txt"], "nothing else in the locked folder")
    expect(not leftovers(tool.work), "no temporary file left")


def test_links_are_followed(tool):
    two_files(tool)
    os.makedirs(tool.path("sub"))
    write(tool.path("sub", "real.txt"), b"old")
    try:
        os.symlink(os.path.join("sub", "real.txt"), tool.path("link.txt"))
        os.symlink(os.path.join("sub", "later.txt"), tool.path("dangling.txt"))
    except OSError:
        skip("no symbolic links here")
    expect_run(tool, ["gentext", "a.bin", "link.txt"], 0, wrote("link.txt"))
    expect(os.path.islink(tool.path("link.txt")) and read(tool.path("sub", "real.txt")) == A_TEXT,
           "the link's target receives the text")
    if under_wine(tool):
        # Wine does not show a link to nothing to the program: it is left alone.
        expect_run(tool, ["gentext", "a.bin", "dangling.txt"], 1, failed("dangling.txt"),
                   not_written("dangling.txt", "something that cannot be opened (a broken link?) has that name"))
        expect(os.path.islink(tool.path("dangling.txt")), "the link stays")
        expect(not os.path.exists(tool.path("sub", "later.txt")), "nothing made")
        return
    expect_run(tool, ["gentext", "a.bin", "dangling.txt"], 0, wrote("dangling.txt"))
    expect(os.path.islink(tool.path("dangling.txt")), "the link stays")
    expect(read(tool.path("sub", "later.txt")) == A_TEXT, "the link's target is created")
    expect(not leftovers(tool.work) and not leftovers(tool.path("sub")), "no temporary file left")


def test_long_names(tool):
    two_files(tool)
    name = "n" * 250 + ".txt"
    expect_run(tool, ["gentext", "a.bin", name], 0, wrote(name))
    expect_run(tool, ["gentext", "a.bin", name], 0, wrote(name))
    expect(read(tool.path(name)) == A_TEXT, "a 254-byte name")
    # A path of more than 260 characters.
    folder = os.path.join(*(["d" * 100] * 3))
    os.makedirs(tool.path(folder))
    deep = os.path.join(folder, "deep.txt")
    expect_run(tool, ["gentext", "a.bin", deep], 0, wrote(deep))
    expect(read(tool.path(deep)) == A_TEXT, "a long path")
    os.rename(tool.path("a.bin"), tool.path(folder, "a.bin"))
    source = os.path.join(folder, "a.bin")
    expect_run(tool, [source], 0, wrote(os.path.join(folder, "a.txt")))
    expect(not leftovers(tool.work) and not leftovers(tool.path(folder)), "no temporary file left")


def big_object_file(count):
    big = fx.CompositeType("cBig", [fx.Field("v", "cInt", count=fx.UNBOUNDED)])
    width = count.bit_length()
    header = fx.name_hash("cBig") | 1 << 32 | width << 64 | count << 69
    bits = 69 + width + 32 * count
    return fx.HEADER + fx.type_table([big]) + header.to_bytes((bits + 7) // 8, "little")


def program_pid(tool):
    """The pid of the executable's process, which under wine is not the runner's."""
    found = subprocess.run(["pgrep", "-f", "-x", re.escape(tool.exe) + " .*"], stdout=subprocess.PIPE).stdout.split()
    return int(found[0]) if found else None


def test_interruption_removes_the_temporary_file(tool):
    # Ctrl+C, SIGTERM and SIGHUP while the text is being written: the temporary file
    # goes, the target stays. Under wine, Ctrl+C reaches the program as a console event.
    write(tool.path("big.bin"), big_object_file(6000000))
    numbers = (signal.SIGINT,) if under_wine(tool) else (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
    for number in numbers:
        with tool.row(signal=int(number)):
            interrupt(tool, number)


def interrupt(tool, number):
    # A signal ignored by whoever started the tests stays ignored in the tool (as nohup
    # wants it): nothing to test for it then.
    if signal.getsignal(number) == signal.SIG_IGN:
        skip("signal %d is ignored by the tests' own parent" % number)
    write(tool.path("big.txt"), b"precious")
    process = subprocess.Popen(tool.command("gentext", "big.bin"), cwd=tool.work,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seen = False
    while process.poll() is None and not seen:
        seen = bool(leftovers(tool.work))
        time.sleep(0.001)
    target = program_pid(tool) if seen else None
    if target is not None:
        os.kill(target, number)
    code = process.wait(timeout=120)
    expect(seen and target is not None, "fixture: the run ended before its temporary file was seen")
    expect(not leftovers(tool.work), "signal %d: the temporary file is removed" % number)
    expect(read(tool.path("big.txt")) == b"precious", "signal %d: the target untouched" % number)
    # Under wine the status is whatever wine makes of the ended console program.
    expect(code == -number or under_wine(tool), "ended by signal %d: exit status %d" % (number, code))
