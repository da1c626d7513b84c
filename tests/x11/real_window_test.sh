#!/usr/bin/env bash
# Drives odelix's real window under X: where it opens, what it shows, being
# dragged, files dropped on it, and closing it both ways, with the settings
# it keeps between runs. Runs inside tests/x11/x11_session.sh.
#
# Usage: real_window_test.sh ODELIX RENDER_MAIN_WINDOW XPOINTER XDND_DROP
#                            RENDER_MENU RENDER_HELP_WINDOW
#   Each path may instead come from ODELIX, ODELIX_RENDER_MAIN_WINDOW,
#   ODELIX_XPOINTER, ODELIX_XDND_DROP, ODELIX_RENDER_MENU and
#   ODELIX_RENDER_HELP_WINDOW. With ODELIX_TEST_ARTIFACTS set, a
#   failure leaves the last screenshot, the difference picture and the logs
#   in a new folder in it.
set -euo pipefail
# shellcheck source=tests/support/test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/test_lib.sh"

odelix="${1:-${ODELIX:-}}"
render="${2:-${ODELIX_RENDER_MAIN_WINDOW:-}}"
xpointer="${3:-${ODELIX_XPOINTER:-}}"
xdnd_drop="${4:-${ODELIX_XDND_DROP:-}}"
render_menu="${5:-${ODELIX_RENDER_MENU:-}}"
render_help="${6:-${ODELIX_RENDER_HELP_WINDOW:-}}"

readonly title="Tunari Odelix"
readonly width=310
readonly height=130

need_programs "$0 ODELIX RENDER_MAIN_WINDOW XPOINTER XDND_DROP RENDER_MENU RENDER_HELP_WINDOW" \
  "$odelix" "$render" "$xpointer" "$xdnd_drop" "$render_menu" "$render_help"
need_commands import convert compare identify python3 xprop xwininfo timeout cmp
need_display

make_work real-window
export XDG_CONFIG_HOME="$work/config"
profile="$XDG_CONFIG_HOME/odelix/win.ini"
on_failure() {
  show_logs
  keep_artifacts "$profile"
}

# Crops the main window at X Y out of a fresh screenshot into window.png.
take_window_picture() {
  screenshot
  crop "$work/screen.png" "${width}x${height}+$1+$2" "$work/window.png"
}

# ---- a. the profile and the picture the window must show

mkdir -p "$(dirname "$profile")"
printf '[Tunari Odelix]\nx=40\ny=50\nh=0\ne=0\nl=1\n' >"$profile"
run 30 "$render" "$work/expected.png" 2>"$work/odelix-render.log" || fail "odelix_render_main_window could not render the window"
run 30 "$render_menu" "$work/expected-menu.png" 2>"$work/odelix-render-menu.log" ||
  fail "odelix_render_menu could not render the menu"
run 30 "$render_help" "$work/expected-help.png" 2>"$work/odelix-render-help.log" ||
  fail "odelix_render_help_window could not render the help window"

# ---- b. the first start opens where the profile says, on top

# Waits until the window WINDOW_ID's manager says it stays on top (WANT
# "above") or not ("ordinary"). Without a window manager nobody keeps the
# state, and only the program's own stacking is left to look at.
expect_stacking() {
  local id="$1" want="$2" why="$3" state
  [[ "${X11_SESSION_WM:-openbox}" != none ]] || return 0
  local deadline=$((SECONDS + 10))
  while :; do
    state="$(run 10 xprop -id "$id" _NET_WM_STATE)" || fail "xprop could not read the window's state ($why)"
    if [[ "$state" == *_NET_WM_STATE_ABOVE* ]]; then
      [[ "$want" != above ]] || return 0
    else
      [[ "$want" != ordinary ]] || return 0
    fi
    ((SECONDS < deadline)) || fail "the window should be $want $why, but its state is: $state"
    sleep 0.1
  done
}

start_odelix first
expect_window_at 40 50 "first start, profile x=40 y=50"
expect_stacking "$window_id" above "with h=0 in the profile"

# The desktop entry's StartupWMClass ties the window to it.
wm_class="$(run 10 xprop -id "$window_id" WM_CLASS)" || fail "xprop could not read the window's class"
[[ "$wm_class" == *'"odelix"' ]] || fail "the window's class is not odelix, as the desktop entry says: $wm_class"

