#!/usr/bin/env bash
# Drives odelix's real window under X while it converts a long batch of
# dropped files: the window must stay alive. It answers the window
# manager's pings, follows a drag, takes a second drop and converts it
# after the batch, and ignores a right click; in a second run, during a
# file whose reads are slowed as on a network share (the fault shim's
# "delay"), its share moves and Alt+F4 ends it within a second with its
# profile written, the file abandoned and no staging file left behind.
# Runs inside tests/x11/x11_session.sh.
#
# Usage: busy_window_test.sh ODELIX XPOINTER XDND_DROP XPING XPOPUPS MAKE_BATCH FAULT_SHIM
#   Each path may instead come from ODELIX, ODELIX_XPOINTER,
#   ODELIX_XDND_DROP, ODELIX_XPING, ODELIX_XPOPUPS, ODELIX_MAKE_BATCH and
#   ODELIX_FAULT_SHIM. The batch is sized from how long odelix takes on this
#   machine on the command line, to last BUSY_BATCH_SECONDS (default 12) at
#   that speed, and then a slowed file of seconds whatever the machine, so
#   that a pace unlike the command line's cannot end it before the checks
#   made during it. Every check during the batch is made and reported; the
#   exit status is 1 when any failed. With ODELIX_TEST_ARTIFACTS set, a failure
#   leaves the logs and profiles in a new folder in it.
set -euo pipefail
# shellcheck source=tests/support/test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/test_lib.sh"

odelix="${1:-${ODELIX:-}}"
xpointer="${2:-${ODELIX_XPOINTER:-}}"
xdnd_drop="${3:-${ODELIX_XDND_DROP:-}}"
xping="${4:-${ODELIX_XPING:-}}"
xpopups="${5:-${ODELIX_XPOPUPS:-}}"
make_batch="${6:-${ODELIX_MAKE_BATCH:-}}"
shim="${7:-${ODELIX_FAULT_SHIM:-}}"
batch_seconds="${BUSY_BATCH_SECONDS:-12}"

readonly title="Tunari Odelix"
readonly width=310
readonly height=130
# Files of the batch between two big ones.
readonly songs_per_group=100
most_mib=512
# A file whose every read waits read_delay_ms, as on a slow network share:
# the window takes seconds over it whatever the machine.
readonly slow_mib=24
readonly read_delay_ms=40

# A check that failed; the test goes on with the next one.
failures=0
check_failed() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

need_programs "$0 ODELIX XPOINTER XDND_DROP XPING XPOPUPS MAKE_BATCH FAULT_SHIM" \
  "$odelix" "$xpointer" "$xdnd_drop" "$xping" "$xpopups" "$make_batch"
[[ -f "$shim" ]] || fail "usage: $0 ODELIX XPOINTER XDND_DROP XPING XPOPUPS MAKE_BATCH FAULT_SHIM (missing: '$shim')"
need_commands python3 xprop timeout
need_display
[[ "$batch_seconds" =~ ^[0-9]+$ ]] && ((batch_seconds > 0)) || fail "BUSY_BATCH_SECONDS must be a whole number"

make_work busy-window
on_failure() {
  show_logs 40
  keep_artifacts || return 0
  local config
  for config in "$work"/config-*; do
    [[ -f "$config/odelix/win.ini" ]] && cp -f "$config/odelix/win.ini" "$artifacts/$(basename "$config").ini"
  done
}

# ---- the files

generate() { run 120 python3 "$make_batch" "$@" || fail "make_batch.py $1 failed"; }
generate song "$work/song.mid"
generate dense "$work/slow.mid" "$slow_mib"

