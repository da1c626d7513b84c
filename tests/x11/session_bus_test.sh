#!/usr/bin/env bash
# The window leaves nothing running: without a session bus it starts none
# (libdbus would autolaunch dbus-launch and dbus-daemon, which outlive it),
# and a user's bus, named by DBUS_SESSION_BUS_ADDRESS or as the runtime
# folder's socket, is still the one it connects to.  Each start carries a
# mark in its environment that every process it starts inherits; once the
# window has ended, no process with the mark may remain.  Runs inside
# tests/x11/x11_session.sh.
#
# Usage: session_bus_test.sh ODELIX XPOINTER
set -euo pipefail
# shellcheck source=tests/support/test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/test_lib.sh"

odelix="${1:-${ODELIX:-}}"
xpointer="${2:-${ODELIX_XPOINTER:-}}"
need_programs "$0 ODELIX XPOINTER" "$odelix" "$xpointer"
need_commands dbus-launch dbus-daemon dbus-send timeout
need_display

make_work session-bus
# dbus-launch keeps the address of a bus it launched under HOME.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config"
mkdir -p "$HOME"
unset DBUS_SESSION_BUS_ADDRESS
bus_pid=""

# The processes, other than this script's, that carry MARK.
marked() {
  local mark="$1" entry pid
  for entry in /proc/[0-9]*; do
    pid="${entry#/proc/}"
    ((pid != $$)) || continue
    if tr '\0' '\n' 2>/dev/null <"$entry/environ" | grep -qxF "ODELIX_TEST_MARK=$mark"; then
      echo "$pid"
    fi
  done
}

stop_marked() {
  local pid
  for pid in $(marked "$1"); do
    kill -KILL "$pid" 2>/dev/null || true
  done
}

# The harness has ended the window and the bus by then; what they started
# goes too.
on_exit() { stop_marked "$work"; }
on_failure() { show_logs; }

# Starts a bus of the test's own at ADDRESS; its address in bus_address.
start_bus() {
  rm -f "$work/bus-address"
  # Not through run, whose subshell a TERM would not pass on.
  timeout --kill-after=5 60 dbus-daemon --session --nofork --address="$1" --print-address=3 3>"$work/bus-address" \
    </dev/null >"$work/bus.log" 2>&1 &
  bus_pid=$!
  local deadline=$((SECONDS + 10))
  until grep -q . "$work/bus-address" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "dbus-daemon did not start within 10s: $(cat "$work/bus.log")"
    sleep 0.05
  done
  bus_address="$(head -n 1 "$work/bus-address")"
}

stop_bus() {
  kill -TERM "$bus_pid"
  wait "$bus_pid" 2>/dev/null || true
  bus_pid=""
}

# The process ids of the connections to the bus at bus_address.
bus_clients() {
  local name
  for name in $(run 10 dbus-send --bus="$bus_address" --print-reply=literal --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.ListNames); do
    [[ "$name" == :* ]] || continue
    run 10 dbus-send --bus="$bus_address" --print-reply=literal --dest=org.freedesktop.DBus \
      /org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" 2>/dev/null |
      awk '{print $2}' || true
  done
}

# Starts the window with the mark and ENVIRONMENT (env's -u NAME, then
# NAME=VALUE), waits for it; sets window_x and window_y.
start_window() {
  env "$@" ODELIX_TEST_MARK="$work" "$odelix" </dev/null >"$work/odelix.log" 2>&1 &
  odelix_pid=$!
  local found
  found="$(run 15 "$xpointer" find-window "Tunari Odelix" 10)" || fail "no window \"Tunari Odelix\" ($case_name)"
  read -r window_x window_y _ <<<"$found"
}

# Alt+F4 to the window, after a click on its grey margin gave it the
# keyboard; waits for the program to end with status 0.
close_window() {
  run 10 "$xpointer" click $((window_x + 40)) $((window_y + 124)) 1 || fail "odelix_xpointer could not click"
  run 10 "$xpointer" key alt+F4 || fail "odelix_xpointer could not press Alt+F4"
  local deadline=$((SECONDS + 10))
  while kill -0 "$odelix_pid" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "odelix still runs 10s after Alt+F4 ($case_name)"
    sleep 0.05
  done
  local status=0
  wait "$odelix_pid" || status=$?
  odelix_pid=""
  ((status == 0)) || fail "odelix ended with status $status ($case_name)"
}

expect_nothing_left() {
  local left
  left="$(marked "$work")"
  if [[ -n "$left" ]]; then
    # shellcheck disable=SC2086 # one pid a word
    fail "after the window ended these of its processes remain ($case_name):"$'\n'"$(ps -o pid,sid,args -p ${left//$'\n'/,})"
  fi
}

# ---- without a bus: none is launched

runtime="$work/runtime"
mkdir -m 700 "$runtime"
for case_name in "no DBUS_SESSION_BUS_ADDRESS" "an empty DBUS_SESSION_BUS_ADDRESS"; do
  address=(-u DBUS_SESSION_BUS_ADDRESS)
  [[ "$case_name" == an\ empty* ]] && address=(DBUS_SESSION_BUS_ADDRESS=)
  start_window "${address[@]}" XDG_RUNTIME_DIR="$runtime"
  close_window
  expect_nothing_left
done

# ---- with a user's bus: the window connects to it

for case_name in "a bus named by DBUS_SESSION_BUS_ADDRESS" "a bus in the runtime folder"; do
  rm -f "$runtime/bus"
  if [[ "$case_name" == *runtime* ]]; then
    start_bus "unix:path=$runtime/bus"
    start_window -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$runtime"
  else
    start_bus "unix:tmpdir=$work"
    start_window XDG_RUNTIME_DIR="$runtime" DBUS_SESSION_BUS_ADDRESS="$bus_address"
  fi
  bus_clients | grep -qxF "$odelix_pid" || fail "the window is not connected to the user's bus ($case_name)"
  close_window
  expect_nothing_left
  stop_bus
done
echo "session_bus_test: all passed"