# The frame goes to X as an image: no OpenGL driver is loaded.
# odelix runs below the shell and timeout that started it.
descendant_named() {
  local parent="$1" name="$2" child found
  for child in $(pgrep -P "$parent" || true); do
    if [[ "$(cat "/proc/$child/comm" 2>/dev/null)" == "$name" ]]; then
      echo "$child"
      return 0
    fi
    found="$(descendant_named "$child" "$name")" && { echo "$found"; return 0; }
  done
  return 1
}
odelix_process="$(descendant_named "$odelix_pid" "$(basename "$odelix" | cut -c1-15)" || true)"
[[ -n "$odelix_process" && -r "/proc/$odelix_process/maps" ]] || fail "cannot find odelix's process under $odelix_pid"
gl_libraries="$(grep -oE '[^/ ]*(libGL|libEGL|libGLX|libgallium|_dri)[^/ ]*\.so[^/ ]*' "/proc/$odelix_process/maps" | sort -u || true)"
[[ -z "$gl_libraries" ]] || fail "odelix has OpenGL libraries mapped: $gl_libraries"

# ---- c. it shows what the program draws

expect_picture_at 40 50 "$work/expected.png" "first start"

# ---- d. dragging it by a grey point of its face moves it by as much

# Window (40,124) is on the grey margin under the panel, far from the close button.
run 30 "$xpointer" drag $((40 + 40)) $((50 + 124)) $((40 + 40 + 200)) $((50 + 124 + 120)) 40 20 ||
  fail "odelix_xpointer could not drag"
expect_window_at 240 170 "dragged by +200 +120 from 40 50"
expect_picture_at 240 170 "$work/expected.png" "after the drag"

# ---- e. files dropped on it are converted beside themselves

songs="$work/drop/my songs"
mkdir -p "$songs" "$work/cli"
write_songs lyric "$work/expected.mid" "$songs/Song One.mid"
echo "not a song" >"$songs/notes.txt"
cp "$songs/Song One.mid" "$work/original.mid"
cp "$songs/Song One.mid" "$work/cli/Song One.mid"

status=0
run 60 "$odelix" "$work/cli/Song One.mid" >"$work/odelix-command-line.log" 2>&1 || status=$?
((status == 0)) || fail "odelix \"cli/Song One.mid\" ended with status $status"
cmp -s "$work/cli/no_Lyric/Song One.mid" "$work/expected.mid" ||
  fail "the command line's cli/no_Lyric/Song One.mid is not the song without its lyric event"

# Window (155,80) is inside the panel.
run 30 "$xdnd_drop" $((240 + 155)) $((170 + 80)) "$songs/Song One.mid" "$songs/notes.txt" ||
  fail "odelix did not take the files dropped at window (155,80)"
converted="$songs/no_Lyric/Song One.mid"
deadline=$((SECONDS + 10))
# The copy appears whole (it is written beside and renamed).
until [[ -f "$converted" ]]; do
  odelix_alive || fail "odelix ended after the drop"
  ((SECONDS < deadline)) || fail "no \"my songs/no_Lyric/Song One.mid\" 10s after the drop"
  sleep 0.1
done
cmp -s "$converted" "$work/cli/no_Lyric/Song One.mid" ||
  fail "the dropped song's copy differs from the command line's"
cmp -s "$songs/Song One.mid" "$work/original.mid" || fail "the dropped song itself changed"
listing="$(cd "$songs" && find . -mindepth 1 | LC_ALL=C sort)"
[[ "$listing" == $'./Song One.mid\n./no_Lyric\n./no_Lyric/Song One.mid\n./notes.txt' ]] ||
  fail "after the drop, \"my songs\" holds something else than the song, notes.txt and no_Lyric/Song One.mid:"$'\n'"$listing"

