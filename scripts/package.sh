#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package nuvel37_<version>_amd64.deb from the release tree and checks it with
# lintian, which must report no errors (its warnings and notes are printed).
#
# Environment:
#   BUILD_DIR     the release tree (default build)
#   PACKAGE_DIR   where the package goes (default out/package)
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
./scripts/build.sh

BUILD_DIR="${BUILD_DIR:-build}"
PACKAGE_DIR="$(mkdir -p "${PACKAGE_DIR:-out/package}" && cd "${PACKAGE_DIR:-out/package}" && pwd)"

rm -f "$PACKAGE_DIR"/nuvel37_*.deb
(cd "$BUILD_DIR" && cpack -B "$PACKAGE_DIR")
rm -rf "$PACKAGE_DIR/_CPack_Packages"

deb=("$PACKAGE_DIR"/nuvel37_*_amd64.deb)
echo "package: checking ${deb[0]} with lintian"
lintian --fail-on error --display-info "${deb[0]}"
echo "package: ${deb[0]}"
