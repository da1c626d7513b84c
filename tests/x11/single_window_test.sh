#!/usr/bin/env bash
# One window for every file the desktop hands over: a window-mode start
# while odelix's window is open hands its files to that window and ends at
# once; two starts at the same moment give one window; only the window's
# own process writes the profile; a killed window's lock and socket do not
# keep the next start from opening its own; a window that closes or never
# answers the hand-over leaves the files to the new start, whose window
# takes the lock and the socket once that one has ended; 20 senders that
# stall on the socket keep neither a start's hand-over nor Alt+F4 waiting;
# without XDG_RUNTIME_DIR the folder under /tmp is made private and used,
# and when another user holds its name, the user's cache folder is, said in
# one line.  Runs inside tests/x11/x11_session.sh.
#
# Usage: single_window_test.sh ODELIX XPOINTER
set -euo pipefail
# shellcheck source=tests/support/test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/test_lib.sh"

odelix="${1:-${ODELIX:-}}"
xpointer="${2:-${ODELIX_XPOINTER:-}}"

readonly title="Tunari Odelix"

need_programs "$0 ODELIX XPOINTER" "$odelix" "$xpointer"
need_commands python3 xwininfo timeout cmp stat setpriv
need_display

make_work single-window
export XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
profile="$XDG_CONFIG_HOME/odelix/win.ini"
on_failure() { show_logs; }
# The process started is odelix itself, which a KILL must reach.
odelix_limit=""

# Starts odelix in the background from FOLDER; its pid in started_pid.
start_odelix_in() {
  local name="$1" folder="$2"
  shift 2
  pushd "$folder" >/dev/null
  start_odelix "$name" "$@"
  popd >/dev/null
  started_pid=$odelix_pid
}

# Waits for exactly one such window; sets window_place to "X Y".
expect_one_window() {
  local why="$1" found
  found="$(run 15 "$xpointer" find-window "$title" 10)" || fail "no window \"$title\" ($why)"
  read -r window_x window_y _ <<<"$found"
  local count
  count="$(count_titled)"
  ((count == 1)) || fail "$count windows \"$title\" ($why)"
}

# Waits up to 10 s for FILE to appear, whole, equal to the expected copy.
expect_copy() {
  local file="$1" why="$2"
  local deadline=$((SECONDS + 10))
  until [[ -f "$file" ]]; do
    ((SECONDS < deadline)) || fail "no $file 10s after $why"
    sleep 0.05
  done
  cmp -s "$file" "$work/expected.mid" || fail "$file is not the song without its lyric event ($why)"
}

# Starts a program in place of odelix's window: it holds the lock, listens
# on the socket and, as KIND says, closes each request unanswered (closes)
# or never takes one (never-answers); its pid in fake_pid.
start_fake_window() {
  local kind="$1"
  python3 - "$XDG_RUNTIME_DIR/TunariOdelix-$DISPLAY.lock" "$XDG_RUNTIME_DIR/odelix-$DISPLAY.sock" "$kind" \
    >"$work/odelix-fake-$kind.log" 2>&1 <<'FAKE' &
import fcntl, os, socket, sys, time

lock_path, socket_path, kind = sys.argv[1:4]
lock = os.open(lock_path, os.O_RDWR | os.O_CREAT, 0o600)
fcntl.flock(lock, fcntl.LOCK_EX)
if os.path.exists(socket_path):
    os.unlink(socket_path)
listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
listener.bind(socket_path)
listener.listen(16)
print("ready", flush=True)
while True:
    if kind == "never-answers":
        time.sleep(3600)
    else:
        listener.accept()[0].close()
FAKE
  fake_pid=$!
  local deadline=$((SECONDS + 10))
  until grep -q ready "$work/odelix-fake-$kind.log" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "the fake window ($kind) did not start"
    sleep 0.05
  done
}

# Starts 20 senders that each send the header of a request and stall; their
# pid in stallers_pid.
start_stallers() {
  python3 - "$XDG_RUNTIME_DIR/odelix-$DISPLAY.sock" >"$work/odelix-stallers.log" 2>&1 <<'STALL' &
import socket, struct, sys, time

header = struct.pack("<IIQIIII", 0x314C444F, 0x4A, 0x4F444C46, 16, 0xFFFFFFFF, 1000, 0)
senders = []
for _ in range(20):
    sender = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sender.connect(sys.argv[1])
    sender.sendall(header)
    senders.append(sender)
print("stalled", flush=True)
time.sleep(3600)
STALL
  stallers_pid=$!
  wait_until 10 "the stalled senders connect" grep -q stalled "$work/odelix-stallers.log"
}