# Waits until the message lines of the window at 240 170 give a batch's
# result while the rest of the face stays as it was.
expect_batch_result() {
  local why="$1" top_apart
  crop "$work/expected.png" "${width}x40+0+0" "$work/expected-top.png"
  crop "$work/expected.png" "288x76+11+42" "$work/expected-panel.png"
  local deadline=$((SECONDS + 5))
  while :; do
    take_window_picture 240 170
    crop "$work/window.png" "${width}x40+0+0" "$work/window-top.png"
    crop "$work/window.png" "288x76+11+42" "$work/window-panel.png"
    count_differences "$work/expected-top.png" "$work/window-top.png" "$work/diff-top.png"
    top_apart="$pixels_apart"
    count_differences "$work/expected-panel.png" "$work/window-panel.png" "$work/diff.png"
    ((top_apart != 0 || pixels_apart == 0)) || return 0
    ((SECONDS < deadline)) ||
      fail "$why, the top of the face differs in $top_apart pixels and the panel in $pixels_apart (the panel should change, the top not; see window.png)"
    sleep 0.2
  done
}
expect_batch_result "after the drop"

# ---- e1. a drag source that is gone before the window answers its drop
# leaves the window as it was: the next drop converts, Alt+F4 (f) ends it

later="$work/drop/later"
mkdir -p "$later"
cp "$work/original.mid" "$later/Song After.mid"
run 30 "$xdnd_drop" --vanish $((240 + 155)) $((170 + 80)) "$songs/Song One.mid" ||
  fail "odelix_xdnd_drop --vanish could not send its drop to window (155,80)"
# The window answers this drop only after it has answered the vanished one.
run 30 "$xdnd_drop" $((240 + 155)) $((170 + 80)) "$later/Song After.mid" ||
  fail "odelix did not take the file dropped after a drag source vanished in the middle of a drop"
deadline=$((SECONDS + 10))
until [[ -f "$later/no_Lyric/Song After.mid" ]]; do
  odelix_alive || fail "odelix ended after a drag source vanished in the middle of a drop"
  ((SECONDS < deadline)) || fail "no \"later/no_Lyric/Song After.mid\" 10s after the drop that followed a vanished source"
  sleep 0.1
done
cmp -s "$later/no_Lyric/Song After.mid" "$work/expected.mid" ||
  fail "the drop after a vanished source made a copy that is not the song without its lyric event"
expect_batch_result "after the drop that followed a vanished source"
odelix_alive || fail "odelix ended after a drag source vanished in the middle of a drop"
# Answers to a window that went away are no error worth naming.
! grep -q "X error" "$odelix_log" || fail "odelix named an X error for a vanished drag source: $(grep "X error" "$odelix_log")"

# ---- e2. a refused file is reported in a box of its own, which Enter closes

# Waits up to 10 s until COUNT windows have the main window's title.
wait_for_titled() {
  local count="$1" why="$2" shown
  local deadline=$((SECONDS + 10))
  while :; do
    shown="$(count_titled)"
    ((shown != count)) || return 0
    odelix_alive || fail "odelix ended $why"
    ((SECONDS < deadline)) || fail "$shown windows titled \"$title\", not $count, 10s $why"
    sleep 0.1
  done
}

write_songs other-maker "$songs/Other Maker.mid"
run 30 "$xdnd_drop" $((240 + 155)) $((170 + 80)) "$songs/Other Maker.mid" ||
  fail "odelix did not take the file dropped at window (155,80)"
wait_for_titled 2 "after the drop of a refused file (the main window and its message box)"
run 30 import -window root "$work/box.png" || true
# While the box is open the window takes no files, and the drag source is
# told so by the messages XDND names for it: XdndStatus without accept, and
# XdndFinished without accept for a source that drops all the same; also
# for a source that passes over the window's XdndProxy. The same drop after
# the box has closed converts. Window (20,65) is on the face beside the
# box, which is centred over the window.
cp "$songs/Song One.mid" "$songs/Song Two.mid"
for refused in "|XdndStatus without accept)" "--drop-anyway|all the same (XdndFinished without accept)" \
  "--drop-anyway --past-proxy|all the same (XdndFinished without accept)"; do
  options="${refused%%|*}"
  answer="${refused#*|}"
  status=0
  # shellcheck disable=SC2086 # the options are words
  run 30 "$xdnd_drop" $options $((240 + 20)) $((170 + 65)) "$songs/Song Two.mid" 2>"$work/xdnd-refused.txt" ||
    status=$?
  ((status == 1)) && grep -qF "$answer" "$work/xdnd-refused.txt" ||
    fail "a drop ${options:+($options) }while the box is open was not refused to the drag source with \"$answer\"" \
      "(status $status: $(cat "$work/xdnd-refused.txt"))"