# How long the command line takes, warm, for one big file and for a group
# of small ones: the window has the same work to do for them.
time_command_line() {
  local folder="$1"
  shift
  rm -rf "$folder/no_Lyric"
  local start status=0
  start="$(now_us)"
  run 120 "$odelix" "$@" >"$work/command-line.log" 2>&1 || status=$?
  ((status == 0)) || fail "odelix on the command line ended with status $status"
  echo $((($(now_us) - start) / 1000))
}
# A big file takes the program about 600 ms here, as far as a size between
# 8 MiB and the most allowed gives (sanitizer builds are many times slower).
generate dense "$work/probe.mid" 16
time_command_line "$work" "$work/probe.mid" >/dev/null
probe_ms="$(time_command_line "$work" "$work/probe.mid")"
((probe_ms > 0)) || probe_ms=1
wanted_mib=$((16 * 600 / probe_ms))
((wanted_mib >= 8)) || wanted_mib=8
((wanted_mib <= most_mib)) || wanted_mib=$most_mib
big_mib=$wanted_mib
generate dense "$work/big.mid" "$big_mib"
rm -f "$work/probe.mid"
mkdir -p "$work/measure"
generate links "$work/song.mid" "$work/measure" song "$songs_per_group" >"$work/measure-list.txt"
mapfile -t measured <"$work/measure-list.txt"
time_command_line "$work" "$work/big.mid" >/dev/null
big_ms="$(time_command_line "$work" "$work/big.mid")"
songs_ms="$(time_command_line "$work/measure" "${measured[@]}")"
group_ms=$((big_ms + songs_ms))
((group_ms > 0)) || group_ms=1
groups=$(((batch_seconds * 1000 + group_ms - 1) / group_ms))
((groups >= 4)) || groups=4
((groups <= 200)) || groups=200
echo "busy_window_test: idle on the command line a ${big_mib} MiB file takes ${big_ms} ms and" \
  "$songs_per_group small files ${songs_ms} ms; the batch has $groups of each (about $((groups * group_ms / 1000)) s)"

# The batch: a big file, then small ones, over and over; then the slowed
# file and a small one last, whose copy tells the batch's end.
batch="$work/batch"
generate links "$work/big.mid" "$batch" big "$groups" >"$work/big-list.txt"
generate links "$work/song.mid" "$batch" song $((groups * songs_per_group)) >"$work/song-list.txt"
mapfile -t bigs <"$work/big-list.txt"
mapfile -t songs <"$work/song-list.txt"
batch_files=()
for ((g = 0; g < groups; g++)); do
  batch_files+=("${bigs[g]}" "${songs[@]:g*songs_per_group:songs_per_group}")
done
ln "$work/slow.mid" "$batch/slow.mid"
batch_files=("${batch_files[@]:0:${#batch_files[@]}-1}" "$batch/slow.mid" "${batch_files[-1]}")
last_copy="$batch/no_Lyric/$(basename "${batch_files[-1]}")"
expected_copy="$work/no_Lyric/song.mid"
run 60 "$odelix" "$work/song.mid" >"$work/command-line.log" 2>&1 || fail "odelix could not convert song.mid on the command line"

# ---- the window

# Each run with a profile of its own.
odelix_limit=200

# The program with every read of the FILEs slowed; the shim logs each slowed
# read in $slowed.
with_slow_reads() {
  slowed="$work/slowed-$1"
  shift
  local faults="" file
  for file in "$@"; do faults+="read delay:$read_delay_ms 0 $file;"; done
  odelix_command=(env "LD_PRELOAD=$shim" "ODELIX_FAULTS=$faults" "ODELIX_FAULT_LOG=$slowed"
    "ASAN_OPTIONS=${ASAN_OPTIONS:-}:verify_asan_link_order=0" "$odelix")
}
slowed_reads() { [[ -f "$slowed" ]] && wc -l <"$slowed" || echo 0; }
start_run() {
  export XDG_CONFIG_HOME="$work/config-$1"
  profile="$XDG_CONFIG_HOME/odelix/win.ini"
  start_odelix "$1"
}

# Sets win_x, win_y and window_id; false when no such window shows.
look_up_window() {
  local found w h
  found="$(run 10 "$xpointer" find-window "$title" 0 2>/dev/null)" || return 1
  read -r win_x win_y w h window_id <<<"$found"
  [[ "$w $h" == "$width $height" ]]
}

wait_for_window() {
  local why="$1"
  local deadline=$((SECONDS + 15))
  until look_up_window; do
    odelix_alive || fail "odelix ended before its window showed ($why)"
    ((SECONDS < deadline)) || fail "no ${width}x$height window \"$title\" 15s after the start ($why)"
    sleep 0.1
  done
}

