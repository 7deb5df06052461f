#!/usr/bin/env bash
# Prints the entities panel's figures (bench-entities.mjs) for the test build in TLW_BUILD_DIR
# (default build/): opening an entity with markers and pinned excerpts over the 60-chapter
# fixture manuscript, and typing in "Age" with 500 entities.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TLW_BUILD_DIR:-$root/build}
export TLW_TEST_BIN="$build/src/shell/tallowby-test"
exec xvfb-run -a -s "-screen 0 1600x1000x24" node "$root/bench/entities/bench-entities.mjs"
