#!/usr/bin/env bash
# Prints the benchmark figures against the test build in $1 (default build/test), each as a
# ratio to a baseline measured in the same run; none of them passes or fails anything. Every
# benchmark of the real program needs a test hook (WebDriver automation, the first-draw mark,
# starting without the Hub), so all run against the test build: optimised (RelWithDebInfo),
# it differs from a release build by those hooks and its debugging information. Runs
# in its own environment like the tests (tools/test-env.sh), every benchmark in a session bus
# of its own. A benchmark that fails prints its error and the run goes on; the exit status
# says whether any failed or a process of the run outlived it.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/tools/test-env.sh"
test_session "$0" "$@"

build=$(cd "$top/${1:-build/test}" && pwd)
export TESSAPLAN_BIN="$build/tessaplan" MINIMAL_WEBVIEW_BIN="$build/bench/minimal_webview"
cd "$top"

failed=()
bench() {
  local name=$1
  shift
  echo "==== $name"
  local start=$SECONDS
  if dbus-run-session -- "$@"; then
    echo "---- $name: $((SECONDS - start)) s"
  else
    echo "---- $name FAILED (status $?, after $((SECONDS - start)) s)"
    failed+=("$name")
  fi
}

bench ipc_throughput node bench/ipc_throughput.mjs
bench small_call_wait node bench/small_call_wait.mjs
bench first_paint node bench/first_paint.mjs
# The project benchmarks run twice: on small palette pictures, and on RGBA pictures as the
# program saves them (drawn and encoded in the program once per run).
for pictures in palette saved; do
  bench "open_pages ($pictures)" env BENCH_PICTURES=$pictures node bench/open_pages.mjs
  bench "idle_memory ($pictures)" env BENCH_PICTURES=$pictures node bench/idle_memory.mjs
  bench "page_switch ($pictures)" env BENCH_PICTURES=$pictures node bench/page_switch.mjs
done
bench pen_stroke node bench/pen_stroke.mjs
bench save_after_stroke node bench/save_after_stroke.mjs
bench autosave_e2e node bench/autosave_e2e.mjs
bench storage_e2e node bench/storage_e2e.mjs
bench ae_handoff node bench/ae_handoff.mjs
bench timeline_e2e node bench/timeline_e2e.mjs
bench animatic_e2e node bench/animatic_e2e.mjs
bench encoder_faults node bench/encoder_faults.mjs
bench exports_e2e node bench/exports_e2e.mjs
bench kill_random node bench/kill_random.mjs
bench autosave_write "$build/bench/bench_autosave_write"
bench package_zip "$build/bench/bench_package_zip"
bench storage_save "$build/bench/bench_storage_save"
# Micro-benchmarks of the page's parts in headless Chromium (not the engine users run).
bench ui_micro bash -c 'cd ui && npx vitest run --project bench'

if [ ${#failed[@]} -gt 0 ]; then
  echo "==== benchmarks that failed: ${failed[*]}"
  exit 1
fi
echo "==== every benchmark ran"
