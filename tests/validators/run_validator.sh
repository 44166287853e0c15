#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# run_validator.sh DIR PROGRAM [ARGUMENTS...]
#
# Runs one of the vendors' validators from DIR over a built bundle and passes only on a clean
# pass: exit status 0 and, for pluginval, "SUCCESS" as its verdict. A validator that is not there
# skips the test (exit 77), unless CI=true: CI must run them all.
set -uo pipefail

dir="$1"
program="$2"
shift 2

if [ ! -x "$dir/$program" ]; then
    if [ "${CI:-}" = "true" ]; then
        echo "$program is required under CI=true and is not in $dir"
        exit 1
    fi
    echo "$program is not in $dir: skipped (the validators come with the project's shared folder)"
    exit 77
fi

output="$("$dir/$program" "$@" 2>&1)"
status=$?
echo "$output"

if [ "$status" -ne 0 ]; then
    echo "$program exited with status $status"
    exit 1
fi
if [ "$program" = pluginval ] && ! grep -q -x "SUCCESS" <<<"$output"; then
    echo "pluginval did not end with SUCCESS"
    exit 1
fi
exit 0
