#!/usr/bin/env bash
# Formats every tracked and new source file in place: C++ with clang-format (.clang-format),
# TypeScript, JavaScript and CSS with Prettier (.prettierrc.json). With --check it changes
# nothing and fails naming the files that are not formatted.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-}

files() { git ls-files --cached --others --exclude-standard -- "$@" | while read -r f; do [ -f "$f" ] && echo "$f"; done; }
mapfile -t cpp < <(files '*.cpp' '*.h')
mapfile -t web < <(files '*.ts' '*.tsx' '*.mjs' '*.js' '*.css' | grep -v '/node_modules/')
prettier=ui/node_modules/.bin/prettier
[ -x "$prettier" ] || { echo "format: $prettier is missing (run npm ci in ui/)" >&2; exit 1; }
command -v clang-format > /dev/null || { echo "format: clang-format is missing (tools/apt-packages.txt)" >&2; exit 1; }

if [ "$mode" = --check ]; then
  status=0
  bad=$(for f in "${cpp[@]}"; do clang-format --dry-run "$f" 2>&1 | grep -q . && echo "$f"; done || true)
  if [ -n "$bad" ]; then echo "Not formatted (clang-format):"; echo "$bad"; status=1; fi
  if ! "$prettier" --check --log-level warn "${web[@]}"; then status=1; fi
  [ $status = 0 ] || echo "Run: bash tools/format.sh" >&2
  exit $status
fi
printf '%s\0' "${cpp[@]}" | xargs -0 -r -n 50 clang-format -i
"$prettier" --write --log-level warn "${web[@]}"
