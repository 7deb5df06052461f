#!/usr/bin/env bash
# Installs what is missing, builds what the application needs and starts it. On a tree that is
# already built, nothing is rebuilt and the window opens within seconds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" tallowby
exec "$root/build/src/shell/tallowby"
