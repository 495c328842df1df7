#!/usr/bin/env python3
"""Turns the raw measurements of bench/run (one TSV row per timed run) into the tables:
medians, throughput of the text side, ratios to protoc and to cat, peak memory, the cost
per MB at each size, and where the numbers stand against the targets.

Every ratio is given twice: from wall-clock time and from CPU time (user + system). On a
machine that other work shares, the CPU figures are the steadier ones."""
import collections
import statistics
import sys

MB = 1e6
FAILED = "failed"  # a target whose command failed


def load(path):
    runs = collections.OrderedDict()
    with open(path) as f:
        header = f.readline().rstrip("\n").split("\t")
        for line in f:
            row = dict(zip(header, line.rstrip("\n").split("\t")))
            if row["section"] == "warmup":
                continue
            runs.setdefault((row["section"], row["label"], int(row["size_mb"])), []).append(row)
    result = collections.OrderedDict()
    for key, rows in runs.items():
        good = [r for r in rows if r["ok"] == "1"]
        if not good:
            result[key] = None
            continue
        result[key] = {
            "ok": len(good) == len(rows),
            "wall": statistics.median(float(r["seconds"]) for r in good),
            # time reports CPU seconds to 1/100 s; keep a floor so tiny runs do not divide by 0
            "cpu": max(statistics.median(float(r["cpu_seconds"]) for r in good), 0.005),
            "in": int(good[-1]["in_bytes"]),
            "out": int(good[-1]["out_bytes"]),
            "rss": max(int(r["rss_kb"]) for r in good) * 1024,
        }
    return result


def fmt(value, pattern="%.1f"):
    return "-" if value is None else pattern % value


def table(headers, rows):
    widths = [max(len(str(x)) for x in col) for col in zip(headers, *rows)]
    def line(cells):
        return "  ".join(str(c).ljust(w) if i == 0 else str(c).rjust(w)
                         for i, (c, w) in enumerate(zip(cells, widths))).rstrip()
    print(line(headers))
    print("  ".join("-" * w for w in widths))
    for row in rows:
        print(line(row))
    print()


# Per command of the comparison: where its text is (input or output), its peer and its cat.
LAYOUT = [("gentext", "out", "protoc --decode", "cat text"),
          ("gentext --jobs 1", "out", "protoc --decode", "cat text"),
          ("protoc --decode", "out", None, "cat protoc text"),
          ("genbin", "in", "protoc --encode", "cat text"),
          ("genbin --jobs 1", "in", "protoc --encode", "cat text"),
          ("protoc --encode", "in", None, "cat protoc text"),
          ("cat text", "in", None, None),
          ("cat protoc text", "in", None, None),
          ("cat bin", "in", None, None),
          ("I/O floor gentext", "out", None, None),
          ("I/O floor genbin", "in", None, None)]
# Each command and the I/O floor of its direction (read the input, write the output's size).
IO_FLOORS = (("gentext", "I/O floor gentext"), ("gentext --jobs 1", "I/O floor gentext"),
             ("genbin", "I/O floor genbin"), ("genbin --jobs 1", "I/O floor genbin"))
# Speed targets against protoc: one thread, and the default number of threads on a machine
# of two cores or more.
ONE_THREAD_TARGET = 10.0
THREADS_TARGET = 15.0
# Peak RSS against input + output, at every size of the scale section.
RSS_TARGET = 1.0


def ratio(a, b):
    return a / b if a is not None and b else None


def cores(notes):
    for n in notes:
        if n.startswith("machine: "):
            return int(n.split()[1])
    return 1


