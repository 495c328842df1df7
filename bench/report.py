#!/usr/bin/env python3
"""Turns the raw measurements of bench/run (one TSV row per timed run) into the tables:
medians, throughput of the text side, ratios to protoc and to cat, peak memory, the cost
per MB at each size, and where the numbers stand against the targets."""
import collections
import statistics
import sys

MB = 1e6


def load(path):
    runs = collections.OrderedDict()
    with open(path) as f:
        header = f.readline().rstrip("\n").split("\t")
        for line in f:
            row = dict(zip(header, line.rstrip("\n").split("\t")))
            if row["section"] == "warmup":
                continue
            key = (row["section"], row["label"], int(row["size_mb"]))
            runs.setdefault(key, []).append(row)
    result = {}
    for key, rows in runs.items():
        ok = all(r["ok"] == "1" for r in rows)
        good = [r for r in rows if r["ok"] == "1"]
        if not good:
            result[key] = None
            continue
        result[key] = {
            "ok": ok,
            "runs": len(good),
            "seconds": statistics.median(float(r["seconds"]) for r in good),
            "in": int(good[-1]["in_bytes"]),
            "out": int(good[-1]["out_bytes"]),
            "rss": max(int(r["rss_kb"]) for r in good) * 1024,
        }
    return result


def fmt(value, pattern="%.1f"):
    return "-" if value is None else pattern % value


def table(headers, rows):
    widths = [max(len(str(x)) for x in col) for col in zip(headers, *rows)]
    line = lambda cells: "  ".join(str(c).rjust(w) if i else str(c).ljust(w)
                                   for i, (c, w) in enumerate(zip(cells, widths)))
    print(line(headers))
    print("  ".join("-" * w for w in widths))
    for row in rows:
        print(line(row))
    print()


