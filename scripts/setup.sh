#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that are missing for one purpose:
#
#   setup.sh demo   what ./scripts/demo.sh needs: the compiler, JUCE and the libraries the
#                   plug-ins, the standalone and nuvel37-render link, and the demo's speech and
#                   audio tools
#   setup.sh test   the demo's packages and what the tests, the sanitizer and fuzzer builds, the
#                   benchmarks and the package checks add (the default)
#
# Non-interactive and idempotent: packages already present are skipped, so a second run is quick.
set -euo pipefail

demo_packages=(
    build-essential cmake ninja-build pkg-config git python3
    juce-modules-source
    libasound2-dev libjack-jackd2-dev libfreetype-dev libx11-dev libxext-dev libxinerama-dev
    libxrandr-dev libxcursor-dev libgl-dev libpng-dev libjpeg-dev libflac-dev libvorbis-dev
    libogg-dev zlib1g-dev libexpat1-dev lv2-dev libsndfile1-dev libcli11-dev
    lilv-utils
    espeak-ng sox libsox-fmt-base
)

test_packages=(
    libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
    clang llvm libclang-rt-14-dev
    liblilv-dev sordi
    xvfb xauth fonts-dejavu-core imagemagick
    jackd2
    dpkg-dev file lintian man-db desktop-file-utils
)

case "${1:-test}" in
    demo) packages=("${demo_packages[@]}") ;;
    test) packages=("${demo_packages[@]}" "${test_packages[@]}") ;;
    *)
        echo "usage: $0 [demo|test]" >&2
        exit 2
        ;;
esac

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
