#!/usr/bin/env bash
# The real window on a Wayland desktop: sway 1.7, headless, with its
# Xwayland. sway refuses a program's own moves of its windows and carries
# out a drag it is handed; the window must be where the X server says,
# its menu must open at the pointer and its stored place must be its place.
# And with SDL told to use Wayland and no X display, odelix ends at once.
# A Wayland program's drag over the message box is refused (sway's Xwayland
# sends it to the box itself, past its XdndProxy), and the box still closes
# on a click on OK after it.
#
# Usage: tests/x11/wayland_window_test.sh ODELIX ODELIX_XPOINTER ODELIX_XPOPUPS ODELIX_XDND_DROP
# Exit status: 0 passed, 1 failed, 77 skipped (no sway, or it cannot run here).
set -euo pipefail
# shellcheck source=tests/support/test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/test_lib.sh"

odelix="$1"
xpointer="$2"
xpopups="$3"
xdnd_drop="$4"
drag_source="$(dirname "${BASH_SOURCE[0]}")/wayland_drag_source.py"
readonly title="Tunari Odelix"

for tool in sway Xwayland xhost xwininfo setpriv timeout; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh installs it)"
done
/usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "3.0")' 2>/dev/null ||
  skip "python3-gi with GTK 3 is not installed (scripts/install-deps.sh installs it)"

make_work wayland
chmod 0755 "$work"
on_failure() { show_logs 40; }
# sway runs as another user under timeout; should timeout itself be ended
# first, sway would be left running without its parent, so it goes by name.
on_exit() { pkill -KILL -f "^sway -c $work/sway.config\$" 2>/dev/null || true; }

# ---- sway, headless, as an ordinary user (it refuses to run as root), its
# runtime folder that user's own; root's clients are let into its Xwayland.
runtime="$work/runtime"
mkdir -m 0700 "$runtime" "$work/home"
as_user=()
if ((EUID == 0)); then
  chown 65534:65534 "$runtime" "$work/home"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
cat >"$work/sway.config" <<CONFIG
xwayland force
for_window [title="odelix drag source"] floating enable, move position 1000 450
exec sh -c 'xhost +si:localuser:root >"$runtime/xhost.out" 2>&1; echo "\$DISPLAY" >"$runtime/display.new"; mv "$runtime/display.new" "$runtime/display"'
CONFIG
chmod 0644 "$work/sway.config"
"${as_user[@]}" env -i PATH="/usr/bin:/bin" HOME="$work/home" XDG_RUNTIME_DIR="$runtime" \
  WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
  timeout --kill-after=5 170 sway -c "$work/sway.config" </dev/null >"$work/sway.log" 2>&1 &
sway_pid=$!
deadline=$((SECONDS + 30))
until [[ -s "$runtime/display" ]]; do
  if ! kill -0 "$sway_pid" 2>/dev/null; then
    wait "$sway_pid" 2>/dev/null || true
    sway_pid=""
    tail -n 20 "$work/sway.log" >&2
    skip "sway 1.7 (headless, pixman) does not start here; its log is above"
  fi
  ((SECONDS < deadline)) || fail "sway's Xwayland did not answer within 30s"
  sleep 0.05
done
DISPLAY="$(cat "$runtime/display")"
export DISPLAY
wayland_socket=""
for socket in "$runtime"/wayland-*; do
  if [[ -S "$socket" ]]; then
    wayland_socket="$(basename "$socket")"
    break
  fi
done
[[ -n "$wayland_socket" ]] || fail "sway made no Wayland socket"
echo "sway: Wayland $wayland_socket, Xwayland $DISPLAY" >&2

# ---- told to use Wayland, without an X display: the line and status 2 at once
start=$EPOCHREALTIME
status=0
run 20 env -u DISPLAY SDL_VIDEODRIVER=wayland WAYLAND_DISPLAY="$runtime/$wayland_socket" \
  XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$work/config" "$odelix" </dev/null >"$work/odelix-wayland.log" 2>&1 ||
  status=$?
took_us=$((${EPOCHREALTIME/./} - ${start/./}))
((status == 2)) || fail "with SDL_VIDEODRIVER=wayland and no DISPLAY odelix ended with status $status, not 2"
grep -qxF "odelix: the window needs an X display (Xwayland on Wayland desktops); none could be opened" \
  "$work/odelix-wayland.log" || fail "odelix did not say that the window needs an X display"
((took_us < 1000000)) || fail "odelix took ${took_us} us to end without an X display, not under a second"

# ---- the window through Xwayland
export XDG_CONFIG_HOME="$work/config"
profile="$XDG_CONFIG_HOME/odelix/win.ini"
mkdir -p "$XDG_CONFIG_HOME/odelix"
printf '[Tunari Odelix]\nx=40\ny=50\n' >"$profile"
odelix_command=(env -u WAYLAND_DISPLAY "$odelix")
start_odelix window

