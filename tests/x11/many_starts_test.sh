#!/usr/bin/env bash
# "Open with" on several files starts odelix once for each file: ten
# window-mode starts at once, one file each, give one window and one batch.
# The face then counts the files as one start with all ten does, and the
# files refused among them are reported in one box. Runs inside
# tests/x11/x11_session.sh; odelix.exe runs under Wine (with the Wine
# settings of scripts/test-windows.sh).
#
# Usage: many_starts_test.sh ODELIX|ODELIX_EXE XPOINTER
set -euo pipefail
# shellcheck source=tests/support/test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/test_lib.sh"

odelix="${1:-${ODELIX:-}}"
xpointer="${2:-${ODELIX_XPOINTER:-}}"

readonly title="Tunari Odelix"
readonly width=310
readonly height=130

limit=30
if [[ "$odelix" == *.exe ]]; then
  need_programs "$0 ODELIX_EXE XPOINTER" "$xpointer"
  [[ -f "$odelix" ]] || fail "no $odelix"
  need_commands wine
  odelix_command=(wine "$odelix")
  program_name=odelix.exe
  # Wine starts slowly, more so with every processor busy.
  limit=120
else
  need_programs "$0 ODELIX XPOINTER" "$odelix" "$xpointer"
fi
need_commands import convert compare identify python3 xwininfo timeout cmp
need_display

make_work many-starts
export XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$XDG_CONFIG_HOME/odelix"
printf '[Tunari Odelix]\nx=40\ny=50\nh=-1\ne=0\n' >"$XDG_CONFIG_HOME/odelix/win.ini"
on_failure() {
  show_logs
  keep_artifacts
}

songs="$work/songs"
mkdir -p "$songs"
names=()
for i in 1 2 3 4 5 6 7 8; do
  names+=("Song $i.mid")
done
write_songs lyric "$work/expected.mid" "${names[@]/#/$songs/}"
write_songs other-maker "$songs/Other 1.mid" "$songs/Other 2.mid"
names=("${names[@]:0:4}" "Other 1.mid" "${names[@]:4}" "Other 2.mid")

# Ten files through the window: HOW is "one" (one start names them all) or
# "each" (ten starts at once, one file each). Waits for the batch's outcome,
# closes its box with Return and leaves the window's panel in
# $work/panel-HOW.png, the number of boxes in boxes_seen, the processes in
# pids.
convert_ten() {
  local how="$1" name
  rm -rf "$songs/no_Lyric"
  pids=()
  pushd "$songs" >/dev/null
  if [[ "$how" == one ]]; then
    start_odelix one --window "${names[@]}"
    pids+=("$odelix_pid")
  else
    for name in "${names[@]}"; do
      start_odelix "each-${name// /-}" --window "$name"
      pids+=("$odelix_pid")
    done
  fi
  popd >/dev/null
  boxes_seen=0
  local deadline=$((SECONDS + limit)) box seen=" "
  while :; do
    box="$(open_box)"
    if [[ -n "$box" ]]; then
      # A box of its own: another batch's, or the one before still closing.
      if [[ "$seen" != *" $box "* ]]; then
        seen+="$box "
        boxes_seen=$((boxes_seen + 1))
        run 10 "$xpointer" key Return || fail "odelix_xpointer could not press Return"
      fi
    elif ((boxes_seen > 0)) && all_copied; then
      break
    fi
    ((SECONDS < deadline)) || fail "$boxes_seen boxes and not all copies ${limit} s after the starts ($how)"
    sleep 0.05
  done
  find_window_place || fail "no window after the batch ($how)"
  screenshot
  read -r x y _ <<<"$place"
  crop "$work/screen.png" "288x76+$((x + 11))+$((y + 42))" "$work/panel-$how.png"
}

# The X id of a message box of the program that shows: a window with the
# title that is not the main window's size; empty when none shows.
open_box() {
  run 10 xwininfo -root -tree | sed -n "s/^ *\(0x[0-9a-f]*\) \"$title\".* \([0-9]*x[0-9]*\)+.*/\1 \2/p" |
    grep -v " ${width}x${height}\$" | head -n 1 | cut -d' ' -f1 || true
}

all_copied() {
  local i
  for i in 1 2 3 4 5 6 7 8; do
    cmp -s "$songs/no_Lyric/Song $i.mid" "$work/expected.mid" || return 1
  done
}

# Alt+F4 to the window, after a click on its grey margin gave it the keyboard;
# every process ends with status 0.
close_window() {
  local why="$1" pid
  read -r x y _ <<<"$place"
  run 10 "$xpointer" click $((x + 40)) $((y + 124)) 1 || fail "odelix_xpointer could not click"
  run 10 "$xpointer" key alt+F4 || fail "odelix_xpointer could not press Alt+F4"
  for pid in "${pids[@]}"; do
    expect_clean_exit "$limit" "Alt+F4 ($why)" "$pid"
  done
}

# ---- one start with the ten files: the face and the box to expect

convert_ten one
((boxes_seen == 1)) || fail "one start with ten files showed $boxes_seen boxes"
close_window "one start"

# ---- ten starts at once, one file each

started=$(now_us)
convert_ten each
echo "many_starts_test: ten starts converted and reported after $((($(now_us) - started) / 1000)) ms"
((boxes_seen == 1)) || fail "ten starts at once showed $boxes_seen boxes, not one"
count_differences "$work/panel-one.png" "$work/panel-each.png" "$work/diff.png"
((pixels_apart == 0)) ||
  fail "after ten starts at once the face differs from one start's with the ten files in $pixels_apart pixels (see panel-one.png, panel-each.png)"
count="$(count_titled)"
((count == 1)) || fail "$count windows \"$title\" after ten starts at once"
close_window "ten starts"
echo "many_starts_test: all passed"
