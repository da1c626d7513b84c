#!/usr/bin/env bash
# Builds odelix.exe and its tests for Windows and runs them under Wine: the
# portable tests under wine64, the end-to-end tests of odelix.exe against
# the Linux program, the real window, the setup program, and (with the i686
# half of Wine) the 32-bit program's conversions.  Called by scripts/test.sh after the Linux build.
#
# Usage: scripts/test-windows.sh LINUX_BUILD COUNTS_FILE
#   LINUX_BUILD: the Linux build folder; its odelix gives the copies that
#   odelix.exe must equal, its tests/ the pictures and the X test tools.
#   COUNTS_FILE gets "PASSED FAILED": the tests that passed and failed.
# Wine runs in a fresh prefix under build/windows/wine-run, with one warm
# wineserver for the whole run, in an X session (tests/x11/x11_session.sh).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
linux_build="$1"
linux_odelix="$linux_build/odelix"
counts_file="$2"
out="$repo/build/windows"
run="$out/wine-run"
passed=0
failed=0

step() { printf '\n==== %s\n' "$*"; }
save_counts() { echo "$passed $failed" >"$counts_file"; }

if [[ -z "${ODELIX_WINE_SESSION:-}" ]]; then
  save_counts

  step "Building for Windows (x86_64 and i686, with the tests)"
  start=$SECONDS
  ODELIX_JOBS="${ODELIX_JOBS:-$(nproc)}" "$repo/scripts/build-windows.sh" --tests
  cmake --build "$out/x86_64" -j "${ODELIX_JOBS:-$(nproc)}" --target odelix_windows_tests odelix_explorer_start
  cmake -S "$repo/tests/windows" -B "$out/wine-tests" -DODELIX_WINDOWS_EXE="$out/x86_64/odelix.exe" \
    -DODELIX_LINUX_EXE="$linux_odelix" -DODELIX_WERROR="${ODELIX_WERROR:-OFF}" >/dev/null
  cmake --build "$out/wine-tests" -j "${ODELIX_JOBS:-$(nproc)}"
  echo "built in $((SECONDS - start)) s"

  # The 32-bit half of Wine, for the i686 program; CI goes on without it.
  if ! dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed'; then
    step "Installing the 32-bit half of Wine (wine32:i386)"
    sudo=()
    ((EUID == 0)) || sudo=(sudo)
    (
      export DEBIAN_FRONTEND=noninteractive
      "${sudo[@]}" dpkg --add-architecture i386 &&
        "${sudo[@]}" apt-get update -q &&
        "${sudo[@]}" apt-get install -y -q --no-install-recommends wine32:i386
    ) >"$out/wine32-install.log" 2>&1 || true
  fi

  # The rest runs in an X session of its own, which Wine's desktop and the
  # real window need from the prefix's first start on.
  step "Starting an X session (Xvfb and openbox) for Wine"
  ODELIX_WINE_SESSION=1 X11_SESSION_TIMEOUT=1500 exec "$repo/tests/x11/x11_session.sh" bash "$0" "$@"
fi

# A small file system for the profile's full-disk test; a run that was
# killed may have left it mounted.
full_disk="$run/full-disk"
mount_sudo=()
((EUID == 0)) || mount_sudo=(sudo -n)
unmount_full_disk() { ! mountpoint -q "$full_disk" 2>/dev/null || "${mount_sudo[@]}" umount "$full_disk" || true; }
unmount_full_disk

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

wineserver -p
end_wine() {
  wineserver -k 2>/dev/null || true
  unmount_full_disk
}
trap end_wine EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
wine64_loader=wine
[[ -x /usr/lib/wine/wine64 ]] && wine64_loader=/usr/lib/wine/wine64

step "Setting up the Wine prefix"
start=$SECONDS
# The first start sets the prefix up by itself.
"$wine64_loader" "$out/x86_64/odelix.exe" --version
echo "set up in $((SECONDS - start)) s"

# Adds a GoogleTest run's outcome to the counts: its passed and failed tests,
# or one failure when it ended without its summary.
# A test program's summary and failures. Its lines may come with Windows'
# line endings.
show_gtest() {
  tr -d '\r' <"$1" | grep -E '^\[ *(FAILED|PASSED|SKIPPED) *\]|Failure' || true
}