# Sets x y w h and window_id from where the X server has the window.
look_up_window() {
  local found
  found="$(run 10 "$xpointer" find-window "$title" 0 2>/dev/null)" || return 1
  read -r x y w h _ <<<"$found"
}
wait_until 20 "the window did not show" look_up_window
((w == 310 && h == 130)) || fail "the window is ${w}x$h, not 310x130"

# Where it settles: the same place twice in a row, a tenth of a second apart.
settled() {
  local before="$x $y"
  sleep 0.1
  look_up_window && [[ "$x $y" == "$before" ]]
}
wait_until 10 "the window did not settle" settled
echo "shown at $x $y" >&2

# ---- a Wayland program's drag over the box for a refused file: refused at
# once (the drag source is never asked for the file), and the box then
# closes on a click on OK
songs="$work/songs"
mkdir -m 0755 "$songs"
write_songs other-maker "$songs/Other Maker.mid"
cp "$songs/Other Maker.mid" "$songs/Dragged.mid"
chmod 0644 "$songs"/*.mid
titled() { [[ "$(count_titled)" == "$1" ]]; }
run 30 "$xdnd_drop" $((x + 155)) $((y + 80)) "$songs/Other Maker.mid" || fail "odelix did not take the refused file"
wait_until 10 "no message box after the drop of a refused file" titled 2
read -r box_x box_y box_w box_h < <(run 10 xwininfo -root -tree |
  awk -v t="\"$title\"" 'index($0, t) && !/ 310x130\+/ {split($(NF-1), g, /[x+]/); print g[3], g[4], g[1], g[2]}')
[[ -n "${box_h:-}" ]] || fail "the message box has no place"
# From the drag source's window (sway puts it at 1000 450) over the box's
# middle, then a click on OK (centred, 23 pixels above the box's bottom).
status=0
run 60 "${as_user[@]}" env -i PATH="/usr/bin:/bin" HOME="$work/home" XDG_RUNTIME_DIR="$runtime" \
  WAYLAND_DISPLAY="$wayland_socket" GDK_BACKEND=wayland /usr/bin/python3 "$drag_source" "$songs/Dragged.mid" \
  1100 575 $((box_x + box_w / 2)) $((box_y + box_h / 2)) $((box_x + box_w / 2)) $((box_y + box_h - 23)) \
  </dev/null >"$work/drag.log" 2>&1 || status=$?
((status == 0)) && grep -qx "drag-end" "$work/drag.log" ||
  fail "the Wayland drag did not end (status $status): $(cat "$work/drag.log")"
! grep -qx "data-requested" "$work/drag.log" || fail "the box took the Wayland drag: the file was asked for"
grep -q "^drag-failed" "$work/drag.log" || fail "the Wayland drag was not refused: $(cat "$work/drag.log")"
wait_until 10 "the message box did not close on a click on OK after the Wayland drag" titled 1
[[ ! -e "$songs/no_Lyric/Dragged.mid" ]] || fail "the file dragged over the box was converted"
kill -0 "$odelix_pid" 2>/dev/null || fail "odelix ended after the Wayland drag"
echo "a Wayland drag over the box: $(tr '\n' ' ' <"$work/drag.log")" >&2

# ---- a drag by a grey point of its face: sway moves it, or leaves it
from_x=$((x + 40))
from_y=$((y + 124))
run 30 "$xpointer" drag "$from_x" "$from_y" $((from_x + 200)) $((from_y + 120)) 40 20 ||
  fail "odelix_xpointer could not drag"
wait_until 10 "the window did not settle after the drag" settled
kill -0 "$odelix_pid" 2>/dev/null || fail "odelix ended after the drag"
echo "after the drag at $x $y" >&2

# ---- the menu opens where the right click was, on the window the server shows
menu_x=$((x + 155))
menu_y=$((y + 80))
run 30 "$xpointer" click "$menu_x" "$menu_y" 3 || fail "odelix_xpointer could not right-click"
menu_shown() {
  menu="$(run 10 "$xpopups" | head -n 1)"
  [[ -n "$menu" ]]
}
wait_until 10 "no menu opened after the right click at $menu_x $menu_y" menu_shown
read -r at_x at_y < <(run 10 xwininfo -id "$menu" |
  awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} END {print x, y}')
[[ "$at_x $at_y" == "$menu_x $menu_y" ]] ||
  fail "the menu opened at $at_x $at_y, not at the pointer, $menu_x $menu_y (the window is at $x $y)"
run 30 "$xpointer" key Escape || fail "odelix_xpointer could not press Escape"
menu_gone() { [[ -z "$(run 10 "$xpopups")" ]]; }
wait_until 10 "the menu did not close on Escape" menu_gone

# ---- Alt+F4 stores the place the window has
look_up_window || fail "the window is gone before Alt+F4"
run 30 "$xpointer" key alt+F4 || fail "odelix_xpointer could not press Alt+F4"
expect_clean_exit 10 "Alt+F4"
grep -qx "x=$x" "$profile" && grep -qx "y=$y" "$profile" ||
  fail "the stored place is not the window's, $x $y:"$'\n'"$(cat "$profile")"
echo "wayland_window_test: passed (window at $x $y)" >&2
