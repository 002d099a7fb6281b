#!/usr/bin/env bash
# Runs every suite against the test build in $1: host unit tests (ctest), the web
# document's logic (Vitest), the document in headless Chromium, the cut-sync script in
# its fake After Effects (node:test), and the real program under Xvfb. Names after $1 run
# only those suites (format, host, ui, ae-script, fuzz, e2e). Every suite runs even when an earlier one
# failed; the exit status is non-zero when any failed, or when a process of the run
# outlived it.
#
# The run brings its own environment, session bus and services (tools/test-env.sh): it needs
# nothing of the machine's locale, fonts settings, display or D-Bus. Worker counts follow the
# cores this process may use, so `taskset -c 0,1 make test` runs as a 2-core machine would.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/tools/test-env.sh"
test_session "$0" "$@"

build=$(cd "$top/${1:-build/test}" && pwd)
shift
wanted=("$@")
mkdir -p "$top/test-artifacts"
failed=()
total=0

run_suite() {
  local name=$1
  shift
  if [ ${#wanted[@]} -gt 0 ] && [[ " ${wanted[*]} " != *" $name "* ]]; then return; fi
  total=$((total + 1))
  echo "==== $name"
  local start=$SECONDS
  if "$@"; then
    echo "==== $name: ok ($((SECONDS - start)) s)"
  else
    echo "==== $name: FAILED ($((SECONDS - start)) s)"
    failed+=("$name")
  fi
}

# Services the suites need go here, started once for the run inside its session bus and
# stopped at its end: see start_service in tools/test-env.sh.

# Every C++, TypeScript and JavaScript file as tools/format.sh leaves it.
run_suite format bash "$top/tools/format.sh" --check
run_suite host ctest --test-dir "$build" --output-on-failure -j "$(cores)" --timeout 300
run_suite ui bash -c "cd '$top/ui' && npx vitest run"
run_suite ae-script bash -c "cd '$top' && node --test scripts/aftereffects/tests/"
# The host's parsers under libFuzzer with the sanitizers, a minute each (`make fuzz` runs longer).
run_suite fuzz bash "$top/tools/run-fuzz.sh" 60
# Each end-to-end test runs the real program beside its own X server and driver; a quarter of
# the cores per running file keeps their timers honest. The time-out only catches a hung test.
run_suite e2e bash -c "cd '$top' && TESSAPLAN_BIN='$build/tessaplan' node --test --test-concurrency=$(workers_per 4) \
  --test-timeout=600000 tests/e2e/"

echo "suites: $((total - ${#failed[@]})) passed, ${#failed[@]} failed"
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed suites: ${failed[*]}"
  exit 1
fi
