#!/usr/bin/env bash
# Starts odelix.exe ($ODELIX_WINDOWS_EXE) under Wine with the arguments
# given, as a Linux program is started: its exit status, standard output
# and standard error are the program's.
set -euo pipefail
exec wine "${ODELIX_WINDOWS_EXE:?the odelix.exe to run}" "$@"
