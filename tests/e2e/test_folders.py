"""Whole folders end to end: gentext and genbin of a folder convert every file below it as
runs on each file alone would, one result line each in scan order, then a summary line;
several files at once change nothing but the time, and a stopped run leaves no temporary
files."""
import os
import re
import signal
import subprocess
import time

import vlmfixtures as fx
from e2e_support import expect, read, skip, write
from test_output_files import big_object_file, program_pid

CA = fx.CompositeType("cA", [fx.Field("x", "cInt"), fx.Field("s", "cString")])
CB = fx.CompositeType("cB", [fx.Field("f", "cFloat"), fx.Field("v", "cInt", count=fx.UNBOUNDED)])
SUMMARY = re.compile(rb"Converted (\d+) files, (\d+) failed, (\d+) bytes in, (\d+) bytes out, [0-9.]+ s\.\r\n\Z")


def game_folder(tool, count=240):
    """A game folder of count small object files in nested folders, and the relative
    path of each in the order the scan takes them (a folder's files, then its folders)."""
    files = {}
    for i in range(count):
        folder = ["", "levels", os.path.join("levels", "deep"), "units", os.path.join("units", "z")][i % 5]
        name = os.path.join(folder, "f%03d.bin" % i) if folder else "f%03d.bin" % i
        if i % 2:
            data = fx.object_file([CA], [fx.Obj(CA, 1000 + i, {"x": i - 100, "s": b"item %d" % i})])
        else:
            data = fx.object_file([CB], [fx.Obj(CB, 2000 + i, {"f": i / 8, "v": list(range(i % 7))})])
        files[name] = data
        write(tool.path("game", name), data)
    # Not an object file: it fails, the files after it are converted all the same.
    files[os.path.join("levels", "g_broken.bin")] = b"not an object file"
    write(tool.path("game", "levels", "g_broken.bin"), b"not an object file")
    # Neither of these is taken.
    write(tool.path("game", "readme.txt.old"), b"x")
    write(tool.path("game", "units", "notes.dat"), b"x")

    def order(folder):
        entries = sorted(os.listdir(tool.path("game", folder)), key=lambda n: (n.upper(), n))
        paths = [os.path.join(folder, n) if folder else n for n in entries]
        found = [p for p in paths if p.lower().endswith(".bin") and os.path.isfile(tool.path("game", p))]
        for p in paths:
            if os.path.isdir(tool.path("game", p)):
                found += order(p)
        return found
    return files, order("")


def native(tool, path):
    return path.replace("/", "\\") if tool.runner else path


def test_folder_to_texts_and_back(tool):
    write(tool.side("VLM.tl"), fx.type_library([CA, CB]))
    files, scan = game_folder(tool)
    code, out, err = tool.run("gentext", "game", "out")
    expect(code == 1, "exit status %d with a failing file" % code)
    lines = out.split(b"\r\n")
    expected = []
    for path in scan:
        if path.endswith("g_broken.bin"):
            expected.append(b"Failed to load objects.")
        else:
            expected.append(b'Successfully wrote "%s".' % native(tool, os.path.join("out", path[:-4] + ".txt")).encode())
    expect(lines[:len(scan)] == expected, "result lines in scan order: %r" % lines[:len(scan)][:8])
    summary = SUMMARY.search(out)
    expect(summary is not None, "summary line: %r" % out[-200:])
    sizes_in = sum(len(d) for d in files.values())
    expect(summary.group(1) == b"%d" % (len(files) - 1) and summary.group(2) == b"1", "counts %r" % summary.group(0))
    expect(int(summary.group(3)) == sizes_in, "bytes in %r, expected %d" % (summary.group(0), sizes_in))
    expect(err == b'"%s" was not converted.\n' % native(tool, "game/levels/g_broken.bin").encode(), "stderr %r" % err)
    texts = {}
    for path, data in files.items():
        out_path = tool.path("out", path[:-4] + ".txt")
        if path.endswith("g_broken.bin"):
            expect(not os.path.exists(out_path), "no output for the failing file")
            continue
        texts[path] = read(out_path)
    expect(int(summary.group(4)) == sum(len(t) for t in texts.values()), "bytes out %r" % summary.group(0))
    expect(not os.path.exists(tool.path("out", "readme.txt.txt")), "only .bin files taken")
    # Each text is exactly what a run on the file alone writes.
    for i, path in enumerate(sorted(texts)):
        if i % 40 == 0:
            code, single_out, _ = tool.run("gentext", os.path.join("game", path), "single.txt")
            expect(code == 0 and read(tool.path("single.txt")) == texts[path], "%s as a single run" % path)
    # The texts back to object files, beside them this time: the original bytes.
    code, out, err = tool.run("genbin", "out")
    expect(code == 0 and err == b"", "genbin of the folder: %d %r %r" % (code, out[-300:], err[-300:]))
    expect(SUMMARY.search(out).group(1) == b"%d" % len(texts), "genbin summary %r" % out[-200:])
    for path in texts:
        expect(read(tool.path("out", path)) == files[path], "%s back to its bytes" % path)
    # With --lossless, as single --lossless runs.
    code, out, err = tool.run("gentext", "--lossless", "game", "lossless")
    expect(code == 1, "lossless folder exit status %d" % code)
    code, _, _ = tool.run("gentext", "--lossless", os.path.join("game", "f000.bin"), "single.txt")
    expect(read(tool.path("lossless", "f000.txt")) == read(tool.path("single.txt")), "lossless as a single run")


