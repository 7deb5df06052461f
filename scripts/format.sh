#!/usr/bin/env bash
# Formats the tree: clang-format for the C++ sources, Prettier for the front end.
# With --check it changes nothing and fails, naming the files, when one is not formatted.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
check=0
[[ ${1:-} == --check ]] && check=1

mapfile -t cxx < <(git ls-files --cached --others --exclude-standard -- \
  'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tests/*.hpp' 'bench/*.cpp' 'bench/*.hpp' | sort -u)
# Only files that still exist: a deleted file may still be in the index.
existing=()
for f in "${cxx[@]}"; do [[ -f $f ]] && existing+=("$f"); done

status=0
if ((check)); then
  clang-format --dry-run -Werror "${existing[@]}" || status=1
  (cd frontend && npx prettier --check --log-level warn .) || status=1
  if ((status)); then
    echo "format: files above are not formatted; run ./scripts/format.sh" >&2
  fi
else
  clang-format -i "${existing[@]}"
  (cd frontend && npx prettier --write --log-level warn .)
fi
exit $status
