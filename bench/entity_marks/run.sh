#!/usr/bin/env bash
# Prints the entity marks' timings: the scan round trip through the real dispatcher (tlw-cmd) plus
# the marks drawn, a keystroke with and without 2,000 marks, and the state at the cursor with 200
# markers. Build tlw-cmd first; TLW_BUILD_DIR names another build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
export TLW_CMD="${TLW_BUILD_DIR:-$root/build}/tlw-cmd"
[[ -x $TLW_CMD ]] || { echo "missing $TLW_CMD: build tlw-cmd first" >&2; exit 1; }
# The benchmark imports the front end's packages; let them resolve from here too.
ln -sfn ../../frontend/node_modules "$root/bench/entity_marks/node_modules"
cd "$root/frontend"
exec npx vitest run --config "$root/bench/entity_marks/vitest.config.mjs" --reporter=dot "$@"
