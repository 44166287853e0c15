#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs lv2_validate on every Turtle file of the built LV2 bundle and checks that it reports no
errors other than the ones we keep on purpose; then checks that rewriting the bundle's Turtle a
second time changes nothing.

    validate_lv2_bundle.py <bundle directory> <rewrite_bundle_ttl.py>
"""

import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

# Hosts built on JUCE map scale-point labels to values only on parameters marked lv2:enumeration,
# and LV2 has no form of that hint for parameters (lv2:portProperty belongs to ports).
SWITCHES = ("bypass", "highRes", "band1On", "band2On")
KEPT = {
    ("Subject not in domain <http://lv2plug.in/ns/lv2core#Port>", ":" + switch,
     "http://lv2plug.in/ns/lv2core#portProperty", "http://lv2plug.in/ns/lv2core#enumeration")
    for switch in SWITCHES
}


def validator_errors(files):
    result = subprocess.run(["lv2_validate", *map(str, files)], capture_output=True, text=True)
    output = result.stdout + result.stderr
    if not re.search(r"^Found \d+ errors", output, re.MULTILINE):
        sys.exit("lv2_validate did not run to the end:\n" + output)

    errors = []
    for chunk in re.split(r"^error: ", output, flags=re.MULTILINE)[1:]:
        lines = [line.strip() for line in chunk.splitlines() if line.strip() and not line.startswith("Found ")]
        errors.append(lines)
    return errors


def is_kept(error):
    return any(len(error) == 4 and error[0] == message and error[1].endswith(subject)
               and error[2] == predicate and error[3] == value
               for message, subject, predicate, value in KEPT)


def rewrite_is_idempotent(bundle, rewrite_script):
    with tempfile.TemporaryDirectory() as scratch:
        copy = pathlib.Path(scratch) / bundle.name
        shutil.copytree(bundle, copy, ignore=shutil.ignore_patterns("*.so"))
        subprocess.run([sys.executable, str(rewrite_script), str(copy)], check=True)
        return [f.name for f in sorted(bundle.glob("*.ttl")) if f.read_bytes() != (copy / f.name).read_bytes()]


def main(bundle, rewrite_script):
    bundle = pathlib.Path(bundle)
    files = sorted(bundle.glob("*.ttl"))
    if not files:
        sys.exit("no Turtle files in %s" % bundle)

    errors = validator_errors(files)
    unexpected = [e for e in errors if not is_kept(e)]
    for error in unexpected:
        print("unexpected: " + " | ".join(error))
    print("lv2_validate: %d errors, %d of them kept on purpose" % (len(errors), len(errors) - len(unexpected)))

    changed = rewrite_is_idempotent(bundle, pathlib.Path(rewrite_script))
    for name in changed:
        print("a second rewrite changed " + name)

    return 1 if unexpected or changed else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
