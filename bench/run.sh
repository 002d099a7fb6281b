#!/usr/bin/env bash
# Prints the benchmark figures against the test build in $1 (default build/test); none of
# them passes or fails anything. Runs in its own environment and session bus, like the tests
# (tools/test-env.sh), and fails only when a process of the run outlives it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/tools/test-env.sh"
test_session "$0" "$@"

build=$(cd "$top/${1:-build/test}" && pwd)
export TESSAPLAN_BIN="$build/tessaplan" MINIMAL_WEBVIEW_BIN="$build/bench/minimal_webview"
cd "$top"
node bench/ipc_throughput.mjs
node bench/small_call_wait.mjs
node bench/first_paint.mjs
node bench/autosave_e2e.mjs
node bench/storage_e2e.mjs
node bench/ae_handoff.mjs
node bench/timeline_e2e.mjs
node bench/animatic_e2e.mjs
"$build/bench/bench_autosave_write"
"$build/bench/bench_package_zip"
node bench/exports_e2e.mjs
