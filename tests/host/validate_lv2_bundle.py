#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs lv2_validate over every Turtle file of the built LV2 bundle, presets included, and fails on
any error or warning it reports.

    validate_lv2_bundle.py <bundle directory>
"""

import pathlib
import re
import subprocess
import sys


def main(bundle):
    bundle = pathlib.Path(bundle)
    files = sorted(bundle.rglob("*.ttl"))
    if not files:
        sys.exit("no Turtle files in %s" % bundle)

    result = subprocess.run(["lv2_validate", *map(str, files)], capture_output=True, text=True)
    output = result.stdout + result.stderr
    print(output)
    found = re.search(r"^Found (\d+) errors", output, re.MULTILINE)
    if not found:
        sys.exit("lv2_validate did not run to the end")

    warnings = re.findall(r"^warning: .*", output, re.MULTILINE)
    print("lv2_validate over %d files: %s errors, %d warnings" % (len(files), found.group(1), len(warnings)))
    return 1 if result.returncode != 0 or found.group(1) != "0" or warnings else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
