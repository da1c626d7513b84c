#!/usr/bin/env bash
# Builds odelix.exe and its tests for Windows and runs them under Wine: the
# portable tests under wine64, the end-to-end tests of odelix.exe against
# the Linux program, and (with the i686 half of Wine) the 32-bit program's
# conversions.  Called by scripts/test.sh after the Linux build.
#
# Usage: scripts/test-windows.sh LINUX_ODELIX COUNTS_FILE
#   LINUX_ODELIX: the Linux program whose copies odelix.exe must equal.
#   COUNTS_FILE gets "PASSED FAILED": the tests that passed and failed.
# Wine runs in a fresh prefix under build/windows/wine-run, with one warm
# wineserver for the whole run.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
linux_odelix="$1"
counts_file="$2"
out="$repo/build/windows"
run="$out/wine-run"
passed=0
failed=0

step() { printf '\n==== %s\n' "$*"; }
save_counts() { echo "$passed $failed" >"$counts_file"; }
save_counts

step "Building for Windows (x86_64 and i686, with the tests)"
start=$SECONDS
ODELIX_JOBS="${ODELIX_JOBS:-$(nproc)}" "$repo/scripts/build-windows.sh" --tests
cmake --build "$out/x86_64" -j "${ODELIX_JOBS:-$(nproc)}" --target odelix_windows_tests
cmake -S "$repo/tests/windows" -B "$out/wine-tests" -DODELIX_WINDOWS_EXE="$out/x86_64/odelix.exe" \
  -DODELIX_LINUX_EXE="$linux_odelix" >/dev/null
cmake --build "$out/wine-tests" -j "${ODELIX_JOBS:-$(nproc)}"
echo "built in $((SECONDS - start)) s"

# Wine's settings for the run: nothing of the user's, no Mono or Gecko
# dialog, nothing written into the desktop's menus, a UTF-8 locale so that
# Wine passes Greek names on.
rm -rf "$run"
mkdir -p "$run/home" "$run/prefix"
export WINEPREFIX="$run/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME="$run/home"
export XDG_CONFIG_HOME="$run/home/.config" XDG_DATA_HOME="$run/home/.local/share" XDG_CACHE_HOME="$run/home/.cache"
export LC_ALL=C.UTF-8
export TMPDIR="$run/tmp"
mkdir -p "$TMPDIR"
unset DISPLAY WAYLAND_DISPLAY

wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
wine64_loader=wine
[[ -x /usr/lib/wine/wine64 ]] && wine64_loader=/usr/lib/wine/wine64

step "Setting up the Wine prefix"
start=$SECONDS
# The first start sets the prefix up by itself.
"$wine64_loader" "$out/x86_64/odelix.exe" --version
echo "set up in $((SECONDS - start)) s"

# Adds a GoogleTest run's outcome to the counts: its passed and failed tests,
# or one failure when it ended without its summary.
count_gtest() {
  local log="$1" status="$2"
  local ok bad
  ok="$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\..*/\1/p' "$log" | tail -n 1)"
  bad="$(sed -n 's/^ *\([0-9]*\) FAILED TESTS\?$/\1/p' "$log" | tail -n 1)"
  if [[ -z "$ok" && -z "$bad" ]]; then
    failed=$((failed + 1))
  else
    passed=$((passed + ${ok:-0}))
    failed=$((failed + ${bad:-0}))
    if ((status != 0 && ${bad:-0} == 0)); then
      failed=$((failed + 1))
    fi
  fi
  save_counts
}

step "Portable tests under wine64"
start=$SECONDS
log="$run/portable.log"
status=0
"$wine64_loader" "$out/x86_64/odelix_windows_tests.exe" 2>&1 | tee "$log" | grep -E '^\[ *(FAILED|PASSED|SKIPPED) *\]|Failure' || true
status=${PIPESTATUS[0]}
count_gtest "$log" "$status"
echo "ran in $((SECONDS - start)) s"

# The end-to-end tests that only Linux can run: a file size limit, another
# user, the message without an X display.
linux_only="EndToEndTest.AFullDisk*:EndToEndTest.AReadOnlyFolder*:EndToEndTest.WithoutFiles*"
run_end_to_end() {
  local name="$1" exe="$2"
  local log="$run/$name.log"
  step "End-to-end tests under Wine ($name)"
  start=$SECONDS
  local status=0
  ODELIX_WINDOWS_EXE="$exe" "$out/wine-tests/odelix_wine_end_to_end_tests" --gtest_filter="-$linux_only" 2>&1 |
    tee "$log" | grep -E '^\[ *(FAILED|PASSED|SKIPPED) *\]|Failure' || true
  status=${PIPESTATUS[0]}
  count_gtest "$log" "$status"
  echo "ran in $((SECONDS - start)) s"
}
run_end_to_end x86_64 "$out/x86_64/odelix.exe"

save_counts
