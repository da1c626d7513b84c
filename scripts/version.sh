#!/usr/bin/env bash
# Prints the program's version, the newest entry's of debian/changelog (as
# cmake/version.cmake reads it).
# Usage: scripts/version.sh
set -euo pipefail

changelog="$(dirname "${BASH_SOURCE[0]}")/../debian/changelog"
version="$(sed -n '1s/^odelix (\([0-9]*\.[0-9]*\.[0-9]*\)) .*/\1/p' "$changelog")"
[[ -n "$version" ]] || {
  echo "version.sh: $changelog does not start with \"odelix (MAJOR.MINOR.PATCH) ...\"" >&2
  exit 1
}
echo "$version"
