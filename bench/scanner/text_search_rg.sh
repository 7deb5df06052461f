#!/usr/bin/env bash
# ripgrep (one thread) on Emma's plain text, timed with hyperfine: the peer of text_search_bench's
# search phase, the same queries in the same order with the same patterns (whole words and tags
# between word boundaries). Run text_search_bench first: it writes emma-plain.txt.
#
#   bench/scanner/text_search_rg.sh [CHAPTERS_DIR]   (default: the benchmark's corpus folder)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=${1:-${TMPDIR:-/tmp}/tlw-corpus-bench/chapters/emma}
text=$dir/emma-plain.txt
if [[ ! -f $text ]]; then
  echo "text_search_rg: $text is missing; run build/bench/scanner/text_search_bench first" >&2
  exit 1
fi
probe=$root/build/tests/scanner/search_probe
expand() { "$probe" expand "$1"; }

rg_cmd() { printf 'rg --no-config -j1 --count-matches %s %q' "$1" "$2"; }
commands=(
  "$(rg_cmd "-i -F" "the") $text"
  "$(rg_cmd "-F" "Emma") $text"
  "$(rg_cmd "-i -F" "Mr. Knightley") $text"
  "$(rg_cmd "-i" '\b(?:the)\b') $text"
  "$(rg_cmd "-i" '\b(?:Harriet)\b') $text"
  "$(rg_cmd "-i" 'walk(ed|ing|s)?') $text"
  "$(rg_cmd "" '(Mr|Mrs|Miss)\. ?[A-Z][a-z]+') $text"
  "$(rg_cmd "-i" "$("$probe" fuzzy hapened)") $text"
  "$(rg_cmd "-i" "\\b(?:$(expand '{verb}'))\\b") $text"
  "$(rg_cmd "-i" "\\b(?:$(expand 'she {verb} the'))\\b") $text"
  "$(rg_cmd "-i" "\\b(?:$(expand '{adj} hair'))\\b") $text"
)
hyperfine -N --warmup 3 --min-runs 20 --style basic "${commands[@]}" 2>&1 |
  grep -E '^Benchmark|Time \(mean' | sed -E 's/(Benchmark [0-9]+: rg --no-config -j1 --count-matches .{0,60}).*/\1/'
