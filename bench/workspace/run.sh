#!/usr/bin/env bash
# Prints the editor workspace's figures (bench-workspace.mjs) for the test build in TLW_BUILD_DIR
# (default build/): keystroke transactions and the autosave on a 10,000-word chapter, and opening it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TLW_BUILD_DIR:-$root/build}
export TLW_TEST_BIN="$build/src/shell/tallowby-test"
exec xvfb-run -a -s "-screen 0 1600x1000x24" node "$root/bench/workspace/bench-workspace.mjs"