stop_stallers() {
  kill "$stallers_pid" 2>/dev/null || true
  wait "$stallers_pid" 2>/dev/null || true
}

# Alt+F4 to the window, after a click on its grey margin gave it the keyboard.
close_window() {
  run 10 "$xpointer" click $((window_x + 40)) $((window_y + 124)) 1 || fail "odelix_xpointer could not click"
  run 10 "$xpointer" key alt+F4 || fail "odelix_xpointer could not press Alt+F4"
}

# The profile's file, as replacing it in one step changes it.
profile_identity() {
  stat -c '%i %Y %s' "$profile" 2>/dev/null || echo none
}

# ---- songs in a folder whose name has a blank and a Greek letter

songs="$work/my songs λ"
mkdir -p "$songs" "$XDG_CONFIG_HOME/odelix"
write_songs lyric "$work/expected.mid" "$songs/"{"Song One",Two,Three,Four,Five}.mid
printf '[Tunari Odelix]\nx=60\ny=70\nh=-1\ne=0\nl=1\n' >"$profile"

# ---- a. the window, then a start with a file named relative to its folder

start_odelix_in first "$work"
first_pid=$started_pid
expect_one_window "the first start"
# Moved, so that its end has a new place to store.
run 30 "$xpointer" drag $((window_x + 40)) $((window_y + 124)) $((window_x + 140)) $((window_y + 174)) 20 20 ||
  fail "odelix_xpointer could not drag"
deadline=$((SECONDS + 10))
until expect_one_window "the first start, dragged" && [[ "$window_x $window_y" == "160 120" ]]; do
  ((SECONDS < deadline)) || fail "the window is at $window_x $window_y, not at 160 120, after the drag"
  sleep 0.1
done
[[ -S "$XDG_RUNTIME_DIR/odelix-$DISPLAY.sock" ]] || fail "no socket odelix-$DISPLAY.sock in \$XDG_RUNTIME_DIR"
before="$(profile_identity)"

started=$EPOCHREALTIME
status=0
(cd "$songs" && run 20 "$odelix" --window "Song One.mid") >"$work/odelix-hand-over.log" 2>&1 || status=$?
elapsed_us=$(((${EPOCHREALTIME/./} - ${started/./})))
((status == 0)) || fail "odelix --window with a window open ended with status $status"
((elapsed_us < 1000000)) || fail "odelix --window with a window open took ${elapsed_us}us to end"
expect_copy "$songs/no_Lyric/Song One.mid" "the hand-over to the open window"
expect_one_window "after the hand-over"
alive "$first_pid" || fail "the first window ended after taking the files"
[[ "$(profile_identity)" == "$before" ]] || fail "the start that handed its file over wrote the profile"

# Without files it only ends.
status=0
run 20 "$odelix" >"$work/odelix-bare.log" 2>&1 || status=$?
((status == 0)) || fail "odelix with a window open ended with status $status"
expect_one_window "after a start without files"

# ---- b. two starts at the same moment beside the open window

start_odelix_in two "$songs" --window "Two.mid"
two=$started_pid
start_odelix_in three "$songs" --window "$songs/Three.mid"
three=$started_pid
expect_clean_exit 5 "the hand-over of Two.mid" "$two"
expect_clean_exit 5 "the hand-over of Three.mid" "$three"
expect_copy "$songs/no_Lyric/Two.mid" "two starts at once"
expect_copy "$songs/no_Lyric/Three.mid" "two starts at once"
expect_one_window "after two starts at once"
[[ "$(profile_identity)" == "$before" ]] || fail "a start that handed its file over wrote the profile"

# ---- b2. 20 senders stall on the socket: a start beside them is served,
# and Alt+F4 ends the window at once

cp "$songs/Two.mid" "$songs/Six.mid"
start_stallers
started=$EPOCHREALTIME
status=0
(cd "$songs" && run 20 "$odelix" --window "Six.mid") >"$work/odelix-beside-stallers.log" 2>&1 || status=$?
elapsed_ms=$(((${EPOCHREALTIME/./} - ${started/./}) / 1000))
echo "single_window_test: beside 20 stalled senders the hand-over took ${elapsed_ms} ms"
((status == 0)) || fail "odelix --window beside 20 stalled senders ended with status $status"
((elapsed_ms < 5000)) || fail "the hand-over beside 20 stalled senders took ${elapsed_ms} ms"
expect_copy "$songs/no_Lyric/Six.mid" "the hand-over beside 20 stalled senders"
expect_one_window "after the hand-over beside 20 stalled senders"
stop_stallers

