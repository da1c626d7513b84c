# Shared by the test scripts that drive a real window: sourced, not run.

# Ends the script on a signal through its EXIT trap, with the status a
# signal gives.
exit_on_signals() {
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

# Safety nets only: every step that could hang ends within its limit.
run() {
  local limit="$1"
  shift
  timeout --kill-after=5 "$limit" "$@"
}