def test_outputs_beside_inputs_and_empty_folders(tool):
    data = fx.object_file([CA], [fx.Obj(CA, 7, {"x": 5, "s": b"a"})])
    write(tool.path("g", "A.BIN"), data)
    write(tool.path("g", "sub", "b.bin"), data)
    os.makedirs(tool.path("empty"))
    code, out, err = tool.run("gentext", "g")
    expect(code == 0 and err == b"", "beside: %d %r" % (code, err))
    expect(out.startswith(b'Successfully wrote "%s".\r\nSuccessfully wrote "%s".\r\nConverted 2 files, 0 failed'
                          % (native(tool, "g/A.BIN.txt").encode(), native(tool, "g/sub/b.txt").encode())), "%r" % out)
    expect(read(tool.path("g", "A.BIN.txt")) == read(tool.path("g", "sub", "b.txt")), "same text")
    code, out, err = tool.run("gentext", "empty", "out")
    expect(code == 0 and out.startswith(b"Converted 0 files, 0 failed, 0 bytes in, 0 bytes out"), "%d %r" % (code, out))
    expect(not [n for n in os.listdir(tool.path("g")) if n.startswith(".vlm-")], "no temporary files left")


def test_version(tool):
    code, out, err = tool.run("--version")
    expect(code == 0 and err == b"", "--version: %d %r" % (code, err))
    expect(re.fullmatch(rb"VLMBinTool \d+\.\d+\.\d+( \(commit [0-9a-f]{7,}(-modified)?\))?\n", out) is not None,
           "--version printed %r" % out)


TIME = re.compile(rb"[0-9.]+ s\.\r\n\Z")


def tree(tool, folder):
    """Every file below the folder by its relative path, with its bytes."""
    found = {}
    for root, _, names in os.walk(tool.path(folder)):
        for name in names:
            path = os.path.join(root, name)
            found[os.path.relpath(path, tool.path(folder))] = read(path)
    return found


def test_jobs_change_nothing_but_the_time(tool):
    # The same folder converted by one job, two and the default number: the same files,
    # and the same lines on both streams in the same order, but for the time taken.
    write(tool.side("VLM.tl"), fx.type_library([CA, CB]))
    game_folder(tool, count=90)
    runs = []
    for jobs in (["--jobs", "1"], ["--jobs", "2"], []):
        with tool.row(jobs=jobs):
            target = "texts%d" % len(runs)
            code, out, err = tool.run("gentext", *jobs, "game", target)
            expect(code == 1 and TIME.search(out) is not None, "%r: %d %r" % (jobs, code, out[-200:]))
            out = TIME.sub(b"", out).replace(target.encode(), b"texts")
            runs.append((out, err, tree(tool, target)))
            expect(len(runs[-1][2]) == 90, "%r: %d texts" % (jobs, len(runs[-1][2])))
            expect(runs[-1] == runs[0], "%r: as one job: %r" % (jobs, out[:300]))


LOUD = fx.CompositeType("cLoud", [fx.Field("b", "cByte"), fx.Field("n", "cInt")])


