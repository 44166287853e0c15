#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds everything and runs every test through CTest.
# Tests that open windows run under a virtual X server.
#
# Then the same code under the sanitizers, each in a tree of its own beside build/:
#   build-asan  every suite under AddressSanitizer + UndefinedBehaviorSanitizer (gcc)
#   build-tsan  the threaded suites under ThreadSanitizer (gcc)
#   build-fuzz  the stored-state fuzzer, libFuzzer + ASan + UBSan (clang), run for a bounded time
# Any sanitizer report fails the script. Suppressions live in tests/sanitizers/. The trees stay
# for the next run, which then only rebuilds what changed; the end of the run says how big they
# are and how to remove them.
#
# It prints one line per suite with its counts, every failure in full, CTest's summary lines and
# a last line saying whether everything passed. The rest (set-up, compilers, each test's output)
# goes to the log, out/test.log or $TEST_LOG.
#
# Environment:
#   NUVEL37_SANITIZERS=0       skip the sanitizer trees (quick local runs; CI runs them)
#   NUVEL37_FUZZ_SECONDS=N     how long the fuzzer runs (default 60)
#   TEST_LOG                   where the log goes
set -euo pipefail
cd "$(dirname "$0")/.."

ROOT="$(pwd)"
BUILD_DIR="${BUILD_DIR:-build}"
LOG="$(mkdir -p "$(dirname "${TEST_LOG:-out/test.log}")" && realpath "${TEST_LOG:-out/test.log}")"
SUPPRESSIONS="$ROOT/tests/sanitizers"
JOBS="${JOBS:-$(nproc)}"
FUZZ_SECONDS="${NUVEL37_FUZZ_SECONDS:-60}"
LOCK=/tmp/nuvel37-build.lock
XVFB=(xvfb-run -a -s "-screen 0 1280x1024x24")

: >"$LOG"
echo "test: the full log is $LOG"
failed=()

# step <title> <command...>: runs a preparing command with its output in the log; a failure shows
# the log's last lines and stops the run, since nothing after it could be tested.
step() {
    local title="$1"
    shift
    echo "=== $title: $*" >>"$LOG"
    if ! "$@" >>"$LOG" 2>&1; then
        echo "test: FAILED while ${title,}. The log's last lines:" >&2
        tail -n 25 "$LOG" | sed 's/^/  | /' >&2
        echo "test: the whole log is $LOG" >&2
        exit 1
    fi
}

# suites <label> <tree> <name of an array of VAR=value> [ctest arguments...]: runs CTest in the
# tree under a virtual display, then prints one line per suite, the failures in full and CTest's
# own summary lines. A failure is remembered, and the run goes on.
suites() {
    local label="$1" tree="$2"
    local -n suite_env="$3"
    shift 3
    local junit="$ROOT/$tree/ctest-junit.xml" output
    output="$(mktemp)"
    rm -f "$junit"
    echo "=== CTest in $tree ($label)" >>"$LOG"

    local status=0
    (cd "$tree" && env "${suite_env[@]}" "${XVFB[@]}" \
        ctest --output-on-failure --output-junit "$junit" -j "$JOBS" "$@") >"$output" 2>&1 || status=$?
    cat "$output" >>"$LOG"

    if [ -f "$junit" ]; then
        python3 scripts/ctest_summary.py "$junit" "$label" || true
    fi
    grep -E '^[0-9]+% tests passed|^Total Test time' "$output" || true
    rm -f "$output"
    if [ "$status" -ne 0 ]; then failed+=("$label"); fi
}

no_env=()
step "Installing missing Debian packages" ./scripts/setup.sh test
step "Building the release tree $BUILD_DIR" ./scripts/build.sh -DNUVEL37_BUILD_TESTS=ON
suites release "$BUILD_DIR" no_env

# configure_tree <dir> <sanitizer flags> [cmake args...]
configure_tree() {
    local dir="$1" flags="$2"
    shift 2
    flock "$LOCK" cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DNUVEL37_BUILD_BENCH=OFF -DNUVEL37_BUILD_HOST_TESTS=OFF \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" "$@"
}

# build_tree <dir> <targets...>
build_tree() {
    local dir="$1"
    shift
    flock "$LOCK" cmake --build "$dir" -j "$JOBS" --target "$@"
}

# Every report stops the program with a failure; nothing is merely printed and forgotten.
ASAN_ENV=(
    ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_init_order=1"
    UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:suppressions=$SUPPRESSIONS/ubsan.supp"
    LSAN_OPTIONS="suppressions=$SUPPRESSIONS/lsan.supp:print_suppressions=0"
)
TSAN_ENV=(
    TSAN_OPTIONS="halt_on_error=1:abort_on_error=1:second_deadlock_stack=1:suppressions=$SUPPRESSIONS/tsan.supp:print_suppressions=0"
)

# fuzz: the stored-state fuzzer for a bounded time; one line from its final statistics.
fuzz() {
    # New inputs go to the tree's own corpus; the checked-in seeds are only read.
    mkdir -p build-fuzz/corpus
    local status=0
    env "${ASAN_ENV[@]}" build-fuzz/tests/fuzz/nuvel37_state_fuzzer \
        -max_total_time="$FUZZ_SECONDS" -max_len=65536 -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix=build-fuzz/ \
        -dict=tests/fuzz/state.dict build-fuzz/corpus tests/fuzz/corpus >>"$LOG" 2>&1 || status=$?
    local runs
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$LOG" | tail -n 1 | grep -o '[0-9]*$' || echo '?')"
    if [ "$status" -eq 0 ]; then
        echo "test: fuzzer: $runs inputs in $FUZZ_SECONDS s, no report"
    else
        echo "test: fuzzer: FAILED after $runs inputs; the report and the input that caused it (build-fuzz/crash-*) are in the log"
        failed+=(fuzzer)
    fi
}

finish() {
    if [ ${#failed[@]} -eq 0 ]; then
        echo "test: everything passed ($*)"
        exit 0
    fi
    echo "test: FAILED: ${failed[*]}; the log is $LOG"
    exit 1
}

if [ "${NUVEL37_SANITIZERS:-1}" = "0" ]; then
    echo "test: sanitizer runs skipped (NUVEL37_SANITIZERS=0)"
    finish release
fi

step "Building the AddressSanitizer tree build-asan" configure_tree build-asan \
    "-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
step "Building the AddressSanitizer tree build-asan" build_tree build-asan nuvel37_suites
suites asan+ubsan build-asan ASAN_ENV

step "Building the ThreadSanitizer tree build-tsan" configure_tree build-tsan "-fsanitize=thread -fno-omit-frame-pointer"
# The renderer's parallel batch runs as a program of its own, built with the same sanitizer.
step "Building the ThreadSanitizer tree build-tsan" build_tree build-tsan nuvel37_thread_tests nuvel37_engine_tests render_tool_tests
suites tsan build-tsan TSAN_ENV \
    -R '^(Threads\.|SpectrumFeed\.ConcurrentReaderAlwaysSeesWholeFloats$|Batches\.ParallelJobsGiveTheSameFilesAsOneJob$)'

step "Building the fuzzer tree build-fuzz" configure_tree build-fuzz \
    "-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DNUVEL37_BUILD_FUZZERS=ON
step "Building the fuzzer tree build-fuzz" build_tree build-fuzz nuvel37_state_fuzzer
fuzz

echo "test: the sanitizer trees stay for the next run: $(du -sh build-asan build-tsan build-fuzz | awk '{printf "%s %s  ", $2, $1}')"
echo "      remove them with: rm -rf build-asan build-tsan build-fuzz"
finish release, asan+ubsan, tsan, fuzzer
