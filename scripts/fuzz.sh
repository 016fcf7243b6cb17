#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, into build-fuzz/) and runs each for a bounded time,
# seeded from the test fixtures, with a memory limit and a time limit per input.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]     (default 60 seconds, all targets)
# Every input that crashed, hung, leaked or ran out of memory is copied into
# tests/fixtures/fuzz_regressions/<target>/ (the target's layer test replays that folder) and
# the run fails. FUZZ_JOBS targets run at once (default: the cores, at most 2). FUZZ_ASAN=0
# builds the targets without AddressSanitizer (into build-fuzz-noasan/) for long runs of the slow
# readers; they share build-fuzz/'s kept corpus. FUZZ_SCRATCH names the folder the targets'
# scratch files go to (default: inside the build folder); a memory-backed one (/dev/shm) spares
# long runs of the readers that write files the disk's work.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-60}
[ $# -gt 0 ] && shift
only=("$@")
asan=${FUZZ_ASAN:-1}
if [ "$asan" = 0 ]; then
  build=$root/${FUZZ_BUILD_DIR:-build-fuzz-noasan}
  corpus_root=$root/build-fuzz/corpus
else
  build=$root/${FUZZ_BUILD_DIR:-build-fuzz}
  corpus_root=$build/corpus
fi
fixtures=$root/build/fixtures
scratch_root=${FUZZ_SCRATCH:-$build/tmp}
rss_mb=${FUZZ_RSS_MB:-2048}
input_timeout=${FUZZ_INPUT_TIMEOUT:-10}
jobs=${FUZZ_JOBS:-$(nproc)}
[ "$jobs" -gt 2 ] && jobs=2

# The seeds are the fixtures the project build makes (nothing to do when they are up to date).
[ -f build/build.ninja ] || cmake --preset release >/dev/null
cmake --build --preset release --target corvane_fixtures >/dev/null

cmake -S fuzz -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCORVANE_FUZZ_ASAN="$([ "$asan" = 0 ] && echo OFF || echo ON)" >/dev/null
cmake --build "$build" -- -j"$(nproc)"

export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# One target: fresh seeds, its own scratch folder, its kept corpus in $corpus_root.
run_target() {
  local name=$1 dict=$2 max_len=$3 globs=$4
  local corpus=$corpus_root/$name seeds=$build/seeds/$name artifacts=$build/artifacts/$name
  local scratch log=$build/logs/$name.log
  rm -rf "$seeds" "$artifacts"
  mkdir -p "$corpus" "$seeds" "$artifacts" "$build/logs" "$scratch_root"
  # A fresh folder of our own, whatever the scratch root holds already.
  scratch=$(mktemp -d "$scratch_root/$name.XXXXXX")
  log=$build/logs/$name.log
  local glob file
  for glob in $globs; do
    for file in "$fixtures"/$glob; do
      [ -f "$file" ] && cp "$file" "$seeds/$(echo "${file#"$fixtures"/}" | tr / _)"
    done
  done
  local kept=$root/tests/fixtures/fuzz_regressions/$name
  local folders=("$corpus" "$seeds")
  [ -d "$kept" ] && folders+=("$kept")
  # An input is too slow when it reaches the time limit per input (kept as a timeout), not when
  # a busy machine stretched it past libFuzzer's own 10 s report mark.
  local options=(-max_total_time="$seconds" -rss_limit_mb="$rss_mb" -malloc_limit_mb="$rss_mb"
                 -timeout="$input_timeout" -report_slow_units="$input_timeout" -max_len="$max_len"
                 -print_final_stats=1
                 -artifact_prefix="$artifacts/")
  [ -n "$dict" ] && options+=(-dict="$root/fuzz/dicts/$dict")
  local status=0
  TMPDIR=$scratch "$build/bin/$name" "${options[@]}" "${folders[@]}" >"$log" 2>&1 || status=$?
  rm -rf "$scratch"
  local found=("$artifacts"/*)
  if [ $status -ne 0 ] || [ -e "${found[0]}" ]; then
    mkdir -p "$kept"
    for file in "${found[@]}"; do [ -e "$file" ] && cp "$file" "$kept/"; done
    echo "FAIL $name (exit $status): inputs kept in ${kept#"$root"/}/; log: ${log#"$root"/}"
    grep -m1 -E "ERROR|fuzz check failed|SUMMARY" "$log" | sed 's/^/    /' || true
    return 1
  fi
  local executed coverage
  executed=$(grep -m1 '^stat::number_of_executed_units' "$log" | awk '{print $2}')
  coverage=$(grep -E '^#[0-9]+' "$log" | tail -1 | grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[^ ]+' || true)
  echo "ok   $name: $executed runs, $coverage"
}

failed=0
running=0
while IFS='|' read -r name dict max_len globs; do
  [ -n "$name" ] || continue
  if [ ${#only[@]} -gt 0 ] && [[ " ${only[*]} " != *" $name "* ]]; then continue; fi
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run_target "$name" "$dict" "$max_len" "$globs" &
  running=$((running + 1))
done <"$build/fuzz_targets.txt"
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
