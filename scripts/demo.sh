#!/usr/bin/env bash
# From a fresh machine to a working plug-in: installs what is missing, builds, installs the
# VST3 and LV2 bundles for this user and says where everything went.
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

echo
echo "NUVEL37 is installed:"
echo "  VST3:       $HOME/.vst3/NUVEL37.vst3"
echo "  LV2:        $HOME/.lv2/NUVEL37.lv2 ($(LV2_PATH="$HOME/.lv2" lv2ls | grep nuvel37 || echo 'not listed by lv2ls'))"
echo "  Standalone: $(pwd)/$ARTEFACTS/Standalone/NUVEL37"
