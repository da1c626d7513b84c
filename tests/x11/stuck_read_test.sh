#!/usr/bin/env bash
# A read that never returns, as on a file system that stopped answering
# (the fault shim's "hang"), must not keep the program from ending. The
# window, given a drop of such a file, still answers the window manager's
# pings, and ends within a bound on Alt+F4 and on SIGTERM, with status 0,
# its profile written and nothing left in no_Lyric; on the command line
# SIGTERM and SIGINT end it, leaving nothing either. Runs inside
# tests/x11/x11_session.sh.
#
# Usage: stuck_read_test.sh ODELIX XPOINTER XDND_DROP XPING FAULT_SHIM
set -euo pipefail
# shellcheck source=tests/support/test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/test_lib.sh"

odelix="${1:-${ODELIX:-}}"
xpointer="${2:-${ODELIX_XPOINTER:-}}"
xdnd_drop="${3:-${ODELIX_XDND_DROP:-}}"
xping="${4:-${ODELIX_XPING:-}}"
shim="${5:-${ODELIX_FAULT_SHIM:-}}"
need_programs "$0 ODELIX XPOINTER XDND_DROP XPING FAULT_SHIM" "$odelix" "$xpointer" "$xdnd_drop" "$xping"
[[ -f "$shim" ]] || fail "usage: $0 ODELIX XPOINTER XDND_DROP XPING FAULT_SHIM (missing: '$shim')"
need_commands python3 timeout
need_display

readonly title="Tunari Odelix"
readonly width=310
readonly height=130
# Generous, yet far below what a read that kept the program would take.
readonly end_within_ms=2000

make_work stuck-read
on_failure() { show_logs 40; }
stuck="$work/stuck"
mkdir -p "$stuck"
write_songs lyric "$work/expected.mid" "$stuck/song.mid"

# The program with every read of the song hanging; the shim logs the read
# as it strikes.
with_hanging_read() {
  struck="$work/struck-$1"
  rm -f "$struck"
  odelix_command=(env "LD_PRELOAD=$shim" "ODELIX_FAULTS=read hang 1 $stuck/song.mid" "ODELIX_FAULT_LOG=$struck"
    "ASAN_OPTIONS=${ASAN_OPTIONS:-}:verify_asan_link_order=0" "$odelix")
}

read_hangs() { [[ -s "$struck" ]]; }

# The time the program takes to end after START_US; it must end within the
# bound, with STATUS.
expect_end() {
  local start_us="$1" want="$2" why="$3"
  local deadline=$((SECONDS + 30))
  while odelix_alive; do
    ((SECONDS < deadline)) || fail "$why: odelix still runs 30 s later"
    sleep 0.01
  done
  local took_ms=$((($(now_us) - start_us) / 1000)) status=0
  wait "$odelix_pid" || status=$?
  odelix_pid=""
  echo "stuck_read_test: $why: ended after $took_ms ms with status $status"
  ((took_ms <= end_within_ms)) || fail "$why: odelix ended $took_ms ms later, not within $end_within_ms ms"
  ((status == want)) || fail "$why: odelix ended with status $status, not $want"
}

# The window removes the no_Lyric it made; a process killed leaves it, but
# nothing in it (its staging file has no name).
expect_nothing_left() {
  local left
  left="$(find "$stuck" -mindepth 1 ! -name song.mid ${2:+! -path "$stuck/no_Lyric"})"
  [[ -z "$left" ]] || fail "$1: left beside the song: $left"
}

# ---- the window: Alt+F4, then SIGTERM

window_run() {
  local how="$1"
  export XDG_CONFIG_HOME="$work/config-$how"
  local profile="$XDG_CONFIG_HOME/odelix/win.ini"
  with_hanging_read "$how"
  start_odelix "$how"
  local found="" x y w h id
  wait_until 15 "no window \"$title\" showed" eval 'found="$(run 10 "$xpointer" find-window "$title" 0 2>/dev/null)"'
  read -r x y w h id <<<"$found"
  [[ "$w $h" == "$width $height" ]] || fail "the window is $w x $h, not $width x $height"
  run 30 "$xdnd_drop" $((x + 155)) $((y + 80)) "$stuck/song.mid" 2>"$work/xdnd-$how.log" ||
    fail "odelix did not take the drop: $(cat "$work/xdnd-$how.log")"
  wait_until 15 "the read of the dropped song never began" read_hangs
  # Stuck in the read, the window still answers.
  run 30 "$xping" "$id" 2 1000 >"$work/xping-$how.log" 2>&1 ||
    fail "($how) with its read hanging the window did not answer every ping within 1 s: $(cat "$work/xping-$how.log")"
  odelix_alive || fail "($how) odelix ended during the hanging read"
  local start_us
  if [[ "$how" == alt-f4 ]]; then
    start_us="$(run 30 "$xpointer" timed-key alt+F4)" || fail "odelix_xpointer could not press Alt+F4"
  else
    start_us="$(now_us)"
    kill -TERM "$odelix_pid"
  fi
  expect_end "$start_us" 0 "($how) the window with its read hanging"
  grep -qx '\[Tunari Odelix\]' "$profile" 2>/dev/null && grep -qx "x=$x" "$profile" && grep -qx "y=$y" "$profile" ||
    fail "($how) the profile lacks [Tunari Odelix] with x=$x y=$y: $(cat "$profile" 2>/dev/null)"
  expect_nothing_left "($how) the window"
}

window_run alt-f4
window_run sigterm

# ---- the command line: SIGTERM, SIGINT

# Its own process, not under timeout; SIGINT as a terminal sends it, not
# ignored as a background job of a script has it.
odelix_limit=""
for signal in TERM INT; do
  with_hanging_read "command-line-$signal"
  odelix_command=(env --default-signal=INT "${odelix_command[@]:1}")
  start_odelix "command-line-$signal" "$stuck/song.mid"
  wait_until 15 "the read of the song never began on the command line" read_hangs
  start_us="$(now_us)"
  kill "-$signal" "$odelix_pid"
  expect_end "$start_us" $((128 + $(kill -l "$signal"))) "(command line, SIG$signal) with its read hanging"
  expect_nothing_left "(command line, SIG$signal)" killed
  rm -rf "$stuck/no_Lyric"
done
echo "stuck_read_test: passed"
