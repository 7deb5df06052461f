#!/usr/bin/env bash
# Prints the editor's timings: suggest-mode typing, change queries, accept and reject of all
# changes, and the chapter-document functions on the largest manuscript chapter.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# The benchmark imports the front end's packages; let them resolve from here too.
ln -sfn ../../frontend/node_modules "$root/bench/editor/node_modules"
cd "$root/frontend"
exec npx vitest run --config "$root/bench/editor/vitest.config.mjs" --reporter=dot "$@"
