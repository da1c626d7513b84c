#!/usr/bin/env bash
# Drops of any size onto the real window: a GTK 3 drag source hands a list
# of 20,000 files over in pieces (INCR), as GTK file managers do with lists
# over 256 KiB, and every file of it arrives; a small GTK drop still
# converts; a list sent in small pieces converts whole; a source that stops
# in the middle of its list is told that the drop failed (XdndFinished
# without accept), the user gets a box, and the window answers meanwhile.
# Runs inside tests/x11/x11_session.sh, without a window manager.
#
# Usage: big_drop_test.sh ODELIX XPOINTER XDND_DROP XPING
set -euo pipefail
# shellcheck source=tests/support/test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/test_lib.sh"

odelix="${1:-}"
xpointer="${2:-}"
xdnd_drop="${3:-}"
xping="${4:-}"
drag_source="$(dirname "${BASH_SOURCE[0]}")/x11_drag_source.py"

readonly title="Tunari Odelix"
# The window's place from its profile; the drops go to its panel.
readonly drop_x=$((240 + 155)) drop_y=$((170 + 80))
# The GTK source's window, and a point on its face.
readonly source_x=20 source_y=20 grab_x=80 grab_y=80
readonly big_count=20000 big_every_mid=10

need_programs "$0 ODELIX XPOINTER XDND_DROP XPING" "$odelix" "$xpointer" "$xdnd_drop" "$xping"
need_commands xwininfo timeout cmp
/usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "3.0"); from gi.repository import Gtk' 2>/dev/null ||
  fail "python3-gi with GTK 3 (gir1.2-gtk-3.0) is not installed"
need_display

make_work big-drop
export XDG_CONFIG_HOME="$work/config"
on_failure() { show_logs 40; }

# Waits up to LIMIT seconds until COMMAND... succeeds, while odelix runs.
wait_running() {
  local limit="$1" why="$2"
  shift 2
  local deadline=$((SECONDS + limit))
  until "$@"; do
    odelix_alive || fail "odelix ended $why"
    ((SECONDS < deadline)) || fail "not so ${limit}s $why"
    sleep 0.05
  done
}

titled_windows() { run 10 xwininfo -root -tree | grep -c "\"$title\"" || true; }
shows_windows() { [[ "$(titled_windows)" == "$1" ]]; }
copies_in() { find "$1/no_Lyric" -name '*.mid' 2>/dev/null | wc -l; }
has_copies() { (($(copies_in "$1") == $2)); }
said() { grep -qx -- "$2" "$1"; }

# Drags from the GTK source's face to the window's panel with the pointer,
# and lets go once the window has taken the drag (XdndStatus with copy).
drag_with_gtk() {
  local list="$1" log="$2"
  /usr/bin/python3 "$drag_source" "$list" "$source_x" "$source_y" >"$log" 2>&1 &
  wait_running 20 "before the GTK source showed (see $(basename "$log"))" said "$log" ready
  run 10 "$xpointer" move "$grab_x" "$grab_y" || fail "odelix_xpointer could not move"
  run 10 "$xpointer" press 1 || fail "odelix_xpointer could not press"
  local step
  for step in 1 2 3 4 5 6 7 8 9 10; do
    run 10 "$xpointer" move $((grab_x + (drop_x - grab_x) * step / 10)) $((grab_y + (drop_y - grab_y) * step / 10)) ||
      fail "odelix_xpointer could not move"
  done
  local deadline=$((SECONDS + 10)) nudge=0
  until said "$log" "action copy"; do
    ((SECONDS < deadline)) || fail "the window did not take the GTK drag within 10s (see $(basename "$log"))"
    # Each move is an XdndPosition the window answers.
    run 10 "$xpointer" move "$drop_x" $((drop_y + nudge % 2)) || fail "odelix_xpointer could not move"
    nudge=$((nudge + 1))
    sleep 0.05
  done
  released=$EPOCHREALTIME
  run 10 "$xpointer" release 1 || fail "odelix_xpointer could not release"
  wait_running 30 "after the GTK drop was let go without its drag ending (see $(basename "$log"))" \
    said "$log" drag-end
  ended=$EPOCHREALTIME
  ! grep -q '^drag-failed' "$log" || fail "the GTK drop failed: $(grep '^drag-failed' "$log")"
}

microseconds() { echo $((${2/./} - ${1/./})); }

# ---- the files: songs of the maker, and other files among them

songs="$work/songs"
mkdir -p "$songs" "$XDG_CONFIG_HOME/odelix"
run 60 python3 - "$work" "$big_count" "$big_every_mid" "$test_support" <<'PY' || fail "python3 could not write the files"
import os
import sys

sys.path.insert(0, sys.argv[4])
from midi_files import NOTE_AND_END, lyric, marker, song as smf, write  # noqa: E402

work, count, every = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
song = smf(marker(), lyric(0, b"la"), NOTE_AND_END)
write(os.path.join(work, "expected.mid"), smf(marker(), NOTE_AND_END))

