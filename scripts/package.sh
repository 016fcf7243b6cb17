#!/usr/bin/env bash
# Builds the Debian package (corvane_VERSION_ARCH.deb) into BUILD/packages/.
# Usage: package.sh [BUILD]  (default build/, configured with the release preset; another
# folder must already be configured)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
[ $# -eq 0 ] && cmake --preset release >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target corvane corvane-extract corvane_pdf corvane_archive corvane_icons corvane_manual
cpack --config "$build/CPackConfig.cmake" -B "$build/packages"
