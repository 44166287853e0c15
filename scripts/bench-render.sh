#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times nuvel37-render the way it is used: a batch of 16 two-minute stereo files with --jobs 1 and
# with --jobs 2, and one long file decoded from and encoded to every format it reads and writes.
# Prints realtime factors, audio time over wall time and over CPU time (user and system), the
# median of ROUNDS runs each, the runs of the batch alternating between the job counts so that both
# meet the same load on the machine. On a machine shared with other work the wall-time figures of
# --jobs 2 depend on what else runs; the CPU-time figures much less.
#
#   ./scripts/bench-render.sh            # ROUNDS=3, LONG_MINUTES=10, work files in a temp folder
#   BUILD=0 ./scripts/bench-render.sh    # time the renderer as built, without waiting for the build lock
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${BUILD_DIR:-build}"
ROUNDS="${ROUNDS:-3}"
LONG_MINUTES="${LONG_MINUTES:-10}"
BATCH_FILES=16
BATCH_SECONDS="${BATCH_SECONDS:-120}"
RATE=48000
SETTINGS=(--set shiftSemitones=1.5 --set shiftSemitones2=-1 --quiet --overwrite)

if [ "${BUILD:-1}" != 0 ]; then
    if [ ! -f "$BUILD_DIR/build.ninja" ]; then
        cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
    fi
    flock /tmp/nuvel37-build.lock cmake --build "$BUILD_DIR" --target nuvel37-render -j "${JOBS:-$(nproc)}" > /dev/null
fi
RENDER="$BUILD_DIR/tools/nuvel37-render"

WORK="$(mktemp -d "${TMPDIR:-/tmp}/nuvel37-bench-render-XXXXXX")"
trap 'rm -rf "$WORK"' EXIT

# Voice-like test audio: a pulse train's harmonics through noise, different in every file.
make_audio() { # file seconds seed
    sox -n -r "$RATE" -c 2 -b 24 "$1" synth "$2" sawtooth "$((90 + $3 * 7))" pinknoise \
        remix 1,2 1v0.6,2 gain -n -6 2> /dev/null
}

timed() { # command...: "wall cpu" seconds of one run
    local TIMEFORMAT='%R %U %S' times
    times=$( { time "$@" > /dev/null; } 2>&1 )
    awk '{ print $1, $2 + $3 }' <<< "$times"
}

median() { # column of "wall cpu" lines
    cut -d' ' -f"$1" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

realtime() { # audio seconds, seconds
    printf '%.0f' "$(echo "$1 / $2" | bc -l)"
}

echo "Making $BATCH_FILES files of $BATCH_SECONDS s and one of $LONG_MINUTES min (stereo, $RATE Hz, 24-bit) ..." >&2
mkdir -p "$WORK/batch"
for i in $(seq 1 "$BATCH_FILES"); do
    make_audio "$WORK/batch/take$i.wav" "$BATCH_SECONDS" "$i"
done
make_audio "$WORK/long.wav" "$((LONG_MINUTES * 60))" 0

batch_audio=$((BATCH_FILES * BATCH_SECONDS))
declare -A batch_times
for _ in $(seq 1 "$ROUNDS"); do
    for jobs in 1 2; do
        batch_times[$jobs]+="$(timed "$RENDER" "$WORK"/batch/*.wav --out-dir "$WORK/out$jobs" --jobs "$jobs" "${SETTINGS[@]}")"$'\n'
    done
done
cmp -s <(cat "$WORK"/out1/*.wav) <(cat "$WORK"/out2/*.wav) || { echo "--jobs 2 wrote other bytes than --jobs 1" >&2; exit 1; }

echo
echo "| Batch of $BATCH_FILES x $BATCH_SECONDS s stereo | wall time, s | realtime factor | per CPU second |"
echo "|---|---|---|---|"
for jobs in 1 2; do
    wall=$(grep . <<< "${batch_times[$jobs]}" | median 1)
    cpu=$(grep . <<< "${batch_times[$jobs]}" | median 2)
    printf '| --jobs %s | %.1f | %s | %s |\n' "$jobs" "$wall" "$(realtime "$batch_audio" "$wall")" "$(realtime "$batch_audio" "$cpu")"
done

# Every format once encoded from the long WAV, then each decoded back through the renderer into a
# WAV: against WAV to WAV, the difference is the codec's own cost.
long_audio=$((LONG_MINUTES * 60))
echo
echo "| One ${LONG_MINUTES}-minute stereo file, realtime factor (per CPU second) | WAV in, this format out | this format in, WAV out |"
echo "|---|---|---|"
for format in wav aiff flac ogg opus mp3; do
    encode=""
    decode=""
    for _ in $(seq 1 "$ROUNDS"); do
        encode+="$(timed "$RENDER" "$WORK/long.wav" -o "$WORK/long-out.$format" "${SETTINGS[@]}")"$'\n'
        decode+="$(timed "$RENDER" "$WORK/long-out.$format" -o "$WORK/long-back.wav" "${SETTINGS[@]}")"$'\n'
    done
    figures() { # "wall cpu" lines
        printf '%s (%s)' "$(realtime "$long_audio" "$(grep . <<< "$1" | median 1)")" \
            "$(realtime "$long_audio" "$(grep . <<< "$1" | median 2)")"
    }
    printf '| %s | %s | %s |\n' "$format" "$(figures "$encode")" "$(figures "$decode")"
done
