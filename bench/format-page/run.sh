#!/usr/bin/env bash
# Prints the formatting page's figures on the shared 300-page book (bench-format-page.mjs) for the
# test build in TLW_BUILD_DIR (default build/). The book is built once by format_book_project;
# TLW_BENCH_NOVEL=emma takes that corpus novel instead. When the parts (TLW_BENCH_PARTS) include
# "open", the headless road (compile_preview cold and its first page) and the bare engine on the
# same book are printed first by pipeline_bench, for the page's figures to be read beside them.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TLW_BUILD_DIR:-$root/build}
export TLW_TEST_BIN="$build/src/shell/tallowby-test"
"$root/scripts/gen-fixtures.sh"
cmake --build "$build" -j4 --target format_book_project >/dev/null
# A folder of its own, so that a copy another benchmark holds open is never the one copied.
place="${TMPDIR:-/tmp}/tlw-format-page-bench"
mkdir -p "$place"
TLW_FORMAT_BOOK=$(TMPDIR="$place" TLW_SOURCE_DIR="$root" "$build/bench/format/format_book_project" | tail -n 1)
export TLW_FORMAT_BOOK
if [[ ",${TLW_BENCH_PARTS:-open}," == *,open,* ]]; then
  cmake --build "$build" -j4 --target pipeline_bench >/dev/null
  TMPDIR="$place" TLW_SOURCE_DIR="$root" "$build/bench/format/pipeline_bench" "${TLW_BENCH_RUNS:-3}" |
    grep -E '^(book|round|  preview cold|  compile_preview cold)'
fi
exec xvfb-run -a -s "-screen 0 1600x1000x24" node "$root/bench/format-page/bench-format-page.mjs"
