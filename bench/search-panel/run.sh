#!/usr/bin/env bash
# Prints the search panel's figures (bench-search.mjs) for the test build in TLW_BUILD_DIR
# (default build/). TLW_EMMA names the Emma corpus project (default: the one the corpus benchmarks
# build in /tmp/tlw-corpus-bench).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TLW_BUILD_DIR:-$root/build}
export TLW_TEST_BIN="$build/src/shell/tallowby-test"
exec xvfb-run -a -s "-screen 0 1600x1000x24" node "$root/bench/search-panel/bench-search.mjs"