def text_folder(tool):
    """Texts in nested folders that genbin converts, warns of or refuses, and the relative
    path of each in scan order."""
    clean = fx.gentext([CA], [fx.Obj(CA, 3, {"x": 1, "s": b"a"})])
    loud = fx.gentext([LOUD], [fx.Obj(LOUD, 4, {"b": 5, "n": 6})]).replace(b'"5"', b'"200"')
    broken = b"cA 5 {\r\n\tx = \r\n"
    unknown = fx.gentext([LOUD], [fx.Obj(LOUD, 6, {"b": 1, "n": 2})]).replace(b"cLoud", b"cNone")
    paths = []
    for i in range(16):
        folder = ["", "a", os.path.join("a", "b"), "c"][i % 4]
        path = os.path.join(folder, "t%02d.txt" % i) if folder else "t%02d.txt" % i
        write(tool.path("texts", path), [clean, loud, broken, clean, unknown, loud, loud][i % 7])
        paths.append(path)
    scan = []
    for folder in ["", "a", os.path.join("a", "b"), "c"]:
        scan += sorted(p for p in paths if os.path.dirname(p) == folder)
    return scan


def test_genbin_folder_prints_each_files_lines_in_scan_order(tool):
    # Each file's lines on both streams (its result, its warnings, why it failed) as a
    # run on it alone prints them, file after file in scan order however many jobs.
    write(tool.side("VLM.tl"), fx.type_library([CA, CB, LOUD]))
    scan = text_folder(tool)
    expected_out, expected_err = b"", b""
    for path in scan:
        os.makedirs(tool.path("alone", os.path.dirname(path)), exist_ok=True)
        code, out, err = tool.run("genbin", native(tool, os.path.join("texts", path)),
                                  native(tool, os.path.join("alone", path[:-4] + ".bin")))
        expected_out += out.replace(b"alone", b"bins")
        if code != 0:
            err += b'"%s" was not converted.\n' % native(tool, os.path.join("texts", path)).encode()
        expected_err += err
    expect(expected_err.count(b"warning") >= 4 and expected_out.count(b"Failed") >= 4,
           "fixture: warnings and failures among the files: %r" % expected_err[:300])
    for jobs in ("1", "3"):
        with tool.row(jobs=jobs):
            code, out, err = tool.run("genbin", "--jobs", jobs, "texts", "bins")
            expect(code == 1, "exit status %d" % code)
            expect(TIME.sub(b"", out).startswith(expected_out + b"Converted "), "stdout %r" % out[:400])
            expect(err == expected_err, "stderr %r, expected %r" % (err[:400], expected_err[:400]))
            expect(tree(tool, "bins") == tree(tool, "alone"), "the object files of runs alone")


def test_a_stopped_folder_run_leaves_no_temporary_files(tool):
    # Stopped while several files are being written at once: every temporary file goes,
    # the texts already there stay.
    for i in range(4):
        write(tool.path("big", "d%d" % (i % 2), "b%d.bin" % i), big_object_file(3000000))
        write(tool.path("texts", "d%d" % (i % 2), "b%d.txt" % i), b"precious")
    if signal.getsignal(signal.SIGINT) == signal.SIG_IGN:
        skip("SIGINT is ignored by the tests' own parent")

    def temporaries():
        return [name for _, _, names in os.walk(tool.path("texts")) for name in names if name.startswith(".vlm-")]
    process = subprocess.Popen(tool.command("gentext", "--jobs", "4", "big", "texts"), cwd=tool.work,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    most = 0
    while process.poll() is None and most < 2:
        most = max(most, len(temporaries()))
        time.sleep(0.001)
    target = program_pid(tool) if most >= 2 else None
    if target is not None:
        os.kill(target, signal.SIGINT)
    process.wait(timeout=120)
    expect(target is not None, "fixture: the run ended before two temporary files were seen at once")
    expect(not temporaries(), "temporary files left: %r" % temporaries())
    # A file written before the stop is complete; the others are as they were.
    for i in range(4):
        text = read(tool.path("texts", "d%d" % (i % 2), "b%d.txt" % i))
        expect(text == b"precious" or text.endswith(b"\t]\r\n}\r\n"), "b%d.txt: %r" % (i, text[-40:]))
