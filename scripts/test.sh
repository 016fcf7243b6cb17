#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (widget tests offscreen).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --preset release -j"$(nproc)"
