#!/usr/bin/env bash
# Builds the Debian package build/package/odelix_<version>_<arch>.deb with
# CPack and checks it with lintian (installing the tools when missing).
# Usage: scripts/package.sh
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$repo/build/package"
jobs="${ODELIX_JOBS:-$(nproc)}"

"$repo/scripts/install-deps.sh" package
# With the hardening Debian builds its own packages with.
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DODELIX_TESTS=OFF -DODELIX_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-D_FORTIFY_SOURCE=2 -fstack-protector-strong" \
  -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro -Wl,-z,now" -DCMAKE_MODULE_LINKER_FLAGS="-Wl,-z,relro -Wl,-z,now" >/dev/null
cmake --build "$build" -j "$jobs"
rm -f "$build"/odelix_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
package="$(ls "$build"/odelix_*.deb)"
echo "package: $package"
# Errors fail the build; the warnings left are named in the README.
lintian --fail-on error "$package" || {
  echo "lintian found errors in $package" >&2
  exit 1
}
