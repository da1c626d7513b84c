#!/usr/bin/env bash
# Installs what the tests need, builds Odelix and runs every test: the plain
# build, the AddressSanitizer and UndefinedBehaviorSanitizer build, and the
# fuzz target for a minute.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

step() { printf '\n==== %s\n' "$*"; }

step "Installing dependencies"
"$repo/scripts/install-deps.sh" test

run_suite() {
  local name="$1"
  shift
  local build="$repo/build/$name"
  step "Building ($name)"
  cmake -S "$repo" -B "$build" "$@" >/dev/null
  cmake --build "$build" -j "$jobs"
  step "Testing ($name)"
  ctest --test-dir "$build" --output-on-failure -j "$jobs"
}

run_suite default -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite sanitize -DCMAKE_BUILD_TYPE=Debug -DODELIX_SANITIZE=address,undefined -DODELIX_BENCH=OFF

step "Fuzzing the conversion"
"$repo/scripts/fuzz.sh" "${ODELIX_FUZZ_SECONDS:-60}"
