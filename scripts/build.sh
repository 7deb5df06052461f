#!/usr/bin/env bash
# Configures and builds into build/ (the front end first, since the executable embeds it): every
# target, or only the targets named (`./scripts/build.sh tallowby`). CMake's configure step runs
# when the build folder is new or the build type changes; after that the build itself re-runs it
# whenever a CMakeLists.txt changed. A new build folder uses Ninja, whose check of an up-to-date
# tree takes a fraction of a second (Make's takes seconds); an existing folder keeps its generator.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_type=${TLW_BUILD_TYPE:-RelWithDebInfo}
if [[ -x "$root/scripts/build-frontend.sh" ]]; then
  "$root/scripts/build-frontend.sh"
fi
"$root/scripts/gen-fixtures.sh"
# The typesetting engine's npm packages (npm ci when the lock changed); the build installs the engine
# beside the executables.
"$root/scripts/build-engine.sh"
cache="$root/build/CMakeCache.txt"
if [[ ! -f $cache ]]; then
  cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type"
elif ! grep -qx "CMAKE_BUILD_TYPE:STRING=$build_type" "$cache"; then
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE="$build_type"
fi
targets=()
for t in "$@"; do
  targets+=(--target "$t")
done
cmake --build "$root/build" -j"$(nproc)" "${targets[@]}"
