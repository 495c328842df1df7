#!/usr/bin/env python3
"""End-to-end tests: the built executable run as a user runs it, on fixture files.

Every function named test_* in the modules test_*.py and e2e_support.py of this folder
is a case; it receives a Tool: the executable copied into a fresh folder (side files
such as VLM.tl and Hash.txt are looked for beside it), run under wine for the Windows
build. Cases compare standard output, the exit status and output files byte for byte.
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


def collect():
    modules = []
    for name in sorted(os.listdir(HERE)):
        if name.startswith("test_") and name.endswith(".py"):
            modules.append(importlib.import_module(name[:-3]))
    cases = []
    for module in modules:
        for name, value in vars(module).items():
            if name.startswith("test_") and callable(value):
                cases.append((module.__name__ + "." + name, value))
    return cases


def run_case(exe, runner, function):
    """Runs one case in a fresh folder; None when it passed, a Skip when it cannot run
    here, else the failure's text."""
    tool = e2e_support.Tool(exe, runner)
    try:
        function(tool)
        return None
    except e2e_support.Skip as reason:
        return reason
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
    cases = [(name, function) for name, function in collect() if options.k in name]
    passed = failed = skipped = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        futures = [pool.submit(run_case, options.exe, options.runner, function) for _, function in cases]
        # Reported in the order of the cases, whatever order they finish in.
        for (name, _), future in zip(cases, futures):
            failure = future.result()
            if failure is None:
                passed += 1
                print("ok      %s" % name)
            elif isinstance(failure, e2e_support.Skip):
                skipped += 1
                print("skipped %s: %s" % (name, failure))
            else:
                failed += 1
                print("FAILED  %s" % name)
                print(failure, end="")
            sys.stdout.flush()
    print("%d passed, %d failed, %d skipped" % (passed, failed, skipped))
    return 1 if failed or not passed else 0


if __name__ == "__main__":
    sys.exit(main())
