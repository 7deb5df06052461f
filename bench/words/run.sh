#!/usr/bin/env bash
# Prints the word tools' figures: the spell step over a chapter whose words are all cached (5,000
# and 20,000 words), and keystroke transactions with 3,000 spell marks showing (spell.bench.ts);
# then, in the real executable, right-click to menu on misspelt words and the first synonym lookup
# after start-up (bench-word-tools.mjs). TLW_BUILD_DIR names another build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
ln -sfn ../../frontend/node_modules "$root/bench/words/node_modules"
(cd "$root/frontend" && npx vitest run --config "$root/bench/words/vitest.config.mjs" --reporter=dot)
build=${TLW_BUILD_DIR:-$root/build}
export TLW_TEST_BIN="$build/src/shell/tallowby-test"
xvfb-run -a -s "-screen 0 1600x1000x24" node "$root/bench/words/bench-word-tools.mjs"
