#!/usr/bin/env bash
# Builds and runs tests under the sanitizers; any report fails the run.
# Usage: scripts/sanitize.sh asan   every test, AddressSanitizer + UndefinedBehaviorSanitizer (build-debug/)
#        scripts/sanitize.sh tsan   the job and command-line tests, ThreadSanitizer (build-tsan/)
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  asan) preset=debug ;;
  tsan) preset=tsan ;;
  *) echo "usage: $0 asan|tsan" >&2; exit 2 ;;
esac
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -- -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --preset "$preset" -j"$(nproc)"
