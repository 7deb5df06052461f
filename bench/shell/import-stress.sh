#!/usr/bin/env bash
# The import window's stress run (import-stress.mjs) on the test build in TLW_BUILD_DIR (default
# build/), by hand; TLW_STRESS_ROUNDS sets the rounds (default 250).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TLW_BUILD_DIR:-$root/build}
export TLW_TEST_BIN="$build/src/shell/tallowby-test"
exec xvfb-run -a -s "-screen 0 1600x1000x24" node "$root/bench/shell/import-stress.mjs"
