# shellcheck shell=bash
# The harness of the test scripts: sourced, not run, by a path relative to
# the script itself:
#   # shellcheck source=tests/support/test_lib.sh
#   source "$(dirname "${BASH_SOURCE[0]}")/../support/test_lib.sh"
#
# A script that calls make_work gets `finish` as its EXIT trap. It may
# define on_exit, run on every exit once its background jobs have ended,
# and on_failure, run when it fails (not when it is skipped), both before
# $work is removed.

test_support="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
readonly test_support
readonly skip_status=77

# ---- ending

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A check that cannot run here: ctest reports it skipped (SKIP_RETURN_CODE).
skip() {
  echo "SKIP: $*" >&2
  exit "$skip_status"
}

need_commands() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
  done
}

# Fails unless each PATH names a program; USAGE is the script's usage line.
need_programs() {
  local usage="$1" tool
  shift
  for tool in "$@"; do
    [[ -n "$tool" && -x "$tool" ]] || fail "usage: $usage (missing: '$tool')"
  done
}

need_display() {
  [[ -n "${DISPLAY:-}" ]] || fail "DISPLAY is not set (run this through tests/x11/x11_session.sh)"
}

# Ends the script on a signal through its EXIT trap, with the status a
# signal gives.
exit_on_signals() {
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

# Makes the scratch folder $work, odelix-NAME.XXXXXX in $TMPDIR, which the
# EXIT trap removes.
make_work() {
  work="$(mktemp -d "${TMPDIR:-/tmp}/odelix-$1.XXXXXX")"
  trap finish EXIT
  exit_on_signals
}

# Ends the background jobs still running, the last started first. Each runs
# under timeout, which passes the TERM on and follows it with a KILL a few
# seconds later, so the waits end.
end_jobs() {
  local pids i
  mapfile -t pids < <(jobs -p)
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill -TERM "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
}

finish() {
  local status=$?
  trap - EXIT INT TERM HUP
  end_jobs
  if [[ "$(type -t on_exit)" == function ]]; then
    on_exit || true
  fi
  if ((status != 0 && status != skip_status)) && [[ "$(type -t on_failure)" == function ]]; then
    on_failure || true
  fi
  [[ -z "${work:-}" ]] || rm -rf "$work"
  exit "$status"
}

# Shows each log in $work that is not empty: its last LINES lines, or all
# of it.
show_logs() {
  local lines="${1:-}" log
  for log in "$work"/*.log; do
    [[ -s "$log" ]] || continue
    echo "---- $(basename "$log")" >&2
    if [[ -n "$lines" ]]; then
      tail -n "$lines" "$log" >&2
    else
      cat "$log" >&2
    fi
  done
}

# With ODELIX_TEST_ARTIFACTS set, copies the pictures and logs in $work and
# the FILEs given to a new folder there, $artifacts, and says so; false
# without it.
keep_artifacts() {
  [[ -n "${ODELIX_TEST_ARTIFACTS:-}" ]] || return 1
  artifacts="$ODELIX_TEST_ARTIFACTS/$(date +%Y%m%d-%H%M%S)-$$"
  mkdir -p "$artifacts"
  cp -f "$work"/*.png "$work"/*.log "$@" "$artifacts"/ 2>/dev/null || true
  echo "$(basename "$0" .sh): pictures and logs are in $artifacts" >&2
}

# ---- time

# Safety nets only: every step that could hang ends within its limit.
run() {
  local limit="$1"
  shift
  timeout --kill-after=5 "$limit" "$@"
}

# Microseconds since 1970.
now_us() { echo "${EPOCHREALTIME/./}"; }

# Waits up to LIMIT seconds for COMMAND to succeed.
wait_until() {
  local limit="$1" why="$2"
  shift 2
  local deadline=$((SECONDS + limit))
  until "$@"; do
    ((SECONDS < deadline)) || fail "$why (waited ${limit}s)"
    sleep 0.05
  done
}

# ---- the program

# How a script starts the program (the default is "$odelix"), what its
# messages call it, and how long it may run at most (empty: no limit of its
# own, and then $odelix_pid is the program's own process).
odelix_command=()
program_name=odelix
odelix_limit=120

# Starts the program with the ARGs in the background, its output in
# $work/odelix-NAME.log ($odelix_log), its process in $odelix_pid. timeout
# is the job itself (no subshell runs it), so that a signal sent to
# $odelix_pid reaches the program through it.
start_odelix() {
  local name="$1"
  shift
  ((${#odelix_command[@]} != 0)) || odelix_command=("$odelix")
  local time_limit=()
  [[ -z "$odelix_limit" ]] || time_limit=(timeout --kill-after=5 "$odelix_limit")
  odelix_log="$work/odelix-$name.log"
  "${time_limit[@]}" "${odelix_command[@]}" "$@" </dev/null >"$odelix_log" 2>&1 &
  odelix_pid=$!
}

alive() { [[ -n "$1" ]] && kill -0 "$1" 2>/dev/null; }

odelix_alive() { alive "${odelix_pid:-}"; }

# Waits up to LIMIT seconds for the program (process PID, by default
# $odelix_pid) to end; it must end with status 0.
expect_clean_exit() {
  local limit="$1" why="$2" pid="${3:-${odelix_pid:-}}"
  local deadline=$((SECONDS + limit))
  while alive "$pid"; do
    ((SECONDS < deadline)) || fail "$program_name still runs ${limit}s after $why"
    sleep 0.05
  done
  local status=0
  wait "$pid" || status=$?
  [[ "$pid" != "${odelix_pid:-}" ]] || odelix_pid=""
  ((status == 0)) || fail "$program_name ended with status $status after $why"
}

# Writes the songs of a test (tests/support/midi_files.py): Tunari songs
# with one lyric event and EXPECTED, the copy the program must make of
# each ("lyric"); or songs without Tunari's marker, which it refuses
# ("other-maker").
#   write_songs lyric EXPECTED SONG...
#   write_songs other-maker SONG...
write_songs() {
  run 30 python3 "$test_support/midi_files.py" "$@" || fail "python3 could not write the songs ($*)"
}

# Reads KEY's number from the program's section of the profile FILE (with
# either line ending).
profile_key() {
  sed -n "/^\[Tunari Odelix\]/,/^\[/s/^$2=\([-0-9]*\)\r\?\$/\1/p" "$1" | head -n 1
}

# ---- the window under X: $title, $width, $height and $xpointer come from
# the script

# Sets place to "X Y W H" and window_id of the window titled $title; false
# while none shows.
# shellcheck disable=SC2154 # xpointer and title are the script's
find_window_place() {
  local found
  found="$(run 10 "$xpointer" find-window "$title" 0 2>/dev/null)" || return 1
  place="${found% *}"
  window_id="${found##* }"
}

# Waits up to $window_limit seconds (10 unless set) for the window to
# settle at X Y, of W by H (the script's width and height unless given): a
# window manager may show it somewhere first. Sets place and window_id.
# shellcheck disable=SC2034 # window_id is the script's to read
expect_window_at() {
  local x="$1" y="$2" why="$3" w="${4:-$width}" h="${5:-$height}"
  local deadline=$((SECONDS + ${window_limit:-10}))
  place="none"
  window_id=""
  until find_window_place && [[ "$place" == "$x $y $w $h" ]]; do
    odelix_alive || fail "$program_name ended before its window showed at $x $y ($why)"
    ((SECONDS < deadline)) || fail "window \"$title\" is at [$place], not at [$x $y $w $h] ($why)"
    sleep 0.1
  done
}

# The number of windows titled $title on the display.
count_titled() {
  run 10 xwininfo -root -tree | grep -c "\"$title\"" || true
}

# ---- pictures of the screen, in $work

screenshot() {
  run 30 import -window root "$work/screen.png" || fail "import could not take a screenshot"
}

# A part of a picture: WxH+X+Y.
crop() {
  run 30 convert "$1" -crop "$2" +repage "$3" || fail "convert could not crop $1"
}

# Sets pixels_apart to the number of pixels in which two pictures differ;
# the difference picture goes to OUT, if given.
count_differences() {
  local a="$1" b="$2" out="${3:-null:}"
  local status=0
  # compare gives the metric on stderr and exits 1 when the pictures differ.
  run 30 compare -metric AE "$a" "$b" "$out" 2>"$work/compare.txt" || status=$?
  ((status <= 1)) || fail "compare could not compare $a and $b: $(cat "$work/compare.txt")"
  pixels_apart="$(cat "$work/compare.txt")"
  [[ "$pixels_apart" =~ ^[0-9]+$ ]] || fail "compare gave no pixel count: $pixels_apart"
}

# Waits up to 5 s until the screen at X Y shows the picture EXPECTED pixel
# for pixel; the last look is window.png, its difference diff.png.
expect_picture_at() {
  local x="$1" y="$2" expected="$3" why="$4" size
  size="$(run 30 identify -format '%wx%h' "$expected")" || fail "identify could not read $expected"
  local deadline=$((SECONDS + 5))
  while :; do
    screenshot
    crop "$work/screen.png" "$size+$x+$y" "$work/window.png"
    count_differences "$expected" "$work/window.png" "$work/diff.png"
    ((pixels_apart != 0)) || return 0
    ((SECONDS < deadline)) ||
      fail "the window at $x $y differs from $(basename "$expected") in $pixels_apart pixels ($why; see window.png, diff.png)"
    sleep 0.2
  done
}