def main():
    results = load(sys.argv[1])
    notes = open(sys.argv[2]).read().splitlines() if len(sys.argv) > 2 else []
    get = lambda section, label, size=None: next(
        (v for (s, l, z), v in results.items() if s == section and l == label and (size is None or z == size)),
        None)
    failed = [k for k, v in results.items() if v is None or not v["ok"]]
    targets = []

    print()
    print("VLMBinTool benchmark (MB = 10^6 bytes; medians of the timed runs after one warm-up run;")
    print("files in the page cache; peak RSS = the largest of the timed runs)")
    for n in notes:
        print("  " + n)
    print()

    # 1. The same records through both tools.
    text_rate = {}
    compare_rows = []
    # label: (text bytes are the input or the output, peer)
    layout = [("gentext", "out", "protoc --decode", "cat text"),
              ("protoc --decode", "out", None, "cat protoc text"),
              ("genbin", "in", "protoc --encode", "cat text"),
              ("protoc --encode", "in", None, "cat protoc text"),
              ("cat text", "in", None, None),
              ("cat protoc text", "in", None, None),
              ("cat bin", "in", None, None)]
    for label, side, _, _ in layout:
        v = get("compare", label)
        if v is not None:
            text_rate[label] = (v[side] if label != "cat bin" else v["in"]) / v["seconds"] / MB
    size = next((z for (s, l, z) in results if s == "compare"), None)
    if size is not None:
        print("1. The same %d MB of records: our object file and text vs protobuf binary and protoc's text" % size)
        for label, side, peer, cat in layout:
            if ("compare", label, size) not in results:
                continue
            v = results[("compare", label, size)]
            if v is None:
                compare_rows.append([label, "failed"] + [""] * 8)
                continue
            rate = text_rate.get(label)
            vs_protoc = rate / text_rate[peer] if peer and peer in text_rate else None
            vs_cat = rate / text_rate[cat] if cat and cat in text_rate else None
            is_cat = label.startswith("cat")
            compare_rows.append([
                label, fmt(v["in"] / MB), fmt(v["out"] / MB) if not is_cat else "-", "%.3f" % v["seconds"],
                fmt(rate), fmt(vs_protoc, "%.2fx"), fmt(None if vs_cat is None else 100 * vs_cat, "%.0f%%"),
                fmt(v["rss"] / MB), fmt(v["rss"] / (v["in"] + v["out"]) if not is_cat else None, "%.2f"),
                "" if v["ok"] else "some runs failed"])
        table(["command", "in MB", "out MB", "median s", "text MB/s", "vs protoc", "of cat", "peak RSS MB",
               "RSS/(in+out)", ""], compare_rows)
        for label, _, peer, cat in layout[::2][:2]:
            rate = text_rate.get(label)
            vs_protoc = rate / text_rate[peer] if rate and peer in text_rate else None
            vs_cat = 100 * rate / text_rate[cat] if rate and cat in text_rate else None
            targets.append(("%s >= 10x protoc's text throughput" % label, vs_protoc, 10.0, "%.2fx", True))
            targets.append(("%s >= 40%% of cat's text throughput" % label, vs_cat, 40.0, "%.0f%%", True))

    # 2. buildtlib on the game folder.
    build, cat_all = get("game", "buildtlib"), get("game", "cat all .bin")
    if ("game", "buildtlib", 0) in results:
        print("2. buildtlib on the synthetic game folder vs cat of all its .bin files")
        rows = []
        for label, v in (("buildtlib", build), ("cat all .bin", cat_all)):
            if v is None:
                rows.append([label, "failed", "", "", ""])
            else:
                rows.append([label, fmt(v["in"] / MB), "%.3f" % v["seconds"], fmt(v["in"] / v["seconds"] / MB),
                             fmt(v["rss"] / MB)])
        table(["command", "files MB", "median s", "MB/s", "peak RSS MB"], rows)
        ratio = build["seconds"] / cat_all["seconds"] if build and cat_all else None
        targets.append(("buildtlib faster than cat of all files (time ratio < 1)", ratio, 1.0, "%.2f", False))

    # 3. Cost per MB at growing sizes.
    sizes = sorted({z for (s, l, z) in results if s == "scale"})
    if sizes:
        print("3. Cost per MB of binary input at growing sizes (genbin's input is the text of that binary)")
        per_mb = {}
        rows = []
        for z in sizes:
            row = [str(z)]
            for label in ("gentext", "genbin"):
                v = results.get(("scale", label, z))
                if v is None:
                    row += ["failed" if ("scale", label, z) in results else "-", "", "", ""]
                    continue
                binary = v["in"] if label == "gentext" else v["out"]
                per_mb[(label, z)] = v["seconds"] / (binary / MB)
                rss_ratio = v["rss"] / (v["in"] + v["out"])
                row += ["%.3f" % v["seconds"], "%.2f" % (1000 * per_mb[(label, z)]), fmt(v["rss"] / MB),
                        "%.2f" % rss_ratio]
                targets.append(("%s peak RSS <= 3 x (in + out) at %d MB" % (label, z), rss_ratio, 3.0, "%.2f",
                                False))
            rows.append(row)
        table(["MB", "gentext s", "ms/MB", "RSS MB", "RSS/io", "genbin s", "ms/MB", "RSS MB", "RSS/io"], rows)
        for label in ("gentext", "genbin"):
            measured = [z for z in sizes if (label, z) in per_mb]
            base = 16 if 16 in measured else None
            top = max(measured) if measured else None
            if base is not None and top is not None and top > base:
                targets.append(("%s time per MB at %d MB within 1.3x of 16 MB" % (label, top),
                                per_mb[(label, top)] / per_mb[(label, base)], 1.3, "%.2fx", False))

    print("Targets")
    rows = []
    for name, value, limit, pattern, at_least in targets:
        if value is None:
            verdict = "not measured"
        else:
            verdict = "met" if (value >= limit if at_least else value <= limit) else "not met"
        rows.append([name, fmt(value, pattern), verdict])
    table(["target", "measured", ""], rows)
    if failed:
        print("Failed measurements: " + ", ".join("%s %s %s MB" % k for k in failed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
