#!/usr/bin/env bash
# Generates the test fixtures that come from real JavaScript libraries (chapter documents written by
# yjs and Tiptap). Idempotent: installs the generator's pinned packages when they are missing and
# regenerates only when the generator or its packages changed since the last run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

ydoc="$root/tests/fixtures/ydoc"
if [[ ! -d "$ydoc/node_modules" ]]; then
  (cd "$ydoc" && npm ci --no-audit --no-fund --loglevel=error)
fi
stamp="$ydoc/out/.stamp"
if [[ ! -f "$stamp" ]] || [[ -n "$(find "$ydoc" -maxdepth 1 \( -name '*.mjs' -o -name '*.json' \) -newer "$stamp")" ]]; then
  rm -rf "$ydoc/out"
  (cd "$ydoc" && node generate.mjs "$ydoc/out")
  (cd "$ydoc" && node manuscript-fixtures.mjs "$ydoc/out/manuscript-bench")
  touch "$stamp"
fi
