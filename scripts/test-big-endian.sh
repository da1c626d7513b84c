#!/usr/bin/env bash
# Builds the conversion and its tests for s390x, a big-endian machine, with
# Debian's cross compiler and runs them there under qemu-user: the copies,
# outcomes and places of damage must be those of the tests' plain converter
# on that byte order too.  Only the test program is built, and it runs as
# one process.  Called by scripts/test.sh.
#
# Usage: scripts/test-big-endian.sh
# Exits 0 when the tests pass, 1 when they fail, and 77, with a line that
# says why, when they cannot run here: no cross compiler or qemu
# (scripts/install-deps.sh big-endian installs them), or a qemu that cannot
# start a program on this machine.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$repo/build/s390x"
jobs="${ODELIX_JOBS:-$(nproc)}"
triple=s390x-linux-gnu

skip() {
  echo "test-big-endian: skipped: $*"
  exit 77
}

command -v "$triple-g++" >/dev/null || skip "$triple-g++ is not installed"
qemu="$(command -v qemu-s390x-static || command -v qemu-s390x || true)"
[[ -n "$qemu" ]] || skip "qemu-s390x(-static) is not installed"
[[ -f /usr/src/googletest/CMakeLists.txt ]] || skip "GoogleTest's sources (googletest) are not installed"

start=$SECONDS
cmake -S "$repo" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/s390x-linux-gnu.cmake" -DODELIX_CONVERSION_ONLY=ON \
  -DCMAKE_BUILD_TYPE=Release -DODELIX_WERROR="${ODELIX_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j "$jobs" --target odelix_conversion_tests
tests="$build/odelix_conversion_tests"
if ! "$triple-readelf" -h "$tests" | grep -q 'big endian'; then
  echo "test-big-endian: $tests is not a big-endian program" >&2
  exit 1
fi
echo "built in $((SECONDS - start)) s"

run=("$qemu" -L "/usr/$triple" "$tests")
if ! "${run[@]}" --gtest_list_tests >/dev/null 2>&1; then
  skip "$qemu cannot run an s390x program on this machine"
fi
start=$SECONDS
# From the build folder, where a failing case leaves its file.
log="$build/tests.log"
status=0
(cd "$build" && timeout 900 "${run[@]}" --gtest_brief=1) >"$log" 2>&1 || status=$?
tail -n 60 "$log"
echo "ran in $((SECONDS - start)) s under $(basename "$qemu")"
exit $((status == 0 ? 0 : 1))