def compare_section(results, targets, notes):
    size = next((z for (s, _, z) in results if s == "compare"), None)
    if size is None:
        return
    rate = {}  # label -> (text MB/s by wall time, by CPU time)
    for label, side, _, _ in LAYOUT:
        v = results.get(("compare", label, size))
        if v:
            rate[label] = (v[side] / v["wall"] / MB, v[side] / v["cpu"] / MB)
    print("1. The same %d MB of records: object file <-> our text, protobuf binary <-> protoc's text" % size)
    print("   text MB/s = MB of text written (gentext, protoc --decode) or read (genbin, protoc --encode) per second")
    rows = []
    for label, side, peer, cat in LAYOUT:
        if ("compare", label, size) not in results:
            continue
        v = results[("compare", label, size)]
        if v is None:
            rows.append([label, "failed"])
            continue
        mine = rate[label]
        is_cat = label.startswith("cat")
        rows.append([
            label, fmt(v["in"] / MB), "-" if is_cat else fmt(v["out"] / MB), "%.3f" % v["wall"], "%.2f" % v["cpu"],
            fmt(mine[0]), fmt(mine[1]),
            fmt(ratio(mine[0], rate.get(peer, (None,))[0]), "%.2fx"),
            fmt(ratio(mine[1], rate.get(peer, (None, None))[1]), "%.2fx"),
            fmt(None if cat not in rate else 100 * mine[0] / rate[cat][0], "%.1f%%"),
            fmt(None if cat not in rate else 100 * mine[1] / rate[cat][1], "%.1f%%"),
            fmt(v["rss"] / MB), "-" if is_cat else "%.2f" % (v["rss"] / (v["in"] + v["out"])),
            "" if v["ok"] else "(some runs failed)"])
    table(["command", "in MB", "out MB", "wall s", "cpu s", "MB/s wall", "MB/s cpu", "x protoc", "(cpu)",
           "of cat", "(cpu)", "peak RSS MB", "RSS/(in+out)", ""], rows)
    for label, floor in IO_FLOORS:
        mine, least = results.get(("compare", label, size)), results.get(("compare", floor, size))
        if mine and least:
            print("   %s takes %sx the wall time of its I/O floor (%sx its CPU time)" % (
                label, fmt(ratio(mine["wall"], least["wall"]), "%.1f"), fmt(ratio(mine["cpu"], least["cpu"]), "%.1f")))
    print()
    threads = cores(notes)
    speed_targets = [("gentext --jobs 1", ONE_THREAD_TARGET, "gentext --jobs 1"),
                     ("genbin --jobs 1", ONE_THREAD_TARGET, "genbin --jobs 1")]
    if threads >= 2:
        speed_targets.insert(1, ("gentext", THREADS_TARGET, "gentext (default: %d threads)" % threads))
        speed_targets.append(("genbin", THREADS_TARGET, "genbin (default: %d threads)" % threads))
    for label, limit, name in speed_targets:
        _, _, peer, cat = next(x for x in LAYOUT if x[0] == label)
        mine = rate.get(label, (None, None))
        targets.append(("%s >= %gx protoc's text MB/s" % (name, limit), ratio(mine[0], rate.get(peer, (None,))[0]),
                        ratio(mine[1], rate.get(peer, (None, None))[1]), limit, "%.2fx", True))
        targets.append(("%s >= 40%% of cat's text MB/s" % name,
                        None if mine[0] is None or cat not in rate else 100 * mine[0] / rate[cat][0],
                        None if mine[1] is None or cat not in rate else 100 * mine[1] / rate[cat][1],
                        40.0, "%.1f%%", True))


def ids_section(results, targets):
    keys = [k for k in results if k[0] == "ids"]
    if not keys:
        return
    print("2. 65,535 records with colliding object IDs (j * 131069) against sequential IDs")
    print("   (gentext with a name dictionary, which indexes the IDs; genbin indexes them always)")
    rows = []
    for command in ("gentext", "genbin"):
        got = {}
        for ids in ("sequential", "colliding"):
            v = results.get(("ids", "%s %s IDs" % (command, ids), 0))
            got[ids] = v
            if v is None:
                rows.append(["%s %s IDs" % (command, ids), "failed"])
            else:
                rows.append(["%s %s IDs" % (command, ids), fmt(v["in"] / MB), "%.3f" % v["wall"], "%.2f" % v["cpu"],
                             fmt(v["rss"] / MB)])
        seq, col = got["sequential"], got["colliding"]
        failed = seq is None or col is None
        targets.append(("%s colliding IDs <= 2x the time of sequential IDs" % command,
                        FAILED if failed else ratio(col["wall"], seq["wall"]),
                        None if failed else ratio(col["cpu"], seq["cpu"]), 2.0, "%.2fx", False))
    table(["command", "in MB", "wall s", "cpu s", "peak RSS MB"], rows)


