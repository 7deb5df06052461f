#!/usr/bin/env bash
# Configures and builds everything into build/ (the front end first, since the executable embeds it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_type=${TLW_BUILD_TYPE:-RelWithDebInfo}
if [[ -x "$root/scripts/build-frontend.sh" ]]; then
  "$root/scripts/build-frontend.sh"
fi
"$root/scripts/gen-fixtures.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE="$build_type"
cmake --build "$root/build" -j"$(nproc)"
