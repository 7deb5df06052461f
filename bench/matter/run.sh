#!/usr/bin/env bash
# Prints the matter page figures (bench-matter.mjs) for the test build in TLW_BUILD_DIR (default
# build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TLW_BUILD_DIR:-$root/build}
export TLW_TEST_BIN="$build/src/shell/tallowby-test"
exec xvfb-run -a -s "-screen 0 1600x1000x24" node "$root/bench/matter/bench-matter.mjs"