def folder(name, names):
    path = os.path.join(work, name)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(work, name + ".list"), "w", encoding="utf-8") as listing:
        for file in names:
            with open(os.path.join(path, file), "wb") as out:
                out.write(song if file.endswith(".mid") else b"")
            listing.write(os.path.join(path, file) + "\n")

# About 100 bytes of text/uri-list a file, every `every`th one, and the
# last, a song; the rest are passed over as the window does with other files.
folder("songs", [f"a rather long name for file number {i:05d} of the dropped selection"
                 + (".mid" if i % every == every - 1 else ".txt") for i in range(count)])
folder("small", ["Small 100% #1 \u00e4.mid", "notes.txt"])
folder("pieces", [f"piece {i:02d}.mid" for i in range(30)])
folder("stalled", [f"stalled song {i:03d}.mid" for i in range(100)])
PY
printf '[Tunari Odelix]\nx=240\ny=170\nh=-1\ne=0\nl=1\n' >"$XDG_CONFIG_HOME/odelix/win.ini"

run 120 "$odelix" </dev/null >"$work/odelix.log" 2>&1 &
odelix_pid=$!
run 15 "$xpointer" find-window "$title" 10 >/dev/null || fail "the window did not show"

# ---- a. a small GTK drop: the name with its blank, '%', '#' and umlaut

drag_with_gtk "$work/small.list" "$work/gtk-small.log"
wait_running 10 "without the copy of the small GTK drop" has_copies "$work/small" 1
cmp -s "$work/small/no_Lyric/Small 100% #1 ä.mid" "$work/expected.mid" ||
  fail "the small GTK drop's copy is not the song without its lyric event"

# ---- b. a list in pieces of 1000 bytes (INCR), names cut between pieces

mapfile -t pieces <"$work/pieces.list"
run 30 "$xdnd_drop" --pieces 1000 "$drop_x" "$drop_y" "${pieces[@]}" 2>"$work/xdnd-pieces.log" ||
  fail "odelix did not take a list sent in pieces: $(cat "$work/xdnd-pieces.log")"
wait_running 20 "without all 30 copies of the list sent in pieces ($(copies_in "$work/pieces"))" \
  has_copies "$work/pieces" 30

# ---- c. 20,000 files from GTK, about 2 MB of text/uri-list

drag_with_gtk "$work/songs.list" "$work/gtk-big.log"
bytes="$(sed -n 's|^data-requested text/uri-list ||p' "$work/gtk-big.log")"
[[ -n "$bytes" ]] && ((bytes > 262144)) ||
  fail "the GTK source handed over ${bytes:-no} bytes of text/uri-list, too few for an INCR transfer"
arrived_us="$(microseconds "$released" "$ended")"
songs_count=$((big_count / big_every_mid))
wait_running 60 "without all $songs_count copies of the 20,000-file drop ($(copies_in "$songs"))" \
  has_copies "$songs" "$songs_count"
converted_us="$(microseconds "$released" "$EPOCHREALTIME")"
last="$(tail -n 1 "$work/songs.list")"
cmp -s "$songs/no_Lyric/${last##*/}" "$work/expected.mid" ||
  fail "the copy of the last file of 20,000 is not the song without its lyric event"
echo "big_drop_test: $big_count files ($bytes bytes) arrived $((arrived_us / 1000)) ms after the release" \
  "(XdndFinished), their $songs_count songs converted after $((converted_us / 1000)) ms"

# ---- d. a source that stops after its first piece

mapfile -t stalled <"$work/stalled.list"
started=$EPOCHREALTIME
status=0
run 30 "$xdnd_drop" --pieces 1000 --stall "$drop_x" "$drop_y" "${stalled[@]}" 2>"$work/xdnd-stalled.log" &
stalled_pid=$!
# The window answers while it waits for the rest of the list.
run 30 "$xping" "$title" 2 500 >"$work/xping.log" 2>&1 || fail "odelix did not answer pings: $(cat "$work/xping.log")"
wait "$stalled_pid" || status=$?
given_up_us="$(microseconds "$started" "$EPOCHREALTIME")"
((status == 1)) && grep -qF "XdndFinished without accept" "$work/xdnd-stalled.log" ||
  fail "a source that stopped in the middle of its list was not told that the drop failed" \
    "(status $status: $(cat "$work/xdnd-stalled.log"))"
wait_running 10 "without a box after the stalled drop" shows_windows 2
run 10 "$xpointer" key Return || fail "odelix_xpointer could not press Return"
wait_running 10 "with the box still open after Return" shows_windows 1
[[ ! -e "$work/stalled/no_Lyric" ]] || fail "the stalled drop converted files"
echo "big_drop_test: the stalled source heard of its failed drop after $((given_up_us / 1000)) ms"

odelix_alive || fail "odelix ended"
! grep -q "X error" "$work/odelix.log" || fail "odelix named an X error: $(grep "X error" "$work/odelix.log")"
echo "big_drop_test: all passed"
