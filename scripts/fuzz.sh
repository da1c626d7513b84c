#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each on a scratch copy of its seed
# corpus: the conversion, the conversion against the tests' plain converter
# (seeded with the fuzz corpus and the test fixtures), then the profile and
# the instance socket's requests, which share one run's time: a quarter of
# it goes to the requests, whose reader is small.
#
# Usage: scripts/fuzz.sh [seconds]     (default 60, for each of the three runs)
# Exits non-zero on any crash, hang, leak, out-of-memory or invariant failure;
# the input that caused it is left in <build dir>/fuzz-run/<target>/artifacts/.
set -euo pipefail

seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || (( seconds == 0 )); then
  echo "usage: $0 [seconds]  (a whole number above zero)" >&2
  exit 2
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ODELIX_FUZZ_BUILD_DIR:-$root/build/fuzz}"

echo "==> Configuring $build (clang++, -fsanitize=address,undefined, libFuzzer)"
CXX=clang++ cmake -S "$root" -B "$build" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DODELIX_FUZZ=ON \
  -DODELIX_SANITIZE=address,undefined \
  -DODELIX_TESTS=OFF \
  -DODELIX_BENCH=OFF >/dev/null

echo "==> Building the fuzz targets"
cmake --build "$build" --target odelix_convert_fuzz odelix_differential_fuzz odelix_profile_fuzz \
  odelix_instance_request_fuzz \
  --parallel "${ODELIX_JOBS:-$(nproc)}"

export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}print_stacktrace=1:halt_on_error=1"

# fuzz TARGET SECONDS SEED_FOLDER...
fuzz() {
  local target="$1" seconds="$2" seeds
  shift 2
  local fuzzer="$build/fuzz/odelix_${target}_fuzz"
  local run="$build/fuzz-run/$target"
  local corpus="$run/corpus" artifacts="$run/artifacts" log="$run/fuzz.log"
  rm -rf "$run"
  mkdir -p "$corpus" "$artifacts"
  for seeds in "$@"; do
    echo "==> Copying the seed corpus from $seeds to $corpus"
    cp "$seeds"/* "$corpus"/
  done

  echo "==> Fuzzing $target for ${seconds}s (log: $log)"
  local status=0
  "$fuzzer" \
    -max_total_time="$seconds" \
    -timeout=10 \
    -rss_limit_mb=2048 \
    -max_len=4096 \
    -detect_leaks=1 \
    -print_final_stats=1 \
    -artifact_prefix="$artifacts/" \
    "$corpus" >"$log" 2>&1 || status=$?
  tail -n 25 "$log"

  local found
  found="$(find "$artifacts" -type f | sort)"
  if (( status != 0 )) || [[ -n "$found" ]]; then
    echo "==> FAILED: the $target fuzzer exited with status $status" >&2
    if [[ -n "$found" ]]; then
      echo "    inputs that failed (minimise with: $fuzzer -minimize_crash=1 -runs=100000 <file>):" >&2
      echo "$found" | sed 's/^/      /' >&2
    fi
    return 1
  fi
  echo "==> PASSED: no crash, hang, leak or invariant failure in ${seconds}s ($(find "$corpus" -type f | wc -l) corpus files)"
}

request_seconds=$(((seconds + 3) / 4))
profile_seconds=$((seconds > request_seconds ? seconds - request_seconds : 1))

fuzz convert "$seconds" "$root/fuzz/corpus"
fuzz differential "$seconds" "$root/fuzz/corpus" "$root/tests/fixtures"
# The profile target writes a file on every run; memory-backed files keep
# its syncing from setting the pace.
if [[ -d /dev/shm && -w /dev/shm ]]; then
  TMPDIR=/dev/shm fuzz profile "$profile_seconds" "$root/fuzz/profile_corpus"
else
  fuzz profile "$profile_seconds" "$root/fuzz/profile_corpus"
fi
fuzz instance_request "$request_seconds" "$root/fuzz/request_corpus"
