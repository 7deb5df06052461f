#!/usr/bin/env bash
# Installs what is missing, builds, checks the formatting, and runs every test: C++ (CTest), front
# end, end to end. The sanitizer run (scripts/test-sanitizers.sh) and the cold run
# (scripts/test-cold.sh) are not part of it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
"$root/scripts/format.sh" --check
ctest --test-dir "$root/build" --output-on-failure -j"$(nproc)"
for extra in "$root"/scripts/test-*.sh; do
  [[ -x "$extra" ]] || continue
  # A second build of everything, and the whole suite again under load: both run by hand.
  [[ $(basename "$extra") == test-sanitizers.sh || $(basename "$extra") == test-cold.sh ]] && continue
  echo "== $(basename "$extra")"
  "$extra"
done