done
run 30 "$xpointer" key Return || fail "odelix_xpointer could not press Return"
wait_for_titled 1 "after Return in the message box"
[[ ! -e "$songs/no_Lyric/Song Two.mid" ]] || fail "the drop refused while the box was open was converted"
run 30 "$xdnd_drop" $((240 + 155)) $((170 + 80)) "$songs/Song Two.mid" ||
  fail "odelix did not take the file dropped after the box closed"
deadline=$((SECONDS + 10))
until [[ -f "$songs/no_Lyric/Song Two.mid" ]]; do
  ((SECONDS < deadline)) || fail "no \"my songs/no_Lyric/Song Two.mid\" 10s after the drop that followed the box"
  sleep 0.1
done
[[ ! -e "$songs/no_Lyric/Other Maker.mid" ]] || fail "the refused file left a copy"
expect_window_at 240 170 "after the message box"

# ---- e3. a right click opens the menu at the mouse; its help item opens the
# help window in the middle of the screen, which its close button closes

# Window (155,80) is inside the panel.
menu_x=$((240 + 155))
menu_y=$((170 + 80))
run 30 "$xpointer" click "$menu_x" "$menu_y" 3 || fail "odelix_xpointer could not right-click"
expect_picture_at "$menu_x" "$menu_y" "$work/expected-menu.png" "the menu after a right click at $menu_x $menu_y"
# The part of the menu beside the main window shows the empty screen again.
read -r menu_w menu_h <<<"$(run 30 identify -format '%w %h' "$work/expected-menu.png")"
# Waits until the part of the menu beside the main window shows ("shown")
# or the empty screen is back there ("gone").
expect_menu() {
  local want="$1" why="$2" colours
  local beside="$((menu_x + menu_w - 240 - width))x${menu_h}+$((240 + width))+$menu_y"
  local deadline=$((SECONDS + 5))
  while :; do
    screenshot
    colours="$(run 30 convert "$work/screen.png" -crop "$beside" +repage -format '%k' info:)"
    if [[ "$colours" == 1 ]]; then
      [[ "$want" != gone ]] || return 0
    else
      [[ "$want" != shown ]] || return 0
    fi
    ((SECONDS < deadline)) || fail "the menu is not $want $why ($colours colours at $beside; see screen.png)"
    sleep 0.2
  done
}
expect_menu_gone() { expect_menu gone "$1"; }
expect_menu_shown() { expect_menu shown "$1"; }
# A click outside every window of the program closes it, and so does Escape.
run 30 "$xpointer" click 900 700 1 || fail "odelix_xpointer could not click"
expect_menu_gone "after a click outside it"
run 30 "$xpointer" click "$menu_x" "$menu_y" 3 || fail "odelix_xpointer could not right-click"
expect_picture_at "$menu_x" "$menu_y" "$work/expected-menu.png" "the menu after a second right click"
run 30 "$xpointer" key Escape || fail "odelix_xpointer could not press Escape"
expect_menu_gone "after Escape"
expect_window_at 240 170 "after the menu closed"
# Window (60,30) is on the grey face beside the icon.
menu_x=$((240 + 60))
menu_y=$((170 + 30))
run 30 "$xpointer" click "$menu_x" "$menu_y" 3 || fail "odelix_xpointer could not right-click"
expect_picture_at "$menu_x" "$menu_y" "$work/expected-menu.png" "the menu after a right click at $menu_x $menu_y"
# The first item, "Help && Info...", 17 pixels high inside the menu's 3-pixel edge.
run 30 "$xpointer" click $((menu_x + 40)) $((menu_y + 3 + 8)) 1 || fail "odelix_xpointer could not click"
readonly help_title="Tunari Odelix for Windows 9x"
found="$(run 15 "$xpointer" find-window "$help_title" 10)" || fail "no window \"$help_title\" after the help item"
help_place="${found% *}"
read -r help_x help_y _ _ <<<"$help_place"
[[ "$help_place" == "$(((1024 - 400) / 2)) $(((768 - 340) / 2)) 400 340" ]] ||
  fail "the help window is at [$help_place], not centred on the 1024x768 screen"
