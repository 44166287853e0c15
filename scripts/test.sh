#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest.
# Tests that open windows run under a virtual X server.
#
# Then the same code under the sanitizers, each in a tree of its own beside build/:
#   build-asan  every suite under AddressSanitizer + UndefinedBehaviorSanitizer (gcc)
#   build-tsan  the threaded suites under ThreadSanitizer (gcc)
#   build-fuzz  the stored-state fuzzer, libFuzzer + ASan + UBSan (clang), run for a bounded time
# Any sanitizer report fails the script. Suppressions live in tests/sanitizers/.
#
# Environment:
#   NUVEL37_SANITIZERS=0       skip the sanitizer trees (quick local runs; CI runs them)
#   NUVEL37_FUZZ_SECONDS=N     how long the fuzzer runs (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
./scripts/build.sh

BUILD_DIR="${BUILD_DIR:-build}"
(
    cd "$BUILD_DIR"
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$(nproc)"
)

if [ "${NUVEL37_SANITIZERS:-1}" = "0" ]; then
    echo "test: sanitizer runs skipped (NUVEL37_SANITIZERS=0)"
    exit 0
fi

ROOT="$(pwd)"
SUPPRESSIONS="$ROOT/tests/sanitizers"
JOBS="${JOBS:-$(nproc)}"
FUZZ_SECONDS="${NUVEL37_FUZZ_SECONDS:-60}"
LOCK=/tmp/nuvel37-build.lock

# configure_tree <dir> <sanitizer flags> [cmake args...]
configure_tree() {
    local dir="$1" flags="$2"
    shift 2
    flock "$LOCK" cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DNUVEL37_BUILD_BENCH=OFF -DNUVEL37_BUILD_HOST_TESTS=OFF \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" "$@" >/dev/null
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

echo "test: AddressSanitizer + UndefinedBehaviorSanitizer, every suite (build-asan)"
configure_tree build-asan "-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
build_tree build-asan nuvel37_suites
(
    cd build-asan
    env "${ASAN_ENV[@]}" xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$(nproc)"
)

echo "test: ThreadSanitizer, threaded suites (build-tsan)"
configure_tree build-tsan "-fsanitize=thread -fno-omit-frame-pointer"
# The renderer's parallel batch runs as a program of its own, built with the same sanitizer.
build_tree build-tsan nuvel37_thread_tests nuvel37_engine_tests render_tool_tests
(
    cd build-tsan
    env "${TSAN_ENV[@]}" xvfb-run -a -s "-screen 0 1280x1024x24" \
        ctest --output-on-failure \
        -R '^(Threads\.|SpectrumFeed\.ConcurrentReaderAlwaysSeesWholeFloats$|Batches\.ParallelJobsGiveTheSameFilesAsOneJob$)'
)

echo "test: stored-state fuzzer for ${FUZZ_SECONDS} s (build-fuzz)"
configure_tree build-fuzz "-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DNUVEL37_BUILD_FUZZERS=ON
build_tree build-fuzz nuvel37_state_fuzzer
# New inputs go to the tree's own corpus; the checked-in seeds are only read.
mkdir -p build-fuzz/corpus
env "${ASAN_ENV[@]}" build-fuzz/tests/fuzz/nuvel37_state_fuzzer \
    -max_total_time="$FUZZ_SECONDS" -max_len=65536 -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/ \
    -dict=tests/fuzz/state.dict build-fuzz/corpus tests/fuzz/corpus

echo "test: all sanitizer runs clean"
