#!/usr/bin/env python3
"""Fails when a source file includes a layer above its own.

The tool's code is layered, each layer using only those before it:

    platform -> base -> names -> format -> types -> walkers (data, text) -> app

A file in src/<folder>/ may include "<other>/..." only when <other> sits in its own layer
or one before it; so may the unit tests in tests/<folder>/. Only src/platform/ may include the operating system's headers or test
which system it is built for.
Includes that climb out of a folder ("../") are refused too.

    check_layers.py [REPOSITORY_ROOT]
"""
import os
import re
import sys

LAYERS = {
    "platform": 0,
    "base": 1,
    "names": 2,
    "format": 3,
    "types": 4,
    "data": 5,
    "text": 5,
    "app": 6,
}

SYSTEM_HEADERS = {"windows.h", "unistd.h", "fcntl.h", "dirent.h", "sys/stat.h", "sys/mman.h",
                  "sys/types.h", "pthread.h", "io.h", "direct.h", "shellapi.h"}

OS_TEST = re.compile(r'^\s*#\s*(if|ifdef|ifndef|elif)\b.*\b(_WIN32|_WIN64|__linux__|__APPLE__|_MSC_VER|__MINGW32__)\b')
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def check(root):
    faults = []
    files = 0
    for top in ("src", "tests"):
        checked, found = check_tree(root, top)
        files += checked
        faults += found
    return files, faults


def check_tree(root, top):
    """The code under src/ (every folder a layer) or the unit tests under tests/ (the
    folders named as layers; the end-to-end suite and shared helpers are not checked)."""
    src = os.path.join(root, top)
    is_source = top == "src"
    faults = []
    files = 0
    for folder in sorted(os.listdir(src)):
        path = os.path.join(src, folder)
        if not os.path.isdir(path):
            continue
        if folder not in LAYERS:
            if is_source:
                faults.append(f"src/{folder}/: a folder that belongs to no layer")
            continue
        rank = LAYERS[folder]
        for dirpath, _, names in os.walk(path):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                files += 1
                file_path = os.path.join(dirpath, name)
                shown = os.path.relpath(file_path, root)
                with open(file_path, encoding="utf-8") as source:
                    for number, line in enumerate(source, 1):
                        if is_source and folder != "platform" and OS_TEST.match(line):
                            faults.append(f"{shown}:{number}: only src/platform/ tests the system")
                            continue
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        quote, target = match.groups()
                        close = ">" if quote == "<" else '"'
                        where = f"{shown}:{number}: #include {quote}{target}{close}"
                        if quote == "<":
                            if is_source and target.lower() in SYSTEM_HEADERS and folder != "platform":
                                faults.append(f"{where}: only src/platform/ knows the system")
                            continue
                        if ".." in target.split("/"):
                            faults.append(f"{where}: climbs out of its folder")
                            continue
                        if "/" not in target:
                            continue  # beside the file: the same layer
                        other = target.split("/", 1)[0]
                        if other not in LAYERS:
                            faults.append(f"{where}: {other}/ belongs to no layer")
                        elif LAYERS[other] > rank:
                            faults.append(f"{where}: {folder}/ may not use the layer above it, {other}/")
    return files, faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    files, faults = check(os.path.abspath(root))
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} includes against the layers in {files} files")
        return 1
    if files == 0:
        print("no source files found")
        return 1
    print(f"{files} files, every include follows the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