expect_picture_at "$help_x" "$help_y" "$work/expected-help.png" "the help window"
# SDL may have put a new X window behind it by now: it is looked up again.
found="$(run 15 "$xpointer" find-window "$help_title" 10)" || fail "the help window went away"
expect_stacking "${found##* }" above "beside the main window (the help window)"
# Its close button: client (385,2) inside the one-pixel border, 12x12.
run 30 "$xpointer" click $((help_x + 1 + 385 + 6)) $((help_y + 1 + 2 + 6)) 1 || fail "odelix_xpointer could not click"
run 15 "$xpointer" wait-gone "$help_title" 10 || fail "the help window stayed after a click on its close button"
odelix_alive || fail "odelix ended with the help window"

# ---- e4. "Always on top" lets the window go among the others, and takes it
# back above them

# Window (155,80) is inside the panel: the menu reaches out beside the window.
menu_x=$((240 + 155))
menu_y=$((170 + 80))
always_on_top_item_y=$((menu_y + 3 + 17 + 8))
for want in ordinary above; do
  run 30 "$xpointer" click "$menu_x" "$menu_y" 3 || fail "odelix_xpointer could not right-click"
  if [[ "$want" == ordinary ]]; then
    expect_picture_at "$menu_x" "$menu_y" "$work/expected-menu.png" "the menu, to make the window $want"
  else
    # Its check mark has moved since the picture was drawn.
    expect_menu_shown "to make the window $want"
  fi
  run 30 "$xpointer" click $((menu_x + 40)) "$always_on_top_item_y" 1 || fail "odelix_xpointer could not click"
  expect_menu_gone "after a click on \"Always on top\""
  expect_stacking "$window_id" "$want" "after \"Always on top\""
done

# ---- f. Alt+F4 ends it and it keeps its place

run 30 "$xpointer" key alt+F4 || fail "odelix_xpointer could not press Alt+F4"
expect_clean_exit 10 "Alt+F4"
expected_profile=$'[Tunari Odelix]\nx=240\ny=170\nh=0\ne=0\nl=1'
[[ "$(cat "$profile")" == "$expected_profile" ]] ||
  fail "after Alt+F4 the profile is not"$'\n'"$expected_profile"$'\n'"but"$'\n'"$(cat "$profile")"

# ---- g. the next start opens there; its close button ends it

start_odelix second
expect_window_at 240 170 "second start, saved x=240 y=170"
# The button's centre: window (296,3) plus half its 12x12.
run 30 "$xpointer" click $((240 + 301)) $((170 + 8)) 1 || fail "odelix_xpointer could not click"
expect_clean_exit 10 "a click on the close button"
[[ "$(cat "$profile")" == "$expected_profile" ]] ||
  fail "after the close button the profile is not"$'\n'"$expected_profile"$'\n'"but"$'\n'"$(cat "$profile")"

# ---- h. --window with files opens the window, converts them as one drop
# and stays open

opened="$work/opened songs"
mkdir -p "$opened"
cp "$work/original.mid" "$opened/a.mid"
cp "$work/original.mid" "$opened/b.mid"
start_odelix window --window "$opened/a.mid" "$opened/b.mid"
expect_window_at 240 170 "odelix --window a.mid b.mid"
deadline=$((SECONDS + 10))
until [[ -f "$opened/no_Lyric/a.mid" && -f "$opened/no_Lyric/b.mid" ]]; do
  odelix_alive || fail "odelix --window ended before it converted a.mid and b.mid"
  ((SECONDS < deadline)) || fail "no copies of a.mid and b.mid 10s after odelix --window"
  sleep 0.1
done
for song in a b; do
  cmp -s "$opened/no_Lyric/$song.mid" "$work/expected.mid" ||
    fail "odelix --window made a $song.mid that is not the song without its lyric event"
done
# The summary replaces the drop hints in the panel; the top stays.
expect_batch_result "after odelix --window"
odelix_alive || fail "odelix --window ended after converting its files"
run 30 "$xpointer" key alt+F4 || fail "odelix_xpointer could not press Alt+F4"
expect_clean_exit 10 "Alt+F4 after odelix --window"

echo "real_window_test: passed"
