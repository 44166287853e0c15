#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds the release tree in build/ (plug-ins, tools, tests, benchmarks).
# Builds are serialised through a lock: this machine has two cores and one build at a time uses both.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${BUILD_DIR:-build}"
JOBS="${JOBS:-$(nproc)}"

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
elif [ $# -gt 0 ]; then
    cmake -S . -B "$BUILD_DIR" "$@"
fi

flock /tmp/nuvel37-build.lock cmake --build "$BUILD_DIR" -j "$JOBS"
