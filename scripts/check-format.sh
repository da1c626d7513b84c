#!/usr/bin/env bash
# Checks that every C++ file git tracks is laid out as .clang-format says,
# with clang-format 14 (the clang package's; other versions lay out some
# code differently). Each place that is not is named; clang-format -i on the
# file fixes it.
# Usage: scripts/check-format.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

format=""
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null && [[ "$("$candidate" --version)" == *"version 14."* ]]; then
    format="$candidate"
    break
  fi
done
[[ -n "$format" ]] ||
  { echo "check-format: clang-format 14 is not installed (scripts/install-deps.sh installs it)" >&2; exit 1; }
mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h' '*.hpp' '*.cc')
((${#files[@]} > 0)) || { echo "check-format: git lists no C++ files" >&2; exit 1; }
status=0
report="$("$format" --dry-run --Werror "${files[@]}" 2>&1)" || status=$?
if ((status != 0)); then
  echo "$report" >&2
  echo "check-format: clang-format would change $(grep -c 'error: code should be clang-formatted' <<<"$report") place(s) in the" \
    "${#files[@]} C++ files (clang-format -i fixes them)" >&2
  exit 1
fi
echo "check-format: ${#files[@]} C++ files laid out as .clang-format says"
