#!/usr/bin/env bash
# The real window on an X screen of 192 DPI (Xft.dpi set with xrdb, as
# desktops do): 620 by 260 pixels on the screen, each pixel of the 96-DPI
# face a block of two by two, its place in the profile in screen pixels,
# a drop, a right click and a drag at the scaled points; the icon for the
# desktop at 16, 32 and 48 pixels; ODELIX_SCALE over Xft.dpi, Xft.dpi over
# GDK_SCALE, and GDK_SCALE where the screen says no DPI.  Runs inside tests/x11/x11_session.sh.
#
# Usage: hidpi_window_test.sh ODELIX RENDER_MAIN_WINDOW XPOINTER XDND_DROP
set -euo pipefail
# shellcheck source=tests/support/test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/test_lib.sh"

odelix="$1"
render="$2"
xpointer="$3"
xdnd_drop="$4"

readonly title="Tunari Odelix"
readonly scale=2
readonly width=$((310 * scale))
readonly height=$((130 * scale))

need_programs "$0 ODELIX RENDER_MAIN_WINDOW XPOINTER XDND_DROP" "$odelix" "$render" "$xpointer" "$xdnd_drop"
need_commands xrdb xprop xwininfo import convert compare identify python3 timeout cmp
need_display

make_work hidpi
export XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset ODELIX_SCALE GDK_SCALE
profile="$XDG_CONFIG_HOME/odelix/win.ini"
on_failure() {
  show_logs
  keep_artifacts "$profile"
}

key_of() { profile_key "$profile" "$1"; }

# ---- the screen says 192 DPI, as a desktop's settings daemon or xrdb does

printf 'Xft.dpi:\t192\n' | run 10 xrdb -nocpp -merge || fail "xrdb could not set Xft.dpi"
run 10 xrdb -query | grep -q '^Xft.dpi:[[:space:]]*192$' || fail "the X resources hold no Xft.dpi: 192"

# The face as the program draws it at this scale, headless.
mkdir -p "$(dirname "$profile")"
printf '[Tunari Odelix]\nx=41\ny=50\nh=0\ne=0\nl=1\n' >"$profile"
ODELIX_SCALE=$scale run 30 "$render" "$work/expected.png" 2>"$work/render.log" ||
  fail "odelix_render_main_window could not render the window at scale $scale"
[[ "$(identify -format '%wx%h' "$work/expected.png")" == "${width}x${height}" ]] ||
  fail "the headless picture at scale $scale is not ${width}x${height}"

# ---- the window: 620 by 260 at the stored place, in screen pixels

start_odelix first
expect_window_at 41 50 "Xft.dpi 192, profile x=41 y=50"
expect_picture_at 41 50 "$work/expected.png" "at 192 DPI"
echo "at Xft.dpi 192 the window is ${width}x${height} at the stored 41 50, the face each pixel a 2x2 block"

# ---- the desktop gets the icon at 16, 32 and 48 pixels

icon="$(run 10 xprop -id "$window_id" _NET_WM_ICON)" || fail "xprop could not read _NET_WM_ICON"
for size in 16 32 48; do
  [[ "$icon" == *"Icon ($size x $size)"* ]] || fail "_NET_WM_ICON holds no $size-pixel picture"
done
echo "_NET_WM_ICON holds the icon at 16, 32 and 48 pixels"

# ---- a drop at the scaled point of the panel converts

songs="$work/songs"
mkdir -p "$songs"
write_songs lyric "$work/expected.mid" "$songs/Song One.mid"
# Face (155,80), inside the panel, is screen (41 + 2*155, 50 + 2*80).
run 30 "$xdnd_drop" $((41 + scale * 155)) $((50 + scale * 80)) "$songs/Song One.mid" ||
  fail "odelix did not take the file dropped at the scaled point of face (155,80)"
deadline=$((SECONDS + 10))
until [[ -f "$songs/no_Lyric/Song One.mid" ]]; do
  odelix_alive || fail "odelix ended after the drop"
  ((SECONDS < deadline)) || fail "no no_Lyric/Song One.mid 10s after the drop"
  sleep 0.1
done
cmp -s "$songs/no_Lyric/Song One.mid" "$work/expected.mid" || fail "the dropped song's copy still has its lyric"
echo "a file dropped at the scaled point is converted"

# ---- a right click opens the menu at the pointer, twice its size; Escape closes it

