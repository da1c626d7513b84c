#!/usr/bin/env bash
# Drives odelix.exe's real window under Wine on X: where it opens, what it
# shows against the Linux program's picture, a file dropped on it, its menu,
# being dragged, Alt+F4, and the settings kept in WIN.INI, or in
# %APPDATA%\Odelix\win.ini when WIN.INI cannot be written.  Runs inside
# tests/x11/x11_session.sh, with the Wine settings of scripts/test-windows.sh.
#
# Usage: wine_window_test.sh ODELIX_EXE RENDER_MAIN_WINDOW XPOINTER XDND_DROP LINUX_ODELIX PICTURES EXPLORER_START
#   PICTURES: a folder that gets Wine's pictures of the window and the menu.
#   EXPLORER_START: odelix_explorer_start.exe, which starts a program as
#   Explorer does for files dropped on its icon.
set -euo pipefail
# shellcheck source=tests/support/test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/test_lib.sh"

odelix_exe="$1"
render="$2"
xpointer="$3"
xdnd_drop="$4"
linux_odelix="$5"
pictures="$6"
explorer_start="${7:-}"

readonly title="Tunari Odelix"
readonly width=310
readonly height=130

need_programs "$0 ODELIX_EXE RENDER_MAIN_WINDOW XPOINTER XDND_DROP LINUX_ODELIX PICTURES EXPLORER_START" \
  "$render" "$xpointer" "$xdnd_drop" "$linux_odelix"
[[ -f "$odelix_exe" ]] || fail "no $odelix_exe"
[[ -f "$explorer_start" ]] || fail "no odelix_explorer_start.exe: '$explorer_start'"
need_commands wine winepath import convert compare chattr lsattr timeout cmp
[[ -n "${DISPLAY:-}" && -n "${WINEPREFIX:-}" ]] || fail "run this through x11_session.sh with WINEPREFIX set"

