#!/usr/bin/env bash
# Builds Odelix if needed and runs it with the given arguments: without
# any it opens the window, with file names it converts them.
#   scripts/run.sh
#   scripts/run.sh song.mid other.mid
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$repo/build/run"

"$repo/scripts/install-deps.sh" build
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DODELIX_TESTS=OFF -DODELIX_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target odelix -j "$(nproc)" >/dev/null
exec "$build/odelix" "$@"