menu_at() {
  # The program's windows without a title, of the menu's size, at X Y.
  run 10 xwininfo -root -tree 2>/dev/null |
    sed -n 's/.*(has no name).*  \([0-9]*\)x\([0-9]*\)+\([-0-9]*\)+\([-0-9]*\)  *+\([-0-9]*\)+\([-0-9]*\)$/\1 \2 \5 \6/p' |
    awk -v x="$1" -v y="$2" -v s="$scale" '$3 == x && $4 == y && $1 % s == 0 && $2 % s == 0 && $1 > 200 { print $1 "x" $2; exit }'
}
click_x=$((41 + scale * 100))
click_y=$((50 + scale * 60))
run 10 "$xpointer" click "$click_x" "$click_y" 3 || fail "odelix_xpointer could not right-click"
deadline=$((SECONDS + 10))
until menu="$(menu_at "$click_x" "$click_y")" && [[ -n "$menu" ]]; do
  ((SECONDS < deadline)) || fail "no menu of a size scaled by $scale opened at the pointer $click_x $click_y"
  sleep 0.1
done
run 10 "$xpointer" key Escape || fail "odelix_xpointer could not press Escape"
deadline=$((SECONDS + 10))
while [[ -n "$(menu_at "$click_x" "$click_y")" ]]; do
  ((SECONDS < deadline)) || fail "the menu stayed after Escape"
  sleep 0.1
done
echo "a right click opens the menu ($menu) at the pointer, and Escape closes it"

# ---- a drag by 201, 119 screen pixels; Alt+F4 stores the place in screen pixels

run 30 "$xpointer" drag $((41 + scale * 40)) $((50 + scale * 124)) $((41 + scale * 40 + 201)) $((50 + scale * 124 + 119)) 40 20 ||
  fail "odelix_xpointer could not drag"
expect_window_at 242 169 "dragged by 201, 119 from 41 50"
# The panel shows the drop's result now; the top of the face is as it was.
run 30 convert "$work/expected.png" -crop "${width}x$((40 * scale))+0+0" +repage "$work/expected-top.png" ||
  fail "convert could not crop the expected picture"
expect_picture_at 242 169 "$work/expected-top.png" "after the drag"
run 10 "$xpointer" key alt+F4 || fail "odelix_xpointer could not press Alt+F4"
expect_clean_exit 20 "Alt+F4"
[[ "$(key_of x) $(key_of y)" == "242 169" ]] ||
  fail "the profile holds x=$(key_of x) y=$(key_of y), not the screen place 242 169"
echo "a drag moves it by screen pixels, and the profile stores the place in screen pixels"

# ---- ODELIX_SCALE=1 overrides Xft.dpi, Xft.dpi overrides GDK_SCALE; without
# Xft.dpi GDK_SCALE counts

ODELIX_SCALE=1 start_odelix override
expect_window_at 242 169 "ODELIX_SCALE=1 at Xft.dpi 192" 310 130
run 10 "$xpointer" click $((242 + 40)) $((169 + 124)) 1 || fail "odelix_xpointer could not click"
run 10 "$xpointer" key alt+F4 || fail "odelix_xpointer could not press Alt+F4"
expect_clean_exit 20 "Alt+F4 with ODELIX_SCALE=1"

GDK_SCALE=3 start_odelix both
expect_window_at 242 169 "GDK_SCALE=3 at Xft.dpi 192" "$width" "$height"
run 10 "$xpointer" click $((242 + scale * 40)) $((169 + scale * 124)) 1 || fail "odelix_xpointer could not click"
run 10 "$xpointer" key alt+F4 || fail "odelix_xpointer could not press Alt+F4"
expect_clean_exit 20 "Alt+F4 with GDK_SCALE=3 at Xft.dpi 192"

run 10 xrdb -remove || fail "xrdb could not remove the resources"
GDK_SCALE=3 start_odelix gdk-scale
expect_window_at 242 169 "GDK_SCALE=3 without Xft.dpi" 930 390
run 10 "$xpointer" click $((242 + 3 * 40)) $((169 + 3 * 124)) 1 || fail "odelix_xpointer could not click"
run 10 "$xpointer" key alt+F4 || fail "odelix_xpointer could not press Alt+F4"
expect_clean_exit 20 "Alt+F4 with GDK_SCALE=3"
echo "ODELIX_SCALE=1 shows it at 310x130 on that screen, GDK_SCALE=3 leaves it at ${width}x$height there," \
  "and GDK_SCALE=3 shows it at 930x390 where no Xft.dpi is set"
echo "PASS"
