#!/usr/bin/env bash
# Installs every Debian package that the build, the tests, the tools and the demo need.
# Non-interactive and idempotent: packages already present are skipped, so a second run is quick.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    juce-modules-source
    libasound2-dev libfreetype-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev
    libxcursor-dev libgl-dev libpng-dev libjpeg-dev libflac-dev libvorbis-dev libogg-dev zlib1g-dev
    lv2-dev lilv-utils liblilv-dev sordi python3
    libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
    clang llvm libclang-rt-14-dev
    xvfb xauth fonts-dejavu-core
    espeak-ng sox libsox-fmt-base imagemagick
    dpkg-dev file lintian man-db desktop-file-utils
    libexpat1-dev libsndfile1-dev libcli11-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: all ${#packages[@]} packages present"
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
