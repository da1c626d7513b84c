#!/usr/bin/env bash
# How soon the real window shows its first frame, and how soon the program
# is gone after Alt+F4, under Xvfb with openbox: median, fastest and slowest
# of RUNS starts (default 10). Runs inside tests/x11/x11_session.sh:
#
#   tests/x11/x11_session.sh bench/window_timing.sh BUILD/odelix BUILD/tests/x11/odelix_xpointer [RUNS]
set -euo pipefail
# shellcheck source=tests/support/test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../tests/support/test_lib.sh"

odelix="$1"
xpointer="$2"
runs="${3:-10}"

make_work window-timing
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/odelix"

# Median, fastest and slowest of microsecond counts, in milliseconds.
summary() {
  sort -n | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "median %.1f ms (%.1f to %.1f ms)", m / 1000, v[1] / 1000, v[NR] / 1000 }'
}

first_frame=()
closing=()
for ((run = 1; run <= runs; run++)); do
  printf '[Tunari Odelix]\nx=40\ny=50\nh=-1\n' >"$XDG_CONFIG_HOME/odelix/win.ini"
  started="$(now_us)"
  "$odelix" </dev/null >"$work/odelix.log" 2>&1 &
  pid=$!
  # Window (14,110) is inside the white panel; the empty screen is black.
  shown="$(timeout 30 "$xpointer" wait-pixel $((40 + 14)) $((50 + 110)) FFFFFF 20)"
  first_frame+=($((shown - started)))
  pressed="$(timeout 30 "$xpointer" timed-key alt+F4)"
  wait "$pid"
  closing+=($(($(now_us) - pressed)))
done

echo "start to the first painted frame ($runs runs): $(printf '%s\n' "${first_frame[@]}" | summary)"
echo "Alt+F4 to the end of the process ($runs runs): $(printf '%s\n' "${closing[@]}" | summary)"
