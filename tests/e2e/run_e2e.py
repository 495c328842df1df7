#!/usr/bin/env python3
"""End-to-end tests: the built executable run as a user runs it, on fixture files.

Every function named test_* in the modules test_*.py of this folder is a case, run as a
unittest test; it receives a Tool: the executable copied into a fresh folder (side files
such as VLM.tl and Hash.txt are looked for beside it), run under wine for the Windows
build. Cases compare standard output, the exit status and output files byte for byte.

A case runs the rows of a table as sub-tests (`with tool.row(name=...):`), so a failing
row does not hide the rows after it. A case, or a row, that cannot run where it is run
calls e2e_support.skip(reason): it is counted as skipped with its reason, not as passed.
The last line reads "N passed, N failed", with ", N skipped" when cases were skipped.

The converting commands have a direct path and the reference path it must match byte for
byte; VLM_REFERENCE_PATH=1 forces the reference path. The cases of the modules in
BOTH_PATHS run once on each path, the second time named "reference:...".
"""
import argparse
import concurrent.futures
import importlib
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import e2e_support  # noqa: E402


# The modules whose cases convert object files and texts.
BOTH_PATHS = ("test_gentext", "test_genbin", "test_hostile", "test_lossless", "test_random_files")
REFERENCE_ENVIRONMENT = {"VLM_REFERENCE_PATH": "1"}


class Case(unittest.TestCase):
    """One end-to-end case: a test_* function run on a Tool of its own."""

    def __init__(self, name, function, exe, runner, refusal, environment=None):
        super().__init__("run_case")
        self.case_name = name
        self.function = function
        self.exe = exe
        self.runner = runner
        self.refusal = refusal
        self.environment = environment

    def id(self):
        return self.case_name

    def __str__(self):
        return self.case_name

    def run_case(self):
        tool = e2e_support.Tool(self.exe, self.runner, case=self, refusal=self.refusal,
                                environment=self.environment)
        try:
            self.function(tool)
        finally:
            tool.close()


class CaseResult(unittest.TestResult):
    """What one case gave: passed, failed (with each failing row) or skipped."""

    def __init__(self):
        super().__init__()
        self.row_skips = []

    def addSkip(self, test, reason):
        if isinstance(test, Case):
            super().addSkip(test, reason)
        else:
            # A row skipped: the case goes on with its other rows.
            self.row_skips.append((test, reason))


def collect(exe, runner, refusal, only):
    cases = []
    for file_name in sorted(os.listdir(HERE)):
        if not (file_name.startswith("test_") and file_name.endswith(".py")):
            continue
        module = importlib.import_module(file_name[:-3])
        for name, value in vars(module).items():
            if not (name.startswith("test_") and callable(value)):
                continue
            full_name = module.__name__ + "." + name
            if only in full_name:
                cases.append(Case(full_name, value, exe, runner, refusal))
            # Each case's reference twin right after it, so that both run in the same
            # conditions (the memory bounds count the size of the process that spawns).
            if module.__name__ in BOTH_PATHS and only in "reference:" + full_name:
                cases.append(Case("reference:" + full_name, value, exe, runner, refusal, REFERENCE_ENVIRONMENT))
    return cases


def run_one(case):
    result = CaseResult()
    case.run(result)
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--runner", default="")
    parser.add_argument("--refusal", default="",
                        help="the test helper vlm_refusal, for the reasons behind refused files")
    parser.add_argument("-k", default="", help="run only cases whose name contains this")
    parser.add_argument("-j", "--jobs", type=int, default=int(os.environ.get("VLM_JOBS", "2")),
                        help="cases run at once (each in a folder of its own)")
    options = parser.parse_args()
    cases = collect(options.exe, options.runner, options.refusal, options.k)
    passed = failed = skipped = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        futures = [pool.submit(run_one, case) for case in cases]
        # Reported in the order of the cases, whatever order they finish in.
        for case, future in zip(cases, futures):
            result = future.result()
            problems = result.failures + result.errors
            if problems:
                failed += 1
                print("FAILED  %s" % case)
                for test, text in problems:
                    if test is not case:
                        print("  row %s" % test._subDescription())
                    print(text, end="")
            elif result.skipped:
                skipped += 1
                print("skipped %s: %s" % (case, result.skipped[0][1]))
            else:
                passed += 1
                print("ok      %s" % case)
            for test, reason in result.row_skips:
                print("  skipped row %s: %s" % (test._subDescription(), reason))
            sys.stdout.flush()
    summary = "%d passed, %d failed" % (passed, failed)
    if skipped:
        summary += ", %d skipped" % skipped
    print(summary)
    return 1 if failed or not (passed or skipped) else 0


if __name__ == "__main__":
    sys.exit(main())