win_ini="$WINEPREFIX/drive_c/windows/win.ini"
[[ -f "$win_ini" ]] || fail "the prefix has no win.ini yet"
private_ini="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Odelix/win.ini"
# Left by an earlier run in the same prefix, it would take the settings.
rm -f "$private_ini"
make_work wine-window
on_exit() { chattr -i "$win_ini" 2>/dev/null || true; }
on_failure() {
  mkdir -p "$pictures/failed"
  cp -f "$work"/*.png "$work"/*.log "$pictures/failed/" 2>/dev/null || true
  echo "wine_window_test: pictures and logs are in $pictures/failed" >&2
}

odelix_command=(wine "$odelix_exe")
program_name=odelix.exe
odelix_limit=300
# Wine starts slowly, more so with every processor busy.
window_limit=120

# A window is drawn once the part of the screen it covers stays the same
# between two screenshots; that part goes to OUT.
settled_picture() {
  local region="$1" out="$2" why="$3"
  local deadline=$((SECONDS + 30))
  screenshot
  crop "$work/screen.png" "$region" "$work/settled.png"
  while :; do
    sleep 0.3
    screenshot
    crop "$work/screen.png" "$region" "$work/settled-again.png"
    count_differences "$work/settled.png" "$work/settled-again.png"
    ((pixels_apart != 0)) || break
    mv "$work/settled-again.png" "$work/settled.png"
    ((SECONDS < deadline)) || fail "the picture of $why does not settle"
  done
  cp "$work/settled.png" "$out"
}

# The profile section, in WIN.INI's line endings.
set_section() {
  sed -i '/^\[Tunari Odelix\]/,/^\[/{/^\[Tunari Odelix\]/d;/^[^[]/d}' "$win_ini"
  printf '[Tunari Odelix]\r\n' >>"$win_ini"
  local pair
  for pair in "$@"; do
    printf '%s\r\n' "$pair" >>"$win_ini"
  done
}


# ---- a place beyond every side of the screen (and beyond 16 bits) opens
# the window on the screen's work area, and that place is written back

set_section x=99999 y=-99999 h=0 e=0 l=1
start_odelix off-screen
expect_window_at $((1024 - width)) 0 "WIN.INI x=99999 y=-99999"
run 30 "$xpointer" click $((1024 - width + 40)) 124 1 || fail "odelix_xpointer could not click"
run 30 "$xpointer" key alt+F4 || fail "odelix_xpointer could not press Alt+F4"
expect_clean_exit 60 "Alt+F4 on the window moved onto the screen"
[[ "$(profile_key "$win_ini" x) $(profile_key "$win_ini" y)" == "$((1024 - width)) 0" ]] ||
  fail "WIN.INI holds x=$(profile_key "$win_ini" x) y=$(profile_key "$win_ini" y), not the place on the screen"
echo "a stored place off the screen opens the window in the screen's right top corner, and is written so"

# ---- the window at the place stored in WIN.INI, drawn as on Linux

set_section x=40 y=50 h=0 e=0 l=1
mkdir -p "$work/config/odelix"
printf '[Tunari Odelix]\nx=40\ny=50\nh=0\ne=0\nl=1\n' >"$work/config/odelix/win.ini"
XDG_CONFIG_HOME="$work/config" run 60 "$render" "$work/linux.png" 2>"$work/render.log" ||
  fail "the Linux rendering of the window failed"

start_odelix first
expect_window_at 40 50 "first start, WIN.INI x=40 y=50"
# Everything but the text (the fonts are Wine's) and the outer border (Wine
# draws WS_BORDER grey): the icon, the panel's edges, the grey margin.
regions=(32x32+11+5 290x2+10+40 2x80+10+40 1x80+299+40 290x1+10+119 290x8+10+121 8x30+2+40)
deadline=$((SECONDS + 30))
while :; do
  screenshot
  crop "$work/screen.png" "${width}x${height}+40+50" "$work/window.png"
  apart=0
  for region in "${regions[@]}"; do
    crop "$work/linux.png" "$region" "$work/a.png"
    crop "$work/window.png" "$region" "$work/b.png"
    count_differences "$work/a.png" "$work/b.png"
    apart=$((apart + pixels_apart))
  done
  ((apart != 0)) || break
  ((SECONDS < deadline)) || fail "the face differs from the Linux program's in $apart pixels outside its text (window.png, linux.png)"
  sleep 0.5
done
mkdir -p "$pictures"
cp "$work/window.png" "$pictures/odelix-window-wine.png"
echo "the window opens at 40 50, 310 by 130, and its face matches the Linux one outside the text"

# ---- a drop from the tests' own XDND source arrives as WM_DROPFILES

songs="$work/songs"
mkdir -p "$songs" "$work/linux-songs"
cp "$(dirname "${BASH_SOURCE[0]}")/../../fuzz/corpus/lyrics.mid" "$songs/Song One.mid"
cp "$songs/Song One.mid" "$work/linux-songs/Song One.mid"
echo "not a song" >"$songs/notes.txt"
(cd "$work/linux-songs" && "$linux_odelix" "Song One.mid")
run 30 "$xdnd_drop" $((40 + 155)) $((50 + 80)) "$songs/Song One.mid" "$songs/notes.txt" ||
  fail "odelix_xdnd_drop could not drop the files"
deadline=$((SECONDS + 60))
until [[ -f "$songs/no_Lyric/Song One.mid" ]] && cmp -s "$songs/no_Lyric/Song One.mid" "$work/linux-songs/no_Lyric/Song One.mid"; do
  ((SECONDS < deadline)) || fail "the dropped file was not converted as on Linux"
  sleep 0.2
done
[[ ! -e "$songs/no_Lyric/notes.txt" ]] || fail "notes.txt was converted"
echo "a dropped file is converted byte for byte as on Linux"

# ---- a refused file brings up the message box, which Return closes

# The place of the program's window titled as the main window but of
# another size (the box), with the window manager's frame around it (Wine
# leaves a captioned window's frame to the manager), as "WxH+X+Y"; nothing
# when there is none.
box_place() {
  run 10 xwininfo -root -tree 2>/dev/null | grep -F "\"$title\":" |
    sed -n 's/.*  \([0-9]*\)x\([0-9]*\)+\([0-9]*\)+\([0-9]*\)  *+\([0-9]*\)+\([0-9]*\)$/\1 \2 \3 \4 \5 \6/p' |
    awk -v main="$width $height" '$1 " " $2 != main {
      printf "%dx%d+%d+%d\n", $1 + 2 * $3, $2 + $4 + $3, $5 - $3, $6 - $4; exit }'
}
# It is looked at once its place stays the same between two looks.
settled_box_place() {
  local before now
  before="$(box_place)"
  while :; do
    sleep 0.2
    now="$(box_place)"
    [[ -z "$now" || "$now" != "$before" ]] || break
    before="$now"
    ((SECONDS < deadline)) || fail "no message box settled after a refused file was dropped"
  done
  echo "$now"
}
write_songs other-maker "$songs/Other Maker.mid"
run 30 "$xdnd_drop" $((40 + 155)) $((50 + 80)) "$songs/Other Maker.mid" ||
  fail "odelix_xdnd_drop could not drop the refused file"
deadline=$((SECONDS + 30))
box="$(settled_box_place)"
settled_picture "$box" "$pictures/odelix-message-box-wine.png" "the message box"
run 30 "$xpointer" key Return || fail "odelix_xpointer could not press Return"
deadline=$((SECONDS + 30))
while box="$(box_place)" && [[ -n "$box" ]]; do
  ((SECONDS < deadline)) || fail "the message box stayed after Return"
  sleep 0.2
done
[[ ! -e "$songs/no_Lyric/Other Maker.mid" ]] || fail "the refused file left a copy"
echo "a refused file brings up the message box, and Return closes it"

# ---- a right click opens the menu, as a window of its own; Escape closes it

beside="60x40+$((40 + width + 2))+$((50 + 82))"
screenshot
crop "$work/screen.png" "$beside" "$work/beside-before.png"
run 30 "$xpointer" click $((40 + 155)) $((50 + 80)) 3 || fail "odelix_xpointer could not right-click"
deadline=$((SECONDS + 30))
while :; do
  screenshot
  crop "$work/screen.png" "$beside" "$work/beside.png"
  count_differences "$work/beside-before.png" "$work/beside.png"
  ((pixels_apart == 0)) || break
  ((SECONDS < deadline)) || fail "no menu showed beside the window after a right click"
  sleep 0.2
done
settled_picture "260x190+$((40 + 155))+$((50 + 80))" "$pictures/odelix-menu-wine.png" "the menu"
run 30 "$xpointer" key Escape || fail "odelix_xpointer could not press Escape"
deadline=$((SECONDS + 30))
while :; do
  screenshot
  crop "$work/screen.png" "$beside" "$work/beside.png"
  count_differences "$work/beside-before.png" "$work/beside.png"
  ((pixels_apart != 0)) || break
  ((SECONDS < deadline)) || fail "the menu still shows after Escape"
  sleep 0.2
done
odelix_alive || fail "odelix.exe ended with its menu"
echo "a right click opens the menu and Escape closes it"

# ---- the menu's first item opens the help window; its close button closes it

run 30 "$xpointer" click $((40 + 60)) $((50 + 30)) 3 || fail "odelix_xpointer could not right-click"
# "Help && Info...", the first item, just inside the menu's edge.
run 30 "$xpointer" click $((40 + 60 + 40)) $((50 + 30 + 3 + 8)) 1 || fail "odelix_xpointer could not click"
readonly help_title="Tunari Odelix for Windows 9x"
found="$(run 60 "$xpointer" find-window "$help_title" 50)" || fail "no window \"$help_title\" after the help item"
help_place="${found% *}"
read -r help_x help_y _ _ <<<"$help_place"
[[ "$help_place" == "$(((1024 - 400) / 2)) $(((768 - 340) / 2)) 400 340" ]] ||
  fail "the help window is at [$help_place], not centred on the 1024x768 screen"
settled_picture "400x340+$help_x+$help_y" "$pictures/odelix-help-wine.png" "the help window"
# Its close button: client (385,2) inside the one-pixel border, 12x12.
run 30 "$xpointer" click $((help_x + 1 + 385 + 6)) $((help_y + 1 + 2 + 6)) 1 || fail "odelix_xpointer could not click"
run 60 "$xpointer" wait-gone "$help_title" 50 || fail "the help window stayed after a click on its close button"
odelix_alive || fail "odelix.exe ended with the help window"
echo "the menu's help item opens the help window, centred, and its close button closes it"

# ---- a drag moves the window; Alt+F4 ends it and WIN.INI has the new place

run 30 "$xpointer" drag $((40 + 40)) $((50 + 124)) $((240 + 40)) $((170 + 124)) 40 20 ||
  fail "odelix_xpointer could not drag"
expect_window_at 240 170 "after a drag by 200, 120"
run 30 "$xpointer" key alt+F4 || fail "odelix_xpointer could not press Alt+F4"
expect_clean_exit 60 "Alt+F4"
[[ "$(profile_key "$win_ini" x) $(profile_key "$win_ini" y)" == "240 170" ]] ||
  fail "WIN.INI holds x=$(profile_key "$win_ini" x) y=$(profile_key "$win_ini" y), not the new place 240 170"
[[ ! -e "$private_ini" ]] || fail "the settings went to $private_ini though WIN.INI could be written"
echo "a drag moves the window, Alt+F4 ends it and WIN.INI holds the new place"

# ---- a batch that takes a while: a drop meanwhile is kept and converted
# after it; Alt+F4 during a big file ends the program soon, nothing left

make_batch="$(dirname "${BASH_SOURCE[0]}")/../x11/make_batch.py"
busy="$work/busy"
mkdir -p "$busy"
python3 "$make_batch" dense "$busy/big.mid" 128
mapfile -t bigs < <(python3 "$make_batch" links "$busy/big.mid" "$busy" big 6)
cp "$songs/Song One.mid" "$busy/later.mid"
start_odelix busy
expect_window_at 240 170 "the start for the busy batch"
run 30 "$xdnd_drop" $((240 + 155)) $((170 + 80)) "${bigs[@]}" ||
  fail "odelix_xdnd_drop could not drop the big files"
# The second drop comes while the first file is being converted: its
# folder is there and its copy is not.
deadline=$((SECONDS + 60))
until [[ -d "$busy/no_Lyric" ]]; do
  ((SECONDS < deadline)) || fail "the busy batch did not start"
  sleep 0.05
done
[[ ! -e "$busy/no_Lyric/$(basename "${bigs[-1]}")" ]] || fail "the busy batch was over before the second drop"
run 30 "$xdnd_drop" $((240 + 155)) $((170 + 80)) "$busy/later.mid" ||
  fail "odelix.exe did not take a drop during a batch"
deadline=$((SECONDS + 120))
until [[ -f "$busy/no_Lyric/later.mid" ]]; do
  odelix_alive || fail "odelix.exe ended before converting the drop made during the batch"
  ((SECONDS < deadline)) || fail "the drop made during the batch was not converted"
  sleep 0.1
done
for big in "${bigs[@]}"; do
  [[ -f "$busy/no_Lyric/$(basename "$big")" ]] || fail "$(basename "$big") was not converted before the later drop"
done
echo "a drop during a batch is kept and converted after it"

rm -rf "$busy/no_Lyric"
run 30 "$xdnd_drop" $((240 + 155)) $((170 + 80)) "${bigs[@]}" "$busy/later.mid" ||
  fail "odelix_xdnd_drop could not drop the big files again"
deadline=$((SECONDS + 60))
until [[ -d "$busy/no_Lyric" ]]; do
  ((SECONDS < deadline)) || fail "the second busy batch did not start"
  sleep 0.05
done
key_us="$(run 30 "$xpointer" timed-key alt+F4)" || fail "odelix_xpointer could not press Alt+F4"
deadline=$((SECONDS + 60))
while odelix_alive; do
  ((SECONDS < deadline)) || fail "odelix.exe still runs 60 s after Alt+F4 during a batch"
  sleep 0.01
done
exit_us="${EPOCHREALTIME/./}"
status=0
wait "$odelix_pid" || status=$?
odelix_pid=""
((status == 0)) || fail "odelix.exe ended with status $status after Alt+F4 during a batch"
took_ms=$(((exit_us - key_us) / 1000))
echo "Alt+F4 during a batch: odelix.exe ended ${took_ms} ms after the key"
# Wine's own ending of a process takes part of this.
((took_ms <= 2000)) || fail "odelix.exe took ${took_ms} ms to end after Alt+F4 during a batch"
[[ ! -e "$busy/no_Lyric/later.mid" ]] || fail "the batch went on to its last file after Alt+F4"
left="$(find "$busy/no_Lyric" -name '.odelix-*' 2>/dev/null || true)"
[[ -z "$left" ]] || fail "staging files are left after Alt+F4 during a batch: $left"
rm -rf "$busy"

# ---- a second start while the window is open hands its file to it

handed="$work/handed"
mkdir -p "$handed"
cp "$songs/Song One.mid" "$handed/Handed Song.mid"
start_odelix first-window
expect_window_at 240 170 "the window a second start hands its file to"
start_us="${EPOCHREALTIME/./}"
status=0
(cd "$handed" && run 60 wine "$odelix_exe" --window "Handed Song.mid" </dev/null >"$work/odelix-second.log" 2>&1) ||
  status=$?
took_ms=$(((${EPOCHREALTIME/./} - start_us) / 1000))
((status == 0)) || fail "the second start ended with status $status: $(cat "$work/odelix-second.log")"
echo "a second start handed its file over and ended after ${took_ms} ms"
deadline=$((SECONDS + 60))
until [[ -f "$handed/no_Lyric/Handed Song.mid" ]]; do
  odelix_alive || fail "the window ended before converting the handed file"
  ((SECONDS < deadline)) || fail "the file handed over by a second start was not converted"
  sleep 0.1
done
cmp -s "$handed/no_Lyric/Handed Song.mid" "$work/linux-songs/no_Lyric/Song One.mid" ||
  fail "the handed file's copy differs from the Linux program's"
windows="$(run 10 xwininfo -root -tree 2>/dev/null | grep -cF '"Tunari Odelix":' || true)"
((windows == 1)) || fail "$windows windows titled Tunari Odelix after the second start, not one"
run 30 "$xpointer" key alt+F4 || fail "odelix_xpointer could not press Alt+F4"
expect_clean_exit 60 "Alt+F4 after a hand-over"
echo "a second start hands its file to the open window, which converts it: one window"

# ---- files dropped on odelix.exe's icon: Explorer starts it with their
# names and without a console or standard handles, so the window opens with
# them, converts them and shows the box for the refused one; the same start
# with its output redirected converts on the command line, as on Linux

icon="$work/icon"
mkdir -p "$icon" "$work/linux-icon"
cp "$songs/Song One.mid" "$icon/Dropped Song.mid"
write_songs other-maker "$icon/Refused.mid"
cp "$icon"/*.mid "$work/linux-icon/"
odelix_windows_path="$(winepath -w "$odelix_exe" 2>/dev/null)" || fail "winepath could not name $odelix_exe"
dropped=()
for name in "Dropped Song.mid" Refused.mid; do
  dropped+=("$(winepath -w "$icon/$name" 2>/dev/null)") || fail "winepath could not name $icon/$name"
done
odelix_command=(wine "$explorer_start" "$odelix_windows_path")
start_odelix icon "${dropped[@]}"
odelix_command=(wine "$odelix_exe")
expect_window_at 240 170 "a start as Explorer makes it for two files"
deadline=$((SECONDS + 60))
until [[ -f "$icon/no_Lyric/Dropped Song.mid" ]]; do
  odelix_alive || fail "the program Explorer started ended before converting the dropped file"
  ((SECONDS < deadline)) || fail "the file dropped on the icon was not converted"
  sleep 0.1
done
cmp -s "$icon/no_Lyric/Dropped Song.mid" "$work/linux-songs/no_Lyric/Song One.mid" ||
  fail "the copy of the file dropped on the icon differs from the Linux program's"
deadline=$((SECONDS + 30))
box="$(settled_box_place)"
run 30 "$xpointer" key Return || fail "odelix_xpointer could not press Return"
deadline=$((SECONDS + 30))
while box="$(box_place)" && [[ -n "$box" ]]; do
  ((SECONDS < deadline)) || fail "the box for the file refused after a start from the icon stayed after Return"
  sleep 0.2
done
odelix_alive || fail "the window of a start from the icon ended with its box"
run 30 "$xpointer" key alt+F4 || fail "odelix_xpointer could not press Alt+F4"
expect_clean_exit 60 "Alt+F4 on the window of a start from the icon"
[[ ! -e "$icon/no_Lyric/Refused.mid" ]] || fail "the refused file dropped on the icon left a copy"
echo "a start as Explorer makes it for files dropped on the icon opens the window, which converts them and shows the box"

rm -rf "$icon/no_Lyric"
expected_status=0
(cd "$work/linux-icon" && "$linux_odelix" Refused.mid "Dropped Song.mid" 2>"$work/linux-icon.err") || expected_status=$?
status=0
(cd "$icon" && run 60 wine "$explorer_start" --output "$(winepath -w "$work/redirected.txt")" "$odelix_windows_path" \
  Refused.mid "Dropped Song.mid" </dev/null >"$work/explorer-start.log" 2>&1) || status=$?
((status == expected_status)) ||
  fail "the start with its output redirected ended with status $status, the Linux program with $expected_status"
[[ "$(tr -d '\r' <"$work/redirected.txt")" == "$(cat "$work/linux-icon.err")" ]] ||
  fail "the redirected output holds [$(cat "$work/redirected.txt")], not the Linux program's [$(cat "$work/linux-icon.err")]"
cmp -s "$icon/no_Lyric/Dropped Song.mid" "$work/linux-icon/no_Lyric/Dropped Song.mid" ||
  fail "the start with its output redirected did not convert the file as on Linux"
(($(count_titled) == 0)) || fail "the start with its output redirected left a window"
echo "the same start with its output redirected converts on the command line: status $status and the line in the file"

# ---- at a higher DPI: the window s times its size, each pixel of its face
# an s-by-s block; the place and the clicks in the screen's pixels

# Wine's DPI for the programs started after it is set.
set_dpi() {
  run 60 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1 ||
    fail "wine reg could not set LogPixels to $1"
}
# The whole window but its close button (12 by 12 at 296,3 with the
# border), which the system draws at the screen's own scale.
face_regions=(296x130+0+0 12x3+296+0 12x115+296+15 2x130+308+0)
# DPI, the scale the window is to have, ODELIX_SCALE (- for none).
dpi_cases=("144 2 -" "192 2 -" "96 3 3")
for dpi_case in "${dpi_cases[@]}"; do
  read -r dpi s asked <<<"$dpi_case"
  set_dpi "$dpi"
  set_section x=20 y=20 h=0 e=0 l=1
  if [[ "$asked" == - ]]; then unset ODELIX_SCALE; else export ODELIX_SCALE="$asked"; fi
  start_odelix "dpi-$dpi"
  unset ODELIX_SCALE
  why="$dpi DPI, ODELIX_SCALE=$asked"
  expect_window_at 20 20 "$why" $((width * s)) $((height * s))
  # Sampled back at every s-th pixel the face is the 96-DPI one, text and
  # all (both drawn in the 96-DPI fonts); blown up again, it is the window.
  deadline=$((SECONDS + 30))
  while :; do
    screenshot
    crop "$work/screen.png" "$((width * s))x$((height * s))+20+20" "$work/scaled.png"
    run 30 convert "$work/scaled.png" -sample "${width}x${height}!" "$work/sampled.png" || fail "convert could not sample"
    run 30 convert "$work/sampled.png" -sample "$((s * 100))%" "$work/blocks.png" || fail "convert could not scale"
    apart=0
    blurred=0
    for region in "${face_regions[@]}"; do
      crop "$pictures/odelix-window-wine.png" "$region" "$work/a.png"
      crop "$work/sampled.png" "$region" "$work/b.png"
      count_differences "$work/a.png" "$work/b.png"
      apart=$((apart + pixels_apart))
      IFS='x+' read -r rw rh rx ry <<<"$region"
      big="$((rw * s))x$((rh * s))+$((rx * s))+$((ry * s))"
      crop "$work/scaled.png" "$big" "$work/a.png"
      crop "$work/blocks.png" "$big" "$work/b.png"
      count_differences "$work/a.png" "$work/b.png"
      blurred=$((blurred + pixels_apart))
    done
    ((apart != 0 || blurred != 0)) || break
    ((SECONDS < deadline)) || fail "at $why the face sampled at every ${s}th pixel differs from the 96-DPI one in $apart pixels, and $blurred pixels are not in ${s}-by-${s} blocks (scaled.png)"
    sleep 0.5
  done
  cp "$work/scaled.png" "$pictures/odelix-window-wine-${dpi}dpi.png"
  # A drop at the middle of the scaled window is converted.
  rm -rf "$songs/no_Lyric"
  run 30 "$xdnd_drop" $((20 + 155 * s)) $((20 + 80 * s)) "$songs/Song One.mid" ||
    fail "odelix_xdnd_drop could not drop on the window at $why"
  deadline=$((SECONDS + 60))
  until [[ -f "$songs/no_Lyric/Song One.mid" ]]; do
    ((SECONDS < deadline)) || fail "a file dropped on the window at $why was not converted"
    sleep 0.2
  done
  # A right click opens the menu (the system's, at the system's DPI) and
  # its first item the help window, s times its size, in the middle of the
  # screen where it fits, drawn as at 96 DPI but for its close button
  # (client (385,2), 12 by 12), which closes it.
  helped=""
  if ((400 * s <= 1024 && 340 * s <= 768)); then
    helped=", the help window"
    run 30 "$xpointer" click $((20 + 60 * s)) $((20 + 30 * s)) 3 || fail "odelix_xpointer could not right-click"
    run 30 "$xpointer" click $((20 + 60 * s + 40)) $((20 + 30 * s + 14)) 1 || fail "odelix_xpointer could not click"
    found="$(run 60 "$xpointer" find-window "$help_title" 50)" || fail "no help window after the menu's item at $why"
    read -r help_x help_y help_w help_h _ <<<"$found"
    [[ "$help_x $help_y $help_w $help_h" == "$(((1024 - 400 * s) / 2)) $(((768 - 340 * s) / 2)) $((400 * s)) $((340 * s))" ]] ||
      fail "at $why the help window is at [$help_x $help_y $help_w $help_h], not centred at $s times its size"
    settled_picture "${help_w}x${help_h}+$help_x+$help_y" "$work/help-scaled.png" "the help window at $why"
    run 30 convert "$work/help-scaled.png" -sample "400x340!" "$work/sampled.png" || fail "convert could not sample"
    apart=0
    for region in 386x340+0+0 12x3+386+0 12x325+386+15 2x340+398+0; do
      crop "$pictures/odelix-help-wine.png" "$region" "$work/a.png"
      crop "$work/sampled.png" "$region" "$work/b.png"
      count_differences "$work/a.png" "$work/b.png"
      apart=$((apart + pixels_apart))
    done
    ((apart == 0)) || fail "at $why the help window sampled at every ${s}th pixel differs from the 96-DPI one in $apart pixels"
    run 30 "$xpointer" click $((help_x + (1 + 385 + 6) * s)) $((help_y + (1 + 2 + 6) * s)) 1 ||
      fail "odelix_xpointer could not click"
    run 60 "$xpointer" wait-gone "$help_title" 50 || fail "at $why the help window stayed after a click on its close button"
  fi
  # The close button, client (295,2) and 12 by 12 at 96 DPI inside the
  # border, clicked in its middle at the scale.
  run 30 "$xpointer" click $((20 + (1 + 295 + 6) * s)) $((20 + (1 + 2 + 6) * s)) 1 ||
    fail "odelix_xpointer could not click"
  expect_clean_exit 60 "a click on the close button at $why"
  [[ "$(profile_key "$win_ini" x) $(profile_key "$win_ini" y)" == "20 20" ]] ||
    fail "at $why WIN.INI holds x=$(profile_key "$win_ini" x) y=$(profile_key "$win_ini" y), not the place 20 20"
  echo "at $why the window is $((width * s)) by $((height * s)), its face the 96-DPI one in ${s}-by-${s} blocks; a drop${helped} and the close buttons work there"
done
set_dpi 96
set_section x=240 y=170 h=0 e=0 l=1

# ---- WIN.INI that cannot be written: the settings go to %APPDATA%

cp "$win_ini" "$work/win.ini.before"
# Root writes any file whatever its mode; only the immutable flag stops it.
# A file system without the flag leaves this part out, and says so.
if ! chattr +i "$win_ini" 2>/dev/null; then
  echo "chattr cannot make WIN.INI immutable on this file system: the read-only WIN.INI part is left out"
  echo "PASS"
  exit 0
fi
if (printf '' >>"$win_ini") 2>/dev/null; then
  chattr -i "$win_ini"
  echo "WIN.INI stays writable with the immutable flag here: the read-only WIN.INI part is left out"
  echo "PASS"
  exit 0
fi
start_odelix read-only
expect_window_at 240 170 "start with a read-only WIN.INI"
run 30 "$xpointer" drag $((240 + 40)) $((170 + 124)) $((260 + 40)) $((190 + 124)) 20 20 ||
  fail "odelix_xpointer could not drag"
expect_window_at 260 190 "after a drag by 20, 20"
run 30 "$xpointer" key alt+F4 || fail "odelix_xpointer could not press Alt+F4"
expect_clean_exit 60 "Alt+F4 with a read-only WIN.INI"
chattr -i "$win_ini"
cmp -s "$win_ini" "$work/win.ini.before" || fail "the read-only WIN.INI changed"
[[ -f "$private_ini" ]] || fail "no $private_ini after WIN.INI could not be written"
[[ "$(profile_key "$private_ini" x) $(profile_key "$private_ini" y) $(profile_key "$private_ini" l)" == "260 190 1" ]] ||
  fail "$private_ini holds x=$(profile_key "$private_ini" x) y=$(profile_key "$private_ini" y) l=$(profile_key "$private_ini" l)"

# The next start reads that file first.
start_odelix after-fallback
expect_window_at 260 190 "start after the fallback"
run 30 "$xpointer" click $((260 + 40)) $((190 + 124)) 1 || fail "odelix_xpointer could not click"
run 30 "$xpointer" key alt+F4 || fail "odelix_xpointer could not press Alt+F4"
expect_clean_exit 60 "Alt+F4 after the fallback"
echo "with WIN.INI read-only the settings go to %APPDATA%\\Odelix\\win.ini, which the next start reads"
echo "PASS"
