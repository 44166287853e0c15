#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the benchmarks and prints one table: the transform beside FFTW, processBlock beside the
# FFTW variant of the engine, and the editor's paint times. Extra arguments go to Google Benchmark
# (e.g. --benchmark_filter=fft/). The editor is painted into images; the virtual X server only
# stands in for a display that JUCE's desktop code asks about.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${BUILD_DIR:-build}"
# A tree that ./scripts/demo.sh configured has the benchmarks switched off.
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNUVEL37_BUILD_BENCH=ON
else
    cmake -S . -B "$BUILD_DIR" -DNUVEL37_BUILD_BENCH=ON > /dev/null
fi
flock /tmp/nuvel37-build.lock cmake --build "$BUILD_DIR" --target nuvel37_bench nuvel37_bench_fftw_engine -j "${JOBS:-$(nproc)}"

run=("$BUILD_DIR/bench/nuvel37_bench" "$@")
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run > /dev/null; then
    run=(xvfb-run -a "${run[@]}")
fi
"${run[@]}" 2> /dev/null | sed -n '/^Medians over/,$p'
