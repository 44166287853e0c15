#!/usr/bin/env bash
# From a fresh machine to a working plug-in: installs what is missing, builds, installs the
# VST3 and LV2 bundles and their factory presets for this user, renders a spoken phrase with the
# formants moved up and down, draws spectrograms of it and says where everything went.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
./scripts/build.sh

BUILD_DIR="${BUILD_DIR:-build}"
ARTEFACTS="$BUILD_DIR/NUVEL37_artefacts/Release"

mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/NUVEL37.vst3" "$HOME/.lv2/NUVEL37.lv2"
cp -r "$ARTEFACTS/VST3/NUVEL37.vst3" "$HOME/.vst3/"
cp -r "$ARTEFACTS/LV2/NUVEL37.lv2" "$HOME/.lv2/"
# The LV2 presets travel inside the bundle; VST3 hosts look for presets in a folder of their own.
VST3_PRESETS="$HOME/.vst3/presets/kestrova/NUVEL37"
rm -rf "$VST3_PRESETS"
mkdir -p "$VST3_PRESETS"
cp "$BUILD_DIR"/presets/vst3/*.vstpreset "$VST3_PRESETS/"

echo
echo "NUVEL37 is installed:"
echo "  VST3:       $HOME/.vst3/NUVEL37.vst3"
echo "              $VST3_PRESETS ($(ls "$VST3_PRESETS" | wc -l) presets)"
echo "  LV2:        $HOME/.lv2/NUVEL37.lv2 ($(LV2_PATH="$HOME/.lv2" lv2ls | grep nuvel37 || echo 'not listed by lv2ls'))"
echo "  Standalone: $(realpath "$ARTEFACTS/Standalone/NUVEL37")"

# The demo: a synthetic voice, band 1 over its first two formants, moved two semitones each way.
DEMO_DIR="${DEMO_DIR:-out/demo}"
RENDER="$BUILD_DIR/tools/nuvel37-render"
PHRASE="${DEMO_PHRASE:-The quick brown fox jumps over the lazy dog, while seven wise owls watch.}"
BAND1=(--set lowFreq=200 --set highFreq=3000)

mkdir -p "$DEMO_DIR"
espeak-ng -v en -s 140 -w "$DEMO_DIR/phrase-22k.wav" "$PHRASE"
sox "$DEMO_DIR/phrase-22k.wav" -r 44100 -b 16 "$DEMO_DIR/input.wav" rate -v gain -n -3
rm -f "$DEMO_DIR/phrase-22k.wav"

"$RENDER" "$DEMO_DIR/input.wav" -o "$DEMO_DIR/up2.wav" --overwrite "${BAND1[@]}" --set shiftSemitones=2
"$RENDER" "$DEMO_DIR/input.wav" -o "$DEMO_DIR/down2.wav" --overwrite "${BAND1[@]}" --set shiftSemitones=-2

# Spectrograms of 0 to 4 kHz, where the first formants are: resampled for the picture only.
for name in input up2 down2; do
    case "$name" in
        input) title="Input: synthetic speech" ;;
        up2) title="Band 1 (200-3000 Hz) shifted +2 semitones" ;;
        down2) title="Band 1 (200-3000 Hz) shifted -2 semitones" ;;
    esac
    sox "$DEMO_DIR/$name.wav" -n rate 8000 spectrogram -x 900 -y 400 -z 75 -t "$title" -c "NUVEL37" \
        -o "$DEMO_DIR/$name.png"
done

echo
echo "Demo (band 1 from 200 to 3000 Hz, formants shifted by 2 semitones):"
for name in input up2 down2; do
    echo "  $name: $(realpath "$DEMO_DIR/$name.wav")"
    echo "  $(printf '%*s' ${#name} '')  $(realpath "$DEMO_DIR/$name.png")"
done
echo "Render your own files with $(realpath "$RENDER") --help"
