#!/usr/bin/env bash
# Builds the front end into frontend/build/ (what the executable embeds): installs the locked npm
# packages when node_modules is missing or the lock changed, generates the typing sounds when their
# script changed, then runs the build (which also generates the command module from the table).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fe="$root/frontend"
cd "$fe"

# The app talks to the shell only through its bridge module; without it there is nothing to build
# yet, and the executable embeds its stand-in page.
if [[ ! -f src/lib/shell/bridge.ts ]]; then
  echo "build-frontend: src/lib/shell/bridge.ts is not there yet; the front end is not built" >&2
  exit 0
fi

lock_sum=$(sha256sum package-lock.json | cut -d' ' -f1)
stamp=node_modules/.tlw-lock.sha256
if [[ ! -d node_modules || ! -f $stamp || $(cat "$stamp") != "$lock_sum" ]]; then
  npm ci --no-audit --no-fund
  echo "$lock_sum" >"$stamp"
fi

"$root/scripts/gen-sounds.sh" "$fe/static/sounds"

npm run build