batch_running() { odelix_alive && [[ ! -e "$last_copy" ]]; }

# A check made during the batch counts only if the batch was still running
# when it ended.
expect_still_busy() {
  local step="$1"
  batch_running ||
    fail "the batch was over before step $step had been checked: it is too short for this machine (raise BUSY_BATCH_SECONDS)"
}

shown_popups() { run 10 "$xpopups" | LC_ALL=C sort; }

# Watches for SECONDS that no override-redirect window shows that was not
# there before; prints the new ones and returns 1 when one does.
watch_for_new_popup() {
  local seconds="$1" before="$2" now new
  local deadline=$(($(now_us) + seconds * 1000000))
  while (($(now_us) < deadline)); do
    now="$(shown_popups)"
    new="$(LC_ALL=C comm -13 <(echo "$before") <(echo "$now"))"
    if [[ -n "$new" ]]; then
      echo "$new"
      return 1
    fi
    sleep 0.05
  done
}

# ---- first run: a long batch

with_slow_reads busy "$batch/slow.mid"
start_run busy
wait_for_window "first run"
protocols="$(run 10 xprop -id "$window_id" WM_PROTOCOLS)" || fail "xprop could not read the window's WM_PROTOCOLS"
[[ "$protocols" == *_NET_WM_PING* ]] || fail "the window does not list _NET_WM_PING in WM_PROTOCOLS: $protocols"
# Idle, the window answers at once; else nothing below means anything.
run 30 "$xping" "$window_id" 1 500 >"$work/xping-idle.log" 2>&1 ||
  fail "the idle window did not answer every ping within 500 ms: $(cat "$work/xping-idle.log")"
popups_before="$(shown_popups)"

# Window (155,80) is inside the panel.
run 30 "$xdnd_drop" $((win_x + 155)) $((win_y + 80)) "${batch_files[@]}" 2>"$work/xdnd-batch.log" ||
  fail "odelix did not take the batch of ${#batch_files[@]} files: $(cat "$work/xdnd-batch.log")"
deadline=$((SECONDS + 30))
until [[ -d "$batch/no_Lyric" ]]; do
  odelix_alive || fail "odelix ended after the drop of the batch"
  ((SECONDS < deadline)) || fail "the batch did not start within 30s of the drop (no $batch/no_Lyric)"
  sleep 0.05
done
batch_start=$SECONDS

# ---- a. it answers pings during the batch

status=0
run 60 "$xping" "$window_id" 3 500 >"$work/xping-busy.log" 2>&1 || status=$?
((status == 0)) ||
  check_failed "(a) during the batch the window did not answer every _NET_WM_PING within 500 ms: $(cat "$work/xping-busy.log")"
expect_still_busy a

# ---- b. it follows a drag during the batch

from_x=$win_x
from_y=$win_y
# Window (40,124) is on the grey margin under the panel.
run 30 "$xpointer" drag $((from_x + 40)) $((from_y + 124)) $((from_x + 40 + 60)) $((from_y + 124 + 40)) 20 20 ||
  fail "odelix_xpointer could not drag"
deadline=$((SECONDS + 3))
moved=no
while batch_running && ((SECONDS < deadline)); do
  if look_up_window && [[ "$win_x $win_y" == "$((from_x + 60)) $((from_y + 40))" ]]; then
    moved=yes
    break
  fi
  sleep 0.05
done
expect_still_busy b
[[ "$moved" == yes ]] ||
  check_failed "(b) dragged by +60 +40 from $from_x $from_y during the batch, the window stayed at $win_x $win_y"
look_up_window || fail "the window went away during the batch"

# ---- c. a second drop during the batch is taken, and converted after it

second="$work/second"
mkdir -p "$second"
for n in 1 2 3; do cp "$work/song.mid" "$second/extra $n.mid"; done
status=0
run 30 "$xdnd_drop" $((win_x + 155)) $((win_y + 80)) "$second/extra 1.mid" "$second/extra 2.mid" "$second/extra 3.mid" \
  2>"$work/xdnd-second.log" || status=$?
second_taken=yes
if ((status != 0)); then
  second_taken=no
  check_failed "(c) a second drop during the batch was not taken (odelix_xdnd_drop status $status: $(cat "$work/xdnd-second.log"))"
