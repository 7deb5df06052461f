#!/usr/bin/env bash
# Prints the branch and versions figures (bench-notes.mjs) for the test build in TLW_BUILD_DIR
# (default build/): the change-group recount of a 10,000-word chapter with 500 pending changes, and
# opening the versions dialog of a chapter with 20 versions.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TLW_BUILD_DIR:-$root/build}
export TLW_TEST_BIN="$build/src/shell/tallowby-test"
exec xvfb-run -a -s "-screen 0 1600x1000x24" node "$root/bench/notes/bench-notes.mjs"
