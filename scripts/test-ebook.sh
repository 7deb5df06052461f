#!/usr/bin/env bash
# The e-book builder on the fixture chapters, exported by the built back end: epubcheck finds no
# error in the book and pandoc reads each chapter as the back-end chapter readers do. Build first
# (scripts/build.sh); TLW_BUILD_DIR names another build folder. Front-end packages as
# test-frontend.sh installs them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TLW_BUILD_DIR:-$root/build}
[[ -x "$build/tlw-cmd" ]] || { echo "missing $build/tlw-cmd: build first" >&2; exit 1; }
for tool in epubcheck pandoc java; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps.sh" >&2; exit 1; }
done
"$root/scripts/gen-fixtures.sh"
cd "$root/frontend"
node scripts/gen-commands.mjs
node scripts/gen-settings.mjs
TLW_BUILT_SPECS=1 TLW_BINARY_DIR="$build" exec npx vitest run
