#!/usr/bin/env python3
"""End-to-end tests: the built executable run as a user runs it, on fixture files.

Every function named test_* in the modules test_*.py and e2e_support.py of this folder
is a case; it receives a Tool: the executable copied into a fresh folder (side files
such as VLM.tl and Hash.txt are looked for beside it), run under wine for the Windows
build. Cases compare standard output, the exit status and output files byte for byte.

The converting commands have a direct path and the reference path it must match byte for
byte; VLM_REFERENCE_PATH=1 forces the reference path. The cases of the modules in
BOTH_PATHS run once on each path (the second time named "reference:...").
"""
import argparse
import concurrent.futures
import importlib
import os
import sys
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import e2e_support  # noqa: E402


# The modules whose cases convert object files and texts.
BOTH_PATHS = ("test_gentext", "test_genbin", "test_hostile", "test_lossless", "test_random_files")
REFERENCE_ENVIRONMENT = {"VLM_REFERENCE_PATH": "1"}


def collect():
    modules = []
    for name in sorted(os.listdir(HERE)):
        if name.startswith("test_") and name.endswith(".py"):
            modules.append(importlib.import_module(name[:-3]))
    cases = []
    for module in modules:
        for name, value in vars(module).items():
            if name.startswith("test_") and callable(value):
                cases.append((module.__name__ + "." + name, value, None))
                # Each case's reference twin right after it, so that both run in the same
                # conditions (the memory bounds count this process's size at the spawn).
                if module.__name__ in BOTH_PATHS:
                    cases.append(("reference:" + module.__name__ + "." + name, value, REFERENCE_ENVIRONMENT))
    return cases


def run_case(exe, runner, function, environment):
    """Runs one case in a fresh folder; None when it passed, else the failure's text."""
    tool = e2e_support.Tool(exe, runner, environment)
    try:
        function(tool)
        return None
    except Exception:
        return traceback.format_exc()
    finally:
        tool.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--runner", default="")
    parser.add_argument("-k", default="", help="run only cases whose name contains this")
    parser.add_argument("-j", "--jobs", type=int, default=int(os.environ.get("VLM_JOBS", "2")),
                        help="cases run at once (each in a folder of its own)")
    options = parser.parse_args()
    cases = [case for case in collect() if options.k in case[0]]
    passed = failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        futures = [pool.submit(run_case, options.exe, options.runner, function, environment)
                   for _, function, environment in cases]
        # Reported in the order of the cases, whatever order they finish in.
        for (name, _, _), future in zip(cases, futures):
            failure = future.result()
            if failure is None:
                passed += 1
                print("ok      %s" % name)
            else:
                failed += 1
                print("FAILED  %s" % name)
                print(failure, end="")
            sys.stdout.flush()
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed or not passed else 0


if __name__ == "__main__":
    sys.exit(main())