count_gtest() {
  local log="$1" status="$2"
  local ok bad
  ok="$(tr -d '\r' <"$log" | sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\..*/\1/p' | tail -n 1)"
  bad="$(tr -d '\r' <"$log" | sed -n 's/^ *\([0-9]*\) FAILED TESTS\?$/\1/p' | tail -n 1)"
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

# Drive T: is a file system of 64 KiB, which the profile test fills; without
# the rights to mount one that test reports itself skipped.
mkdir -p "$full_disk"
if "${mount_sudo[@]}" mount -t tmpfs -o size=64k,mode=0777 tmpfs "$full_disk" 2>/dev/null; then
  ln -sfn "$full_disk" "$WINEPREFIX/dosdevices/t:"
  export ODELIX_FULL_DISK_FOLDER='T:\'
else
  echo "no tmpfs could be mounted: the profile's full-disk test is skipped"
fi

step "Portable tests under wine64"
start=$SECONDS
log="$run/portable.log"
status=0
"$wine64_loader" "$out/x86_64/odelix_windows_tests.exe" >"$log" 2>&1 || status=$?
unset ODELIX_FULL_DISK_FOLDER
unmount_full_disk
show_gtest "$log"
count_gtest "$log" "$status"
echo "ran in $((SECONDS - start)) s"

# The end-to-end tests that only Linux can run: a file size limit, another
# user, the message without an X display, the libraries the loader maps and
# the window module.
linux_only="EndToEndTest.AFullDisk*:EndToEndTest.AReadOnlyFolder*:EndToEndTest.WithoutFiles*"
# and the window module, which only the Linux program has.
linux_only+=":EndToEndTest.CommandLineModeMapsNoWindowLibrary:EndToEndTest.TheWindowModeLoadsItsModule*"
# and a run killed by its process id: the process Wine's loader starts is not
# the one that converts (the portable tests cover the clean-up under Wine).
linux_only+=":EndToEndTest.AKilledRun*"
run_end_to_end() {
  local name="$1" exe="$2"
  local log="$run/$name.log"
  step "End-to-end tests under Wine ($name)"
  start=$SECONDS
  local status=0
  ODELIX_WINDOWS_EXE="$exe" "$out/wine-tests/odelix_wine_end_to_end_tests" --gtest_filter="-$linux_only" >"$log" 2>&1 ||
    status=$?
  show_gtest "$log"
  count_gtest "$log" "$status"
  echo "ran in $((SECONDS - start)) s"
}
run_end_to_end x86_64 "$out/x86_64/odelix.exe"
if dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed'; then
  run_end_to_end i686 "$out/i686/odelix.exe"
else
  echo "i686: wine32:i386 could not be installed (see $out/wine32-install.log), so the 32-bit program was built but not run"
fi

# One test script, counted as one check.
run_script() {
  local title="$1"
  shift
  step "$title"
  local begin=$SECONDS status=0
  "$@" || status=$?
  if ((status == 0)); then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
  save_counts
  echo "ran in $((SECONDS - begin)) s"
}

run_script "The real window under Wine on Xvfb with openbox" \
  "$repo/tests/windows/wine_window_test.sh" \
  "$out/x86_64/odelix.exe" "$linux_build/tests/odelix_render_main_window" \
  "$linux_build/tests/x11/odelix_xpointer" "$linux_build/tests/x11/odelix_xdnd_drop" "$linux_odelix" \
  "$out/pictures" "$out/x86_64/odelix_explorer_start.exe"

run_script "Ten starts of odelix.exe at once under Wine, one file each" \
  "$repo/tests/x11/many_starts_test.sh" "$out/x86_64/odelix.exe" "$linux_build/tests/x11/odelix_xpointer"

# The setup program is a 32-bit program, as NSIS builds it.
setup_title="The setup program under Wine: install, Send to, Open with, over the running program, for all users, uninstall"
if dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed'; then
  run_script "$setup_title" \
    "$repo/tests/windows/wine_installer_test.sh" "$out/odelix-$("$repo/scripts/version.sh")-setup.exe" \
    "$out/x86_64/odelix.exe" "$linux_build/tests/x11/odelix_xpointer" "$linux_odelix"
else
  step "$setup_title"
  echo "wine32:i386 could not be installed (see $out/wine32-install.log), so the setup program was built but not run"
fi
