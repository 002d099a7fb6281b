#!/usr/bin/env bash
# Runs every suite against the test build in $1: host unit tests (ctest), the web
# document's logic (Vitest), the document in headless Chromium, the cut-sync script in
# its fake After Effects (node:test), and the real program under Xvfb. Every suite runs
# even when an earlier one failed; the exit status is non-zero when any failed.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$top/${1:-build/test}" && pwd)
mkdir -p "$top/test-artifacts"
failed=()

run_suite() {
  local name=$1; shift
  echo "==== $name"
  if "$@"; then echo "==== $name: ok"; else echo "==== $name: FAILED"; failed+=("$name"); fi
}

run_suite host ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300
run_suite ui bash -c "cd '$top/ui' && npx vitest run"
run_suite ae-script bash -c "cd '$top' && node --test scripts/aftereffects/tests/"
run_suite e2e bash -c "cd '$top' && TESSAPLAN_BIN='$build/tessaplan' node --test --test-concurrency=1 tests/e2e/"

total=4
echo "suites: $((total - ${#failed[@]})) passed, ${#failed[@]} failed"
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed suites: ${failed[*]}"
  exit 1
fi