# ---- c. Alt+F4 (while 20 senders stall): the window's process ends and
# writes the profile

start_stallers
started=$EPOCHREALTIME
close_window
expect_clean_exit 10 "Alt+F4" "$first_pid"
elapsed_ms=$(((${EPOCHREALTIME/./} - ${started/./}) / 1000))
echo "single_window_test: Alt+F4 beside 20 stalled senders ended the window in ${elapsed_ms} ms"
((elapsed_ms < 3000)) || fail "Alt+F4 beside 20 stalled senders took ${elapsed_ms} ms to end the window"
stop_stallers
expected_profile=$'[Tunari Odelix]\nx=160\ny=120\nh=-1\ne=0\nl=1'
[[ "$(cat "$profile")" == "$expected_profile" ]] ||
  fail "after Alt+F4 the profile is not"$'\n'"$expected_profile"$'\n'"but"$'\n'"$(cat "$profile")"
[[ ! -e "$XDG_RUNTIME_DIR/odelix-$DISPLAY.sock" ]] || fail "the socket stays after the window ended"
[[ "$(count_titled)" == 0 ]] || fail "a window \"$title\" stays after Alt+F4"

# ---- d. two starts at the same moment without a window: one window

start_odelix_in four "$songs" --window "Four.mid"
four=$started_pid
start_odelix_in five "$songs" --window "Five.mid"
five=$started_pid
expect_copy "$songs/no_Lyric/Four.mid" "two starts at once without a window"
expect_copy "$songs/no_Lyric/Five.mid" "two starts at once without a window"
expect_one_window "two starts at once without a window"
deadline=$((SECONDS + 5))
while alive "$four" && alive "$five"; do
  ((SECONDS < deadline)) || fail "both of two starts at once still run after 5 s"
  sleep 0.05
done
if alive "$four"; then
  expect_clean_exit 1 "handing Five.mid over" "$five"
  window_pid=$four
else
  expect_clean_exit 1 "handing Four.mid over" "$four"
  window_pid=$five
fi

# ---- e. the window killed: the next start takes its lock and socket over

kill -KILL "$window_pid"
wait "$window_pid" 2>/dev/null || true
[[ -S "$XDG_RUNTIME_DIR/odelix-$DISPLAY.sock" ]] || fail "the killed window's socket is gone (the test needs it left behind)"
rm -f "$songs/no_Lyric/Song One.mid"
start_odelix_in after-kill "$songs" --window "Song One.mid"
after_kill=$started_pid
expect_copy "$songs/no_Lyric/Song One.mid" "a start after the window was killed"
expect_one_window "a start after the window was killed"
alive "$after_kill" || fail "the start after the kill did not keep its window open"
status=0
(cd "$songs" && run 20 "$odelix" --window "Two.mid") >"$work/odelix-after-kill-hand-over.log" 2>&1 || status=$?
((status == 0)) || fail "a hand-over to the window that took over ended with status $status"
expect_one_window "a hand-over to the window that took over"
close_window
expect_clean_exit 10 "Alt+F4 on the window that took over" "$after_kill"

# ---- f. a window that does not take the files: the new start keeps them
# and, once that one has ended, takes its lock and socket

for kind in closes never-answers; do
  rm -f "$songs/no_Lyric/Song One.mid" "$songs/no_Lyric/Two.mid"
  start_fake_window "$kind"
  started=$EPOCHREALTIME
  start_odelix_in "kept-$kind" "$songs" --window "Song One.mid"
  kept=$started_pid
  expect_copy "$songs/no_Lyric/Song One.mid" "a start beside a window that $kind"
  elapsed_ms=$(((${EPOCHREALTIME/./} - ${started/./}) / 1000))
  echo "single_window_test: beside a window that $kind the file was converted after ${elapsed_ms} ms"
  alive "$kept" || fail "the start beside a window that $kind did not keep its window open"
  expect_one_window "a start beside a window that $kind"
  # Its socket file goes first, so that the one that comes is the window's:
  # removed after the kill, it could be the window's own, bound at once.
  rm -f "$XDG_RUNTIME_DIR/odelix-$DISPLAY.sock"
  kill -KILL "$fake_pid"
  wait "$fake_pid" 2>/dev/null || true
  deadline=$((SECONDS + 10))
  until [[ -S "$XDG_RUNTIME_DIR/odelix-$DISPLAY.sock" ]]; do
    ((SECONDS < deadline)) || fail "the window has no socket 10 s after the window that $kind ended"
    sleep 0.05
  done
  status=0
  (cd "$songs" && run 20 "$odelix" --window "Two.mid") >"$work/odelix-after-$kind.log" 2>&1 || status=$?
  ((status == 0)) || fail "a hand-over after the window that $kind ended ended with status $status"
  expect_copy "$songs/no_Lyric/Two.mid" "a hand-over after the window that $kind ended"
  expect_one_window "a hand-over after the window that $kind ended"
  close_window
  expect_clean_exit 10 "Alt+F4 on the window beside one that $kind" "$kept"