fi
expect_still_busy c

# ---- d. a right click during the batch opens no menu

run 30 "$xpointer" click $((win_x + 155)) $((win_y + 80)) 3 || fail "odelix_xpointer could not right-click"
if new_popups="$(watch_for_new_popup 2 "$popups_before")"; then :; else
  check_failed "(d) a right click during the batch opened a menu (new override-redirect windows: $new_popups)"
fi
expect_still_busy d
echo "busy_window_test: the checks during the batch took $((SECONDS - batch_start)) s"

# ---- the end of the batch, then the second drop as a batch of its own

deadline=$((SECONDS + 90 + groups * group_ms / 250))
until [[ -e "$last_copy" ]]; do
  odelix_alive || fail "odelix ended during the batch (see odelix-busy.log)"
  ((SECONDS < deadline)) || fail "the batch was not done $((deadline - batch_start)) s after it began"
  sleep 0.1
done
echo "busy_window_test: the batch took about $((SECONDS - batch_start)) s in the window," \
  "$(slowed_reads) reads of ${read_delay_ms} ms of the slowed file included"
converted="$(find "$batch/no_Lyric" -name '*.mid' | wc -l)"
((converted == ${#batch_files[@]})) || check_failed "the batch of ${#batch_files[@]} files left $converted copies"
if [[ "$second_taken" == yes ]]; then
  deadline=$((SECONDS + 30))
  until [[ -f "$second/no_Lyric/extra 1.mid" && -f "$second/no_Lyric/extra 2.mid" && -f "$second/no_Lyric/extra 3.mid" ]]; do
    odelix_alive || fail "odelix ended after the batch (see odelix-busy.log)"
    ((SECONDS < deadline)) || {
      check_failed "(c) the 3 files of the second drop were not converted within 30s of the batch's end"
      break
    }
    sleep 0.1
  done
  for n in 1 2 3; do
    [[ ! -f "$second/no_Lyric/extra $n.mid" ]] || cmp -s "$second/no_Lyric/extra $n.mid" "$expected_copy" ||
      check_failed "(c) the second drop's copy of \"extra $n.mid\" is not the song without its lyrics"
  done
fi
if new_popups="$(watch_for_new_popup 2 "$popups_before")"; then :; else
  check_failed "(d) after the batch a menu opened for the right click made during it (new override-redirect windows: $new_popups)"
fi
odelix_alive || fail "odelix ended after the batch (see odelix-busy.log)"
# A signal ends it as a logout does, with its settings written.
kill -TERM "$odelix_pid" 2>/dev/null || true
status=0
wait "$odelix_pid" || status=$?
odelix_pid=""
((status == 0)) || check_failed "odelix ended with status $status on SIGTERM after the batch"
grep -qx '\[Tunari Odelix\]' "$profile" 2>/dev/null || check_failed "no profile $profile after SIGTERM"

# ---- e. second run: Alt+F4 during a file of seconds ends it within a second

# The slowed file, an earlier copy of it, then small ones that a stopped
# batch never reaches. Its share shows after a second; then Alt+F4 comes
# with over least_left_ms of the file left, which must be abandoned:
# finishing it would miss the bound.
readonly least_left_ms=1500
stop="$work/stop"
mkdir -p "$stop/no_Lyric"
ln "$work/slow.mid" "$stop/huge.mid"
huge_bytes="$(stat -c %s "$stop/huge.mid")"
printf 'an earlier copy\n' >"$stop/no_Lyric/huge.mid"
cp "$stop/no_Lyric/huge.mid" "$work/earlier-copy"
generate links "$work/song.mid" "$stop" song 3 >"$work/stop-song-list.txt"
mapfile -t stop_files < <(echo "$stop/huge.mid" && cat "$work/stop-song-list.txt")
with_slow_reads stop "$stop/huge.mid"
start_run stop
wait_for_window "second run"
stop_x=$win_x
stop_y=$win_y
run 30 "$xdnd_drop" $((win_x + 155)) $((win_y + 80)) "${stop_files[@]}" 2>"$work/xdnd-stop.log" ||
  fail "odelix did not take the batch of ${#stop_files[@]} files on the second run: $(cat "$work/xdnd-stop.log")"
drop_us="$(now_us)"

# The bytes the program has read, its small files at the start included.
read_so_far() {
  local pid
  pid="$(pgrep -P "$odelix_pid" -x odelix | head -n 1)"
  [[ -n "$pid" ]] && sed -n 's/^rchar: //p' "/proc/$pid/io" 2>/dev/null
}
huge_under_way() {
  odelix_alive && cmp -s "$stop/no_Lyric/huge.mid" "$work/earlier-copy" &&
    [[ -z "$(find "$stop/no_Lyric" -name 'song-*' -print -quit)" ]]
}

# ---- f. the share shown during the file moves

# The window shows the hints or the bare name, then shares; five different
# pictures of it are three shares at least, one "0 %" at most.
status=0
run 30 "$xpointer" count-pictures "$win_x" "$win_y" "$width" "$height" 5 20 >/dev/null 2>"$work/shares.log" ||
  status=$?
(($(slowed_reads) > 0)) || fail "no read of $stop/huge.mid was slowed: the fault shim did not take"
if ((status != 0)); then
  check_failed "(f) the share of a file of seconds did not move: $(cat "$work/shares.log")"
elif ! huge_under_way; then
  check_failed "(f) the window showed five different pictures only once the file of seconds was over: its share did not move"
fi
huge_under_way || fail "the file of seconds was over before Alt+F4"
read_bytes="$(read_so_far || echo 0)"
elapsed_ms=$((($(now_us) - drop_us) / 1000))
((read_bytes > 0 && elapsed_ms > 0)) || fail "odelix had read nothing of the file of seconds ${elapsed_ms} ms after the drop"
left_ms=$(((huge_bytes - read_bytes) * elapsed_ms / read_bytes))
echo "busy_window_test: the window read $((read_bytes / 1024 / 1024)) of ${slow_mib} MiB in ${elapsed_ms} ms" \
  "($(slowed_reads) reads of ${read_delay_ms} ms); at that pace the rest takes ${left_ms} ms"
((left_ms >= least_left_ms)) ||
  fail "only ${left_ms} ms of the ${slow_mib} MiB file were left at Alt+F4, not $least_left_ms"

look_up_window || fail "the second run's window is gone"
key_us="$(run 30 "$xpointer" timed-key alt+F4)" || fail "odelix_xpointer could not press Alt+F4"
exit_us=""
deadline=$((SECONDS + 60))
while odelix_alive; do
  ((SECONDS < deadline)) || fail "(e) odelix still runs 60s after Alt+F4 during a batch"
  sleep 0.01
done
exit_us="$(now_us)"
status=0
wait "$odelix_pid" || status=$?
odelix_pid=""
took_ms=$(((exit_us - key_us) / 1000))
echo "busy_window_test: Alt+F4 during the batch, the process ended ${took_ms} ms after the key"
((took_ms <= 1000)) || check_failed "(e) Alt+F4 during the batch: odelix ended ${took_ms} ms after the key, not within 1000 ms"
((status == 0)) || check_failed "(e) odelix ended with status $status after Alt+F4 during the batch"
if [[ ! -f "$profile" ]]; then
  check_failed "(e) after Alt+F4 during the batch there is no profile $profile"
else
  grep -qx '\[Tunari Odelix\]' "$profile" && grep -qx "x=$stop_x" "$profile" && grep -qx "y=$stop_y" "$profile" ||
    check_failed "(e) after Alt+F4 during the batch the profile lacks [Tunari Odelix] with x=$stop_x y=$stop_y:"$'\n'"$(cat "$profile")"
fi
cmp -s "$stop/no_Lyric/huge.mid" "$work/earlier-copy" ||
  check_failed "(e) after Alt+F4 during a file of seconds its earlier copy was replaced: the file was finished, not abandoned"
left="$(find "$stop/no_Lyric" -mindepth 1 ! -name huge.mid)"
[[ -z "$left" ]] || check_failed "(e) after Alt+F4 during a file of seconds no_Lyric holds more than its earlier copy: $left"

((failures == 0)) || fail "$failures checks failed"
echo "busy_window_test: passed"
