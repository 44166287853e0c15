#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints a CTest run from its JUnit file: one line per suite with its counts, then every failure
with its whole output.

    ctest_summary.py <junit.xml> <label>

A suite is what comes before the first dot of a test's name (BandShifter.Something belongs to
BandShifter). Exit status: 0 when nothing failed, 1 otherwise.
"""

import collections
import sys
import xml.etree.ElementTree as ElementTree


def suite_of(name):
    return name.split(".", 1)[0]


def main():
    junit, label = sys.argv[1], sys.argv[2]
    cases = ElementTree.parse(junit).getroot().iter("testcase")

    counts = collections.defaultdict(collections.Counter)
    failures = []
    for case in cases:
        name = case.get("name", "")
        status = case.get("status", "run")
        if case.find("failure") is not None or case.find("error") is not None or status == "fail":
            outcome = "failed"
            output = case.findtext("system-out") or ""
            failures.append((name, output))
        elif case.find("skipped") is not None or status in ("notrun", "disabled"):
            outcome = "skipped"
        else:
            outcome = "passed"
        counts[suite_of(name)][outcome] += 1

    width = max((len(suite) for suite in counts), default=0)
    for suite in sorted(counts):
        parts = [f"{counts[suite][outcome]} {outcome}" for outcome in ("passed", "failed", "skipped")
                 if counts[suite][outcome]]
        print(f"test: {label}: {suite.ljust(width)}  {', '.join(parts)}")

    for name, output in failures:
        print(f"\n===== FAILED: {name} ({label})")
        print(output.rstrip())
    if failures:
        print()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
