#!/usr/bin/env bash
# Runs a command in an X session of its own: Xvfb on a free display with a
# window manager in its default configuration (openbox, or IceWM), both
# ended when the command ends, fails or is interrupted.
#
# Usage: tests/x11/x11_session.sh COMMAND [ARG...]
#   The command gets DISPLAY; it runs at most X11_SESSION_TIMEOUT seconds
#   (default 300). X11_SESSION_WM=icewm runs IceWM instead of openbox,
#   X11_SESSION_WM=none leaves the window manager out.
# Exit status: the command's (124 when it ran out of time), 125 when the
# session could not be started.
set -euo pipefail
# shellcheck source=tests/support/test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/test_lib.sh"

limit="${X11_SESSION_TIMEOUT:-300}"
wm="${X11_SESSION_WM:-openbox}"
startup_limit=10
first_display=90
last_display=189

fail() {
  echo "x11_session: $*" >&2
  exit 125
}

if (($# == 0)); then
  echo "usage: $0 COMMAND [ARG...]" >&2
  exit 125
fi
[[ "$limit" =~ ^[0-9]+$ ]] && ((limit > 0)) || fail "X11_SESSION_TIMEOUT must be a whole number of seconds"
[[ "$wm" == openbox || "$wm" == icewm || "$wm" == none ]] || fail "X11_SESSION_WM must be openbox, icewm or none"
tools=(Xvfb xdpyinfo timeout)
case "$wm" in
openbox) tools+=(openbox) ;;
icewm) tools+=(icewm xprop) ;;
esac
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done

# Its end stops the command, the window manager and Xvfb, in that order.
make_work x11-session

show_log() {
  if [[ -s "$1" ]]; then
    echo "---- $(basename "$1")" >&2
    cat "$1" >&2
  fi
}

# Waits up to startup_limit seconds for a test to pass while the process
# is alive. Returns 1 when the process ended, 2 when the time ran out.
wait_for() {
  local pid="$1"
  shift
  local deadline=$((SECONDS + startup_limit))
  until "$@"; do
    kill -0 "$pid" 2>/dev/null || return 1
    ((SECONDS < deadline)) || return 2
    sleep 0.05
  done
}

answers() { xdpyinfo -display "$1" >/dev/null 2>&1; }

# Another session may take a number between the look and Xvfb's start; then
# that Xvfb ends without writing its number and the next one is tried.
# -noreset: without a window manager the server would otherwise reset each
# time its last client leaves, and a program starting then cannot connect.
display=""
for ((n = first_display; n <= last_display; n++)); do
  [[ -e "/tmp/.X11-unix/X$n" || -e "/tmp/.X$n-lock" ]] && continue
  ready="$work/xvfb-display-$n"
  : >"$ready"
  timeout --kill-after=5 $((limit + 2 * startup_limit + 60)) \
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset -displayfd 3 3>"$ready" </dev/null >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  status=0
  wait_for "$xvfb_pid" test -s "$ready" || status=$?
  if ((status == 1)); then
    wait "$xvfb_pid" 2>/dev/null || true
    continue
  fi
  if ((status == 0)); then
    wait_for "$xvfb_pid" answers ":$n" || status=$?
  fi
  if ((status != 0)); then
    show_log "$work/xvfb.log"
    fail "Xvfb :$n did not start within ${startup_limit}s"
  fi
  display=":$n"
  break
done
[[ -n "$display" ]] || fail "no free display from :$first_display to :$last_display"

# A window created before the manager runs can block SDL_CreateWindow
# waiting for it, so the command starts only once the manager manages the
# screen. Fresh XDG folders and HOME keep the user's own settings out: each
# manager falls back to its system-wide defaults.
wm_manages() {
  xprop -display "$display" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
if [[ "$wm" != none ]]; then
  mkdir -p "$work/config" "$work/cache" "$work/data" "$work/home"
  wm_command=(openbox --startup "touch '$work/wm-ready'")
  wm_ready=(test -e "$work/wm-ready")
  if [[ "$wm" == icewm ]]; then
    wm_command=(icewm)
    wm_ready=(wm_manages)
  fi
  env -u SESSION_MANAGER DISPLAY="$display" HOME="$work/home" \
    XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" \
    timeout --kill-after=5 $((limit + startup_limit + 60)) \
    "${wm_command[@]}" </dev/null >"$work/wm.log" 2>&1 &
  wm_pid=$!
  if ! wait_for "$wm_pid" "${wm_ready[@]}"; then
    show_log "$work/wm.log"
    fail "$wm did not start on $display within ${startup_limit}s"
  fi
fi

# In the background, so that a signal reaches the traps at once; the
# explicit stdin keeps bash from giving it /dev/null.
status=0
env -u WAYLAND_DISPLAY DISPLAY="$display" timeout --kill-after=5 "$limit" "$@" <&0 &
command_pid=$!
wait "$command_pid" || status=$?
if ((status == 124)); then
  echo "x11_session: $1 ran out of time (${limit}s)" >&2
fi
exit "$status"
