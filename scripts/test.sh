#!/usr/bin/env bash
# Installs what the tests need, builds Odelix and runs every test: the plain
# build, the conversion on s390x under qemu-user (scripts/test-big-endian.sh),
# odelix.exe under Wine (scripts/test-windows.sh), the
# AddressSanitizer and UndefinedBehaviorSanitizer build, the ThreadSanitizer
# build, the Debian packages (built, checked, installed by autopkgtest and
# removed), and each fuzz target for a minute.
# ODELIX_JOBS caps the parallel build and test jobs (default: every core).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${ODELIX_JOBS:-$(nproc)}"
export ODELIX_JOBS="$jobs"
# Our own builds hold to the warnings; users' builds only show them.
export ODELIX_WERROR=ON

step() { printf '\n==== %s\n' "$*"; }

passed=0
failed=0
skipped=0

step "Installing dependencies"
"$repo/scripts/install-deps.sh" test

step "Checking that every include points down the layers"
if "$repo/scripts/check-includes.sh"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi

step "Checking every shell script with shellcheck"
if "$repo/scripts/check-shell.sh"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi

step "Checking the layout of every C++ file with clang-format"
if "$repo/scripts/check-format.sh"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi

run_suite() {
  local name="$1"
  shift
  local build="$repo/build/$name"
  step "Building ($name)"
  cmake -S "$repo" -B "$build" -DODELIX_WERROR=ON "$@" >/dev/null
  cmake --build "$build" -j "$jobs"
  step "Testing ($name)"
  local log="$build/ctest.log"
  local status=0
  ctest --test-dir "$build" --output-on-failure -j "$jobs" 2>&1 | tee "$log" || status=$?
  local counts
  counts="$(sed -n 's/.* \([0-9]*\) tests failed out of \([0-9]*\)$/\1 \2/p' "$log" | tail -n 1)"
  if [[ -z "$counts" ]]; then
    echo "ctest ran no test" >&2
    exit 1
  fi
  read -r suite_failed suite_total <<<"$counts"
  passed=$((passed + suite_total - suite_failed))
  failed=$((failed + suite_failed))
  if ((status != 0)); then
    echo "$passed passed, $failed failed"
    exit "$status"
  fi
  # ctest gives each test a process of its own; one process for them all
  # shows state that one test leaves behind for the next.  Not under
  # ThreadSanitizer, where the one process takes minutes.
  [[ "$name" == threads ]] && return
  step "Testing ($name): odelix_tests in one process"
  if "$build/tests/odelix_tests" --gtest_brief=1 >"$build/one-process.log" 2>&1; then
    passed=$((passed + 1))
    tail -n 3 "$build/one-process.log"
  else
    failed=$((failed + 1))
    tail -n 60 "$build/one-process.log"
  fi
}

run_suite default -DCMAKE_BUILD_TYPE=RelWithDebInfo

step "The conversion on a big-endian machine (s390x under qemu-user)"
big_endian_status=0
"$repo/scripts/test-big-endian.sh" || big_endian_status=$?
case "$big_endian_status" in
0) passed=$((passed + 1)) ;;
77) skipped=$((skipped + 1)) ;;
*) failed=$((failed + 1)) ;;
esac

# odelix.exe: the portable tests and the end-to-end tests under Wine.
windows_counts="$repo/build/windows/counts"
mkdir -p "$repo/build/windows"
windows_status=0
windows_start=$SECONDS
ODELIX_JOBS="$jobs" "$repo/scripts/test-windows.sh" "$repo/build/default" "$windows_counts" || windows_status=$?
read -r windows_passed windows_failed <"$windows_counts" || true
passed=$((passed + ${windows_passed:-0}))
failed=$((failed + ${windows_failed:-0}))
if ((windows_status != 0 && ${windows_failed:-0} == 0)); then
  failed=$((failed + 1))
fi
echo "odelix.exe under Wine took $((SECONDS - windows_start)) s (${windows_passed:-0} passed, ${windows_failed:-0} failed)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite sanitize -DCMAKE_BUILD_TYPE=Debug -DODELIX_SANITIZE=address,undefined -DODELIX_BENCH=OFF
# The file transfers run on a worker thread.
TSAN_OPTIONS=halt_on_error=1 \
  run_suite threads -DCMAKE_BUILD_TYPE=Debug -DODELIX_SANITIZE=thread -DODELIX_BENCH=OFF

step "The Debian package"
package_status=0
package_start=$SECONDS
"$repo/scripts/test-package.sh" || package_status=$?
echo "the Debian package took $((SECONDS - package_start)) s"
case "$package_status" in
0) passed=$((passed + 1)) ;;
77)
  echo "the Debian package was built and checked, but not installed (skipped)"
  skipped=$((skipped + 1))
  ;;
*) failed=$((failed + 1)) ;;
esac

step "Fuzzing the conversion, the profile and the instance socket's requests"
if "$repo/scripts/fuzz.sh" "${ODELIX_FUZZ_SECONDS:-60}"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi

step "Summary (the three builds' tests, the big-endian and Windows tests, the package and the fuzz runs)"
echo "$passed passed, $failed failed, $skipped skipped"
((failed == 0))
