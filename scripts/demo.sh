#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# From a fresh machine to a working plug-in: installs what is missing, builds only the plug-ins,
# the standalone, the renderer and the presets, installs the VST3 and LV2 bundles and their factory
# presets for this user, renders a spoken phrase with the formants moved up and down, draws
# spectrograms of it and says where everything went.
#
#   demo.sh                      the above
#   demo.sh --install-user-copy  install the user copy even though the package's copy is installed
#   demo.sh --uninstall          remove what the demo installed for this user
#
# Each stage prints a line or two; everything else goes to the log (out/demo.log, or $DEMO_LOG).
# Environment: BUILD_DIR (default build), DEMO_DIR (default out/demo), DEMO_PHRASE, JOBS.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${BUILD_DIR:-build}"
ARTEFACTS="$BUILD_DIR/NUVEL37_artefacts/Release"
DEMO_DIR="${DEMO_DIR:-out/demo}"
LOG="${DEMO_LOG:-out/demo.log}"
JOBS="${JOBS:-$(nproc)}"
ME="$(id -un)"

USER_VST3="$HOME/.vst3/NUVEL37.vst3"
USER_LV2="$HOME/.lv2/NUVEL37.lv2"
USER_PRESETS="$HOME/.vst3/presets/kestrova/NUVEL37"
PACKAGE_COPIES=(/usr/lib/lv2/NUVEL37.lv2 /usr/lib/vst3/NUVEL37.vst3)
TARGETS=(NUVEL37_VST3 NUVEL37_LV2 NUVEL37_Standalone nuvel37-render nuvel37_vst3_presets)

usage() {
    sed -n '7,9s/^# \{0,1\}//p' "$0"
}

# stage <title> <command...>: runs the command with its output in the log; on failure shows the
# log's last lines and says where the rest is.
stage() {
    local title="$1"
    shift
    local started=$SECONDS
    echo "demo: $title"
    echo "=== $title: $*" >>"$LOG"
    if ! "$@" >>"$LOG" 2>&1; then
        echo "demo: FAILED while ${title,}. The log's last lines:" >&2
        tail -n 15 "$LOG" | sed 's/^/  | /' >&2
        echo "demo: the whole log is $(realpath "$LOG")" >&2
        exit 1
    fi
    echo "      done in $((SECONDS - started)) s"
}

uninstall() {
    local removed=0
    for path in "$USER_VST3" "$USER_LV2" "$USER_PRESETS"; do
        if [ -e "$path" ]; then
            rm -rf "$path"
            echo "demo: removed $path"
            removed=$((removed + 1))
        fi
    done
    # The vendor folders the presets needed, if nothing else is in them now.
    rmdir --ignore-fail-on-non-empty "$HOME/.vst3/presets/kestrova" "$HOME/.vst3/presets" 2>/dev/null || true
    [ "$removed" -gt 0 ] || echo "demo: nothing to remove; the demo's copies are not installed for $ME"
}

installed_package_copies() {
    local path
    for path in "${PACKAGE_COPIES[@]}"; do
        if [ -e "$path" ]; then echo "$path"; fi
    done
}

# A fresh tree is configured lean: no tests, benchmarks or developer tools, which need packages
# the demo does not install. A tree that ./scripts/test.sh configured is used as it is.
configure_and_build() {
    if [ ! -f "$BUILD_DIR/build.ninja" ]; then
        cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DNUVEL37_BUILD_TESTS=OFF -DNUVEL37_BUILD_BENCH=OFF -DNUVEL37_BUILD_EDITOR_LOAD=OFF
    fi
    flock /tmp/nuvel37-build.lock cmake --build "$BUILD_DIR" -j "$JOBS" --target "${TARGETS[@]}"
}

