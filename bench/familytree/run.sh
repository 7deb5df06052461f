#!/usr/bin/env bash
# Prints the family tree view's figures (bench-familytree.mjs) for the test build in TLW_BUILD_DIR
# (default build/): rebuilding the line layout and the frame time while a card is dragged in a
# tree of 200 cards and 300 lines.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TLW_BUILD_DIR:-$root/build}
export TLW_TEST_BIN="$build/src/shell/tallowby-test"
exec xvfb-run -a -s "-screen 0 1600x1000x24" node "$root/bench/familytree/bench-familytree.mjs"
