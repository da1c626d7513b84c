#!/usr/bin/env bash
# Checks every shell script git tracks with shellcheck, warnings and errors
# alike, following the files they source.
# Usage: scripts/check-shell.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

command -v shellcheck >/dev/null ||
  { echo "check-shell: shellcheck is not installed (scripts/install-deps.sh installs it)" >&2; exit 1; }
# With the autopkgtest scripts, which have no suffix.
mapfile -d '' scripts < <(git ls-files -z -- '*.sh' 'debian/tests/*' ':!debian/tests/control')
((${#scripts[@]} > 0)) || { echo "check-shell: git lists no shell scripts" >&2; exit 1; }
# The source directives name their files from the top of the tree.
if ! shellcheck -x -S warning "${scripts[@]}"; then
  echo "check-shell: shellcheck found faults in the scripts above" >&2
  exit 1
fi
echo "check-shell: ${#scripts[@]} scripts, no warnings"