done

# ---- g. without XDG_RUNTIME_DIR and without /tmp/odelix-UID, under the
# usual umask: the folder is made 0700 and two starts give one window

user=$(id -u)
as_user=()
if ((user == 0)); then
  # A user nobody is, so that no other program's folder is touched; what
  # an earlier run left of its folder goes.
  user=$((50000 + ${DISPLAY##*:}))
  while getent passwd "$user" >/dev/null; do user=$((user + 100)); done
  as_user=(setpriv "--reuid=$user" "--regid=$user" --clear-groups)
  rm -rf "/tmp/odelix-$user"
fi
fallback="/tmp/odelix-$user"
if [[ -e "$fallback" ]]; then
  echo "single_window_test: skipped the start without a runtime folder: $fallback exists and may be in use"
  exit 77
fi
own="$work/own"
mkdir -p "$own/config" "$own/home"
cp "$songs/Four.mid" "$songs/Five.mid" "$own/"
chmod 711 "$work"
chown -R "$user:$user" "$own"

# Starts odelix as that user in its folder, without XDG_RUNTIME_DIR.
start_own_odelix() {
  local name="$1"
  shift
  (cd "$own" && umask 022 && exec env -u XDG_RUNTIME_DIR -u XDG_CACHE_HOME XDG_CONFIG_HOME="$own/config" HOME="$own/home" \
    "${as_user[@]}" "$odelix" "$@") </dev/null >"$work/odelix-$name.log" 2>&1 &
  started_pid=$!
}

start_own_odelix own-four --window Four.mid
four=$started_pid
start_own_odelix own-five --window Five.mid
five=$started_pid
expect_copy "$own/no_Lyric/Four.mid" "two starts at once without a runtime folder"
expect_copy "$own/no_Lyric/Five.mid" "two starts at once without a runtime folder"
expect_one_window "two starts at once without a runtime folder"
mode="$(stat -c %a "$fallback")"
[[ "$mode" == 700 ]] || fail "$fallback was made $mode, not 700"
[[ -S "$fallback/odelix-$DISPLAY.sock" ]] || fail "no socket in $fallback"
deadline=$((SECONDS + 5))
while alive "$four" && alive "$five"; do
  ((SECONDS < deadline)) || fail "both of two starts without a runtime folder still run after 5 s"
  sleep 0.05
done
close_window
for pid in "$four" "$five"; do
  expect_clean_exit 10 "Alt+F4 on the window without a runtime folder" "$pid"
done
rm -rf "$fallback"

# ---- h. another user made /tmp/odelix-UID first: the two starts use the
# user's own cache folder, give one window and say why in one line

if ((user != $(id -u))); then
  mkdir -m 700 "$fallback"
  chown "$((user + 1)):$((user + 1))" "$fallback"
  rm -f "$own/no_Lyric/"*
  start_own_odelix cache-four --window Four.mid
  four=$started_pid
  start_own_odelix cache-five --window Five.mid
  five=$started_pid
  expect_copy "$own/no_Lyric/Four.mid" "two starts beside another user's $fallback"
  expect_copy "$own/no_Lyric/Five.mid" "two starts beside another user's $fallback"
  expect_one_window "two starts beside another user's $fallback"
  cache="$own/home/.cache/odelix"
  [[ "$(stat -c %a "$cache")" == 700 ]] || fail "$cache was made $(stat -c %a "$cache"), not 700"
  [[ -S "$cache/odelix-$DISPLAY.sock" ]] || fail "no socket in $cache"
  [[ -z "$(ls -A "$fallback")" && "$(stat -c %u "$fallback")" == $((user + 1)) ]] ||
    fail "the other user's $fallback was changed"
  close_window
  for pid in "$four" "$five"; do
    expect_clean_exit 10 "Alt+F4 on the window beside another user's $fallback" "$pid"
  done
  for log in cache-four cache-five; do
    said="$(grep -c "^odelix: .*$fallback: it belongs to user $((user + 1)); using $cache instead$" "$work/odelix-$log.log")" ||
      true
    ((said == 1)) || fail "odelix did not say once why $fallback was not used:"$'\n'"$(cat "$work/odelix-$log.log")"
  done
  rm -rf "$fallback"
fi
echo "single_window_test: all passed"
