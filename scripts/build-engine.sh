#!/usr/bin/env bash
# Installs the typesetting engine into each folder named (resources/engine beside an executable):
# engine.js, our own Typst packages and the locked npm packages. `npm ci` runs in engine/ only when
# node_modules is missing or the lock changed. The build runs this whenever one of those changed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
engine="$root/engine"
cd "$engine"

lock_sum=$(sha256sum package-lock.json | cut -d' ' -f1)
stamp=node_modules/.tlw-lock.sha256
if [[ ! -d node_modules || ! -f $stamp || $(cat "$stamp") != "$lock_sum" ]]; then
  npm ci --no-audit --no-fund
  echo "$lock_sum" >"$stamp"
fi

for dest in "$@"; do
  rm -rf "$dest"
  mkdir -p "$dest"
  cp -a engine.js package.json packages node_modules "$dest/"
done
