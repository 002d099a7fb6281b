#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer)
# into build/fuzz and runs each for the given seconds (default 60) on a copy of its seed corpus
# in tests/fuzz/corpus, at most as many at once as there are cores. A crash, a hang (10 s on
# one input), a leak or a sanitizer report fails the run; its input is kept in
# test-artifacts/fuzz/<target>/ for a regression seed.
#   tools/run-fuzz.sh [seconds per target]
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=$top/build/fuzz
artifacts=$top/test-artifacts/fuzz
# nproc follows the cores this process may use (taskset).
jobs=$(nproc)

CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSAPLAN_FUZZ=ON -DTESSAPLAN_TESTS=OFF -DTESSAPLAN_TEST_HOOKS=OFF >/dev/null || exit 1
cmake --build "$build" --target fuzz_targets -j "$jobs" >/dev/null || { echo "fuzz: build failed"; exit 1; }

targets=(fuzz_call_args fuzz_ipc_header fuzz_manifest fuzz_autosave fuzz_base64)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run_one() {
  local name=$1 corpus=$work/$1
  mkdir -p "$corpus" "$artifacts/$name"
  cp "$top/tests/fuzz/corpus/${name#fuzz_}/"* "$corpus/" 2>/dev/null
  if "$build/tests/fuzz/$name" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=65536 -artifact_prefix="$artifacts/$name/" -print_final_stats=1 >"$work/$name.log" 2>&1; then
    echo "fuzz $name: ok, $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name.log" | grep -o '[0-9]*$') runs in ${seconds} s"
  else
    echo "fuzz $name: FAILED"; tail -40 "$work/$name.log"; return 1
  fi
}
failed=0
running=0
for name in "${targets[@]}"; do
  run_one "$name" > "$work/$name.out" 2>&1 &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n || failed=1; running=$((running - 1)); fi
done
while [ "$running" -gt 0 ]; do wait -n || failed=1; running=$((running - 1)); done
cat "$work"/*.out
exit $failed
