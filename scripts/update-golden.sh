#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the golden pictures of tests/gui/golden/ anew with nuvel37-snapshot, one per line of
# tests/gui/golden/cases.txt. Run it only when a change of the editor's picture is intended, look
# at the new pictures, and say in the commit why they changed. The test GoldenPictures.* compares
# the editor against them.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${BUILD_DIR:-build}"
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
flock /tmp/nuvel37-build.lock cmake --build "$BUILD_DIR" --target nuvel37-snapshot -j "${JOBS:-$(nproc)}"

snapshot=("$BUILD_DIR/tools/nuvel37-snapshot")
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run > /dev/null; then
    snapshot=(xvfb-run -a "${snapshot[@]}")
fi

golden=tests/gui/golden
grep -v -e '^#' -e '^[[:space:]]*$' "$golden/cases.txt" | while read -r name args; do
    # shellcheck disable=SC2086 # the arguments are words on purpose
    "${snapshot[@]}" --out "$golden/$name.png" $args < /dev/null
done
