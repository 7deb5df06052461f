#!/usr/bin/env bash
# Builds the front end into frontend/build/ (what the executable embeds): installs the locked npm
# packages when node_modules is missing or the lock changed, generates the typing sounds when their
# script changed, then runs the build (which also generates the command module from the table) when
# its inputs changed since the last build. Files that come out of a build unchanged keep their
# modification times, so the executable re-embeds and relinks only for real changes.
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

# Everything the build reads: the sources (less the modules it generates), the static files, the
# configuration, the generator scripts, the command table, the records schema, the settings
# catalogue and these scripts. Contents, not times, so a fresh checkout of the same tree counts as
# built.
inputs_sum() {
  {
    find src static scripts -type f ! -path src/lib/api/commands.ts ! -path src/lib/api/records.ts \
      ! -path src/lib/format/settings-fields.ts -print0
    printf '%s\0' package.json package-lock.json svelte.config.js vite.config.ts tsconfig.json \
      "$root/src/lib/command_table.json" "$root/src/lib/records.json" "$root/scripts/bridge/records.mjs" \
      "$root/src/format/settings_catalogue.json" "$root/scripts/bridge/settings-catalogue.mjs" \
      "$root/scripts/build-frontend.sh" "$root/scripts/gen-sounds.sh"
  } | LC_ALL=C sort -z | xargs -0 sha256sum | sha256sum | cut -d' ' -f1
}
built_stamp=node_modules/.tlw-build-inputs.sha256
sum=$(inputs_sum)
if [[ -f build/index.html && -f $built_stamp && $(cat "$built_stamp") == "$sum" ]]; then
  exit 0
fi
rm -f "$built_stamp"

previous=$(mktemp -d "$fe/.build-previous.XXXXXX")
trap 'rm -rf "$previous"' EXIT
if [[ -d build ]]; then
  mv build "$previous/build"
fi
npm run build
if [[ -d $previous/build ]]; then
  (cd "$previous/build" && find . -type f -print0) | while IFS= read -r -d '' f; do
    if [[ -f build/$f ]] && cmp -s "$previous/build/$f" "build/$f"; then
      touch -r "$previous/build/$f" "build/$f"
    fi
  done
fi
echo "$sum" >"$built_stamp"
