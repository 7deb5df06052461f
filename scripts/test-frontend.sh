#!/usr/bin/env bash
# Lints the front end (ESLint), checks its types and Svelte components (svelte-check: an error or a
# warning fails the run) and runs its unit tests (Vitest with jsdom).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root/frontend"
lock_sum=$(sha256sum package-lock.json | cut -d' ' -f1)
stamp=node_modules/.tlw-lock.sha256
if [[ ! -d node_modules || ! -f $stamp || $(cat "$stamp") != "$lock_sum" ]]; then
  npm ci --no-audit --no-fund
  echo "$lock_sum" >"$stamp"
fi
npm run lint
npm run check -- --fail-on-warnings
npm test