def game_section(results, targets):
    if ("game", "buildtlib", 0) not in results:
        return
    build, cat_all = results.get(("game", "buildtlib", 0)), results.get(("game", "cat all .bin", 0))
    print("3. buildtlib on the synthetic game folder vs cat of all its .bin files (one cat process via xargs)")
    rows = []
    for label, v in (("buildtlib", build), ("cat all .bin", cat_all)):
        if v is None:
            rows.append([label, "failed"])
        else:
            rows.append([label, fmt(v["in"] / MB), "%.3f" % v["wall"], "%.2f" % v["cpu"],
                         fmt(v["in"] / v["wall"] / MB), fmt(v["rss"] / MB)])
    table(["command", "files MB", "wall s", "cpu s", "MB/s wall", "peak RSS MB"], rows)
    targets.append(("buildtlib time / cat-all time < 1",
                    ratio(build and build["wall"], cat_all and cat_all["wall"]),
                    ratio(build and build["cpu"], cat_all and cat_all["cpu"]), 1.0, "%.2f", False))


def folder_section(results, targets):
    if not any(s == "folder" for (s, _, _) in results):
        return
    print("4. gentext and genbin of the whole game folder: one process (default jobs, 1 job, 2 jobs)")
    print("   against one process per file (a shell loop)")
    rows = []
    for command in ("gentext", "genbin"):
        for label in ("%s folder" % command, "%s folder --jobs 1" % command, "%s folder --jobs 2" % command,
                      "%s per file" % command):
            v = results.get(("folder", label, 0))
            if v is None:
                rows.append([label, "failed" if ("folder", label, 0) in results else "-"])
            else:
                rows.append([label, fmt(v["in"] / MB), "%.3f" % v["wall"], "%.2f" % v["cpu"],
                             fmt(v["in"] / v["wall"] / MB), fmt(v["rss"] / MB)])
    table(["command", "input MB", "wall s", "cpu s", "MB/s wall", "peak RSS MB"], rows)
    for command in ("gentext", "genbin"):
        def get(label):
            return results.get(("folder", "%s %s" % (command, label), 0))
        whole, loop, one, two = get("folder"), get("per file"), get("folder --jobs 1"), get("folder --jobs 2")
        targets.append(("%s: per-file loop time / folder time (speed-up)" % command,
                        ratio(loop and loop["wall"], whole and whole["wall"]),
                        ratio(loop and loop["cpu"], whole and whole["cpu"]), 1.0, "%.2fx", True))
        targets.append(("%s folder: --jobs 1 time / --jobs 2 time (speed-up)" % command,
                        ratio(one and one["wall"], two and two["wall"]),
                        ratio(one and one["cpu"], two and two["cpu"]), 1.0, "%.2fx", True))