install_user_copy() {
    mkdir -p "$HOME/.vst3" "$HOME/.lv2"
    rm -rf "$USER_VST3" "$USER_LV2" "$USER_PRESETS"
    cp -r "$ARTEFACTS/VST3/NUVEL37.vst3" "$HOME/.vst3/"
    cp -r "$ARTEFACTS/LV2/NUVEL37.lv2" "$HOME/.lv2/"
    # The LV2 presets travel inside the bundle; VST3 hosts look for presets in a folder of their own.
    mkdir -p "$USER_PRESETS"
    cp "$BUILD_DIR"/presets/vst3/*.vstpreset "$USER_PRESETS/"
}

# The demo: a synthetic voice, band 1 over its first two formants, moved two semitones each way.
render_demo() {
    local render="$BUILD_DIR/tools/nuvel37-render"
    local phrase="${DEMO_PHRASE:-The quick brown fox jumps over the lazy dog, while seven wise owls watch.}"
    local band1=(--set lowFreq=200 --set highFreq=3000)

    mkdir -p "$DEMO_DIR"
    espeak-ng -v en -s 140 -w "$DEMO_DIR/phrase-22k.wav" "$phrase"
    sox "$DEMO_DIR/phrase-22k.wav" -r 44100 -b 16 "$DEMO_DIR/input.wav" rate -v gain -n -3
    rm -f "$DEMO_DIR/phrase-22k.wav"

    "$render" "$DEMO_DIR/input.wav" -o "$DEMO_DIR/up2.wav" --overwrite "${band1[@]}" --set shiftSemitones=2
    "$render" "$DEMO_DIR/input.wav" -o "$DEMO_DIR/down2.wav" --overwrite "${band1[@]}" --set shiftSemitones=-2

    # Spectrograms of 0 to 4 kHz, where the first formants are: resampled for the picture only.
    local name title
    for name in input up2 down2; do
        case "$name" in
            input) title="Input: synthetic speech" ;;
            up2) title="Band 1 (200-3000 Hz) shifted +2 semitones" ;;
            down2) title="Band 1 (200-3000 Hz) shifted -2 semitones" ;;
        esac
        sox "$DEMO_DIR/$name.wav" -n rate 8000 spectrogram -x 900 -y 400 -z 75 -t "$title" -c "NUVEL37" \
            -o "$DEMO_DIR/$name.png"
    done
}

want_user_copy=yes
case "${1:-}" in
    "") ;;
    --install-user-copy) want_user_copy=forced ;;
    --uninstall) uninstall; exit 0 ;;
    -h | --help) usage; exit 0 ;;
    *) echo "demo: unknown option '$1'" >&2; usage >&2; exit 2 ;;
esac

mkdir -p "$(dirname "$LOG")"
: >"$LOG"
echo "demo: the full log is $(realpath "$LOG")"

stage "Installing missing Debian packages" ./scripts/setup.sh demo
stage "Building the plug-ins, the standalone, nuvel37-render and the presets" configure_and_build

package_copies="$(installed_package_copies)"
if [ -n "$package_copies" ] && [ "$want_user_copy" != forced ]; then
    echo "demo: the package's copy is installed ($(tr '\n' ' ' <<<"$package_copies" | sed 's/ $//'));"
    echo "      a second copy for this user would leave hosts with two NUVEL37s, so none was installed."
    echo "      Run $0 --install-user-copy to install it anyway (docs/manual.md says which copy hosts load)."
    installed_for_user=no
else
    stage "Installing the plug-ins and presets for $ME" install_user_copy
    installed_for_user=yes
fi

stage "Rendering the demo phrase" render_demo

echo
if [ "$installed_for_user" = yes ]; then
    echo "NUVEL37 is installed for $ME (remove it with $0 --uninstall):"
    echo "  VST3:       $USER_VST3"
    echo "              $USER_PRESETS ($(find "$USER_PRESETS" -name '*.vstpreset' | wc -l) presets)"
    echo "  LV2:        $USER_LV2 ($(LV2_PATH="$HOME/.lv2" lv2ls 2>/dev/null | grep nuvel37 || echo 'not listed by lv2ls'))"
fi
echo "  Standalone: $(realpath "$ARTEFACTS/Standalone/NUVEL37")"
echo "Demo (band 1 from 200 to 3000 Hz, formants shifted by 2 semitones):"
for name in input up2 down2; do
    echo "  $name: $(realpath "$DEMO_DIR/$name.wav")"
    echo "  $(printf '%*s' ${#name} '')  $(realpath "$DEMO_DIR/$name.png")"
done
echo "Render your own files with $(realpath "$BUILD_DIR/tools/nuvel37-render") --help"
echo "The manual: docs/manual.md"
