#!/usr/bin/env bash
# End-to-end tests: node:test drives the test build of the executable through WebKitWebDriver, in a
# virtual X display with a window manager (so that windows really maximise). Build first
# (scripts/build.sh); TLW_BUILD_DIR names another build folder. A file whose tests are done ends
# even if something it started still holds its loop open, and a test stuck past five minutes fails,
# so a hang costs one file, not the whole run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TLW_BUILD_DIR:-$root/build}
export TLW_TEST_BIN="$build/src/shell/tallowby-test"
export TLW_APP_BIN="$build/src/shell/tallowby"
for bin in "$TLW_TEST_BIN" "$TLW_APP_BIN"; do
  [[ -x "$bin" ]] || { echo "missing $bin: build first" >&2; exit 1; }
done
cd "$root/tests/e2e"
exec xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  trap "kill $wm 2>/dev/null" EXIT
  for _ in $(seq 1 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
  done
  node --test --test-concurrency=1 --test-force-exit --test-timeout=300000 "$@"
' e2e "$@"