def scale_section(results, targets):
    sizes = sorted({z for (s, _, z) in results if s == "scale"})
    if not sizes:
        return
    print("5. Cost per MB of binary at growing sizes (genbin converts the text of that binary back)")
    per_mb = {}
    rows = []
    for z in sizes:
        row = [str(z)]
        for label in ("gentext", "genbin"):
            key = ("scale", label, z)
            v = results.get(key)
            if v is None:
                row += ["failed" if key in results else "-", "", "", "", ""]
                if key in results:
                    targets.append(("%s peak RSS <= %g x (in + out) at %d MB" % (label, RSS_TARGET, z), FAILED,
                                    None, RSS_TARGET, "%.2f", False))
                continue
            binary_mb = (v["in"] if label == "gentext" else v["out"]) / MB
            per_mb[(label, z)] = (v["wall"] / binary_mb, v["cpu"] / binary_mb)
            rss_ratio = v["rss"] / (v["in"] + v["out"])
            row += ["%.3f" % v["wall"], "%.1f" % (1000 * per_mb[(label, z)][0]),
                    "%.1f" % (1000 * per_mb[(label, z)][1]), fmt(v["rss"] / MB), "%.2f" % rss_ratio]
            # Below 16 MB the process's own few MB outweigh the data: no target there.
            if z >= 16:
                targets.append(("%s peak RSS <= %g x (in + out) at %d MB" % (label, RSS_TARGET, z), rss_ratio, None,
                                RSS_TARGET, "%.2f", False))
        rows.append(row)
    table(["MB", "gentext s", "ms/MB", "cpu ms/MB", "RSS MB", "RSS/io", "genbin s", "ms/MB", "cpu ms/MB",
           "RSS MB", "RSS/io"], rows)
    # The I/O floor of each direction at each size (read the input, write the output's
    # size): how much of a growth per MB the machine shows on its own.
    floor_rows = []
    for z in sizes:
        row = [str(z)]
        for label, binary_side in (("I/O floor gentext", "in"), ("I/O floor genbin", "out")):
            v = results.get(("scale", label, z))
            if v is None:
                row += ["-", "-"]
                continue
            binary_mb = v[binary_side] / MB
            row += ["%.1f" % (1000 * v["wall"] / binary_mb), "%.1f" % (1000 * v["cpu"] / binary_mb)]
        floor_rows.append(row)
    if any(r[1] != "-" or r[3] != "-" for r in floor_rows):
        print("   I/O floor per MB of binary (read the input, write an output of the converted size):")
        table(["MB", "gentext floor ms/MB", "cpu ms/MB", "genbin floor ms/MB", "cpu ms/MB"], floor_rows)
    top = max(sizes)
    for label in ("gentext", "genbin"):
        if top > 16:
            base, big = per_mb.get((label, 16)), per_mb.get((label, top))
            failed = any(results.get(("scale", label, z), 0) is None for z in (16, top))
            targets.append(("%s time per MB at %d MB <= 1.3x that at 16 MB" % (label, top),
                            FAILED if failed else ratio(big and big[0], base and base[0]),
                            ratio(big and big[1], base and base[1]), 1.3, "%.2fx", False))


def main():
    results = load(sys.argv[1])
    notes = open(sys.argv[2]).read().splitlines() if len(sys.argv) > 2 else []
    print()
    print("VLMBinTool benchmark. MB = 10^6 bytes. Times are medians of the timed runs after one")
    print("warm-up run, files in the page cache; peak RSS is the largest of the timed runs.")
    for n in notes:
        print("  " + n)
    print()
    targets = []
    compare_section(results, targets, notes)
    ids_section(results, targets)
    game_section(results, targets)
    folder_section(results, targets)
    scale_section(results, targets)

    print("Targets (measured from wall time; from CPU time in brackets)")
    rows = []
    for name, wall, cpu, limit, pattern, at_least in targets:
        def met(x):
            return x >= limit if at_least else x <= limit
        if wall is FAILED:
            verdict, wall = "not met: the command failed", None
        elif wall is None:
            verdict = "not measured"
        else:
            verdict = "met" if met(wall) else "not met"
        rows.append([name, fmt(wall, pattern), "" if cpu is None else "(%s)" % (pattern % cpu), verdict])
    if rows:
        table(["target", "measured", "", ""], rows)
    else:
        print("none measured")
        print()
    failed = [k for k, v in results.items() if v is None or not v["ok"]]
    if failed:
        print("Failed measurements: " + ", ".join("%s %s at %s MB" % k for k in failed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
