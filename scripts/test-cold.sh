#!/usr/bin/env bash
# Runs the whole CTest suite as a fresh, busy machine would: the build first (as scripts/build.sh
# makes it), then the file cache dropped, every core loaded with two busy loops, and no test run a
# second time. A test whose outcome depends on how fast a process answers fails here where a warm,
# idle machine hides it. Run by hand; scripts/test.sh leaves it out. Arguments go to ctest, e.g.
# `scripts/test-cold.sh -R '^cases/format/fonts$'`.
#
# The whole cache is dropped only where the kernel lets us (root with /proc/sys/vm writable);
# elsewhere the pages of what the tests read (the build, the engine, the fixtures, node and the
# libraries of tlw-cmd) are evicted file by file, which needs no privilege.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

"$root/scripts/build.sh"

# A failing end-to-end file is not run again, should any test start one.
export TLW_E2E_RETRY=0

loops=()
stop_loops() {
  for pid in "${loops[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${loops[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
}
trap stop_loops EXIT
trap 'exit 130' INT TERM

sync
if { echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null; then
  echo "== file cache dropped"
else
  echo "== the file cache cannot be dropped here; evicting the pages of what the tests read"
  targets=("$build" "$root/engine" "$root/tests/fixtures" "$(command -v node)")
  while read -r lib; do
    targets+=("$lib")
  done < <(ldd "$build/tlw-cmd" | awk '$3 ~ /^\// { print $3 }')
  python3 - "${targets[@]}" <<'EOF'
import os, sys

evicted = 0
for top in sys.argv[1:]:
    walk = [(top, [], [""])] if os.path.isfile(top) else os.walk(top)
    for folder, _, names in walk:
        for name in names:
            path = os.path.join(folder, name) if name else folder
            try:
                fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW)
            except OSError:
                continue
            try:
                os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
                evicted += 1
            except OSError:
                pass
            finally:
                os.close(fd)
print(f"== evicted {evicted} files")
EOF
fi

cores=$(nproc)
for _ in $(seq $((2 * cores))); do
  bash -c 'while :; do :; done' &
  loops+=("$!")
done
echo "== ${#loops[@]} busy loops on $cores cores"

start=$(date +%s)
status=0
ctest --test-dir "$build" --output-on-failure -j"$cores" "$@" || status=$?
echo "== ctest ended with status $status after $(($(date +%s) - start)) s"
exit "$status"
