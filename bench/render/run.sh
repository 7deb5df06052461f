#!/usr/bin/env bash
# Prints start time and typing latency of the test build in TLW_BUILD_DIR (default build/) under
# each way WebKitGTK can paint on a machine whose only GL is a software rasterizer (Xvfb here).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TLW_BUILD_DIR:-$root/build}
export TLW_TEST_BIN="$build/src/shell/tallowby-test"
exec xvfb-run -a -s "-screen 0 1600x1000x24" node "$root/bench/render/bench-render.mjs" "$@"
