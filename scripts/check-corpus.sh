#!/usr/bin/env bash
# Whole-novel checks against independent oracles, on the public-domain corpus kept beside the
# repository (../shared/corpus, or TLW_CORPUS_DIR). The test command's CTest suite uses small
# fixtures only; these larger comparisons run after it (.ci/run). Needs the build (build/tlw-cmd).
# Each check prints its figures and fails the script on any difference. TLW_CORPUS_FULL=1 adds the
# slowest reference comparisons on every novel (similar phrasing: a minute a novel in Python).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=${TLW_CORPUS_DIR:-$root/../shared/corpus}
if [[ ! -f $corpus/austen/index.json ]]; then
  echo "check-corpus: no corpus at $corpus (the shared folder beside the repository, or set TLW_CORPUS_DIR)" >&2
  exit 1
fi
tlw_cmd=$root/build/tlw-cmd
if [[ ! -x $tlw_cmd ]]; then
  echo "check-corpus: $tlw_cmd is missing; build first (scripts/build.sh)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== chapter documents of every novel (yjs and Tiptap; the text read back must be the chapter's)"
(cd "$root/tests/fixtures/ydoc" && node corpus-chapters.mjs "$corpus" "$work/chapters")

echo "== entity mentions: scan_all_chapters and scan_text against a reference scan"
mkdir -p "$work/mentions"
python3 "$root/scripts/corpus/check_mentions.py" "$tlw_cmd" "$work/chapters" "$work/mentions"

echo "== entity candidates: detect_entities on Emma against a reference count of named characters"
mkdir -p "$work/candidates"
python3 "$root/scripts/corpus/check_candidates.py" "$tlw_cmd" "$work/chapters" "$work/candidates" emma

echo "== analyses: readability, paragraph lengths, word frequency and similar phrasing against plain Python references"
mkdir -p "$work/analysis"
python3 "$root/scripts/corpus/check_analysis.py" "$tlw_cmd" "$work/chapters" "$work/analysis"

echo "== the seed library: its rows regenerated from every novel must equal the committed resources/famous_books_seed.sql"
node "$root/tests/fixtures/ydoc/library-seed.mjs" "$corpus" "$work/chapters" "$tlw_cmd" "$work/famous_books_seed.sql"
if ! cmp -s "$work/famous_books_seed.sql" "$root/resources/famous_books_seed.sql"; then
  echo "check-corpus: the seed rows differ from resources/famous_books_seed.sql (an analysis changed?);" \
    "review the difference and commit the regenerated file if it is meant:" >&2
  diff <(tr ',' '\n' < "$root/resources/famous_books_seed.sql") <(tr ',' '\n' < "$work/famous_books_seed.sql") | head -40 >&2
  exit 1
fi

echo "== text search: match counts on every chapter's plain text against ripgrep's"
search_probe=$root/build/tests/scanner/search_probe
if [[ ! -x $search_probe ]]; then
  echo "check-corpus: $search_probe is missing; build first (scripts/build.sh)" >&2
  exit 1
fi
python3 "$root/scripts/corpus/check_text_search.py" "$search_probe" "$work/chapters"
