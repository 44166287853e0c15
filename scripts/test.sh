#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest.
# Tests that open windows run under a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
./scripts/build.sh

BUILD_DIR="${BUILD_DIR:-build}"
cd "$BUILD_DIR"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$(nproc)"
