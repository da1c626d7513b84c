#!/usr/bin/env bash
# Checks that no source includes a file of a higher folder.  From the ground
# up: the Windows contract (platform/api), the helpers both platform sides
# share (platform/common), the program's icon (resources), the records the
# Parts share (records), each platform's services and window system
# (platform/linux, platform/windows), the conversion and the texts and faces
# (midi, ui), the application (app).  A folder may include its own files and
# those of any lower rank; tests, tools, benches and fuzz targets stand above
# everything.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

rank() {
  case "$1" in
    platform/api/*) echo 0 ;;
    platform/common/*) echo 1 ;;
    resources/*) echo 2 ;;
    records/*) echo 3 ;;
    platform/linux/* | platform/windows/*) echo 4 ;;
    midi/* | ui/*) echo 5 ;;
    app/*) echo 6 ;;
    *) echo 9 ;;
  esac
}

# The folder a file belongs to for the comparison of equals: midi and ui may
# not include each other, nor may the two platform sides.
side() {
  case "$1" in
    platform/linux/*) echo platform/linux ;;
    platform/windows/*) echo platform/windows ;;
    *) echo "${1%%/*}" ;;
  esac
}

status=0
while IFS=: read -r file line text; do
  included="$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' <<<"$text")"
  [[ -n "$included" ]] || continue
  from_rank="$(rank "$file")"
  to_rank="$(rank "$included")"
  if ((to_rank > from_rank)) ||
    { ((to_rank == from_rank && from_rank < 9)) && [[ "$(side "$file")" != "$(side "$included")" ]]; }; then
    echo "$file:$line: includes $included, which is not below it" >&2
    status=1
  fi
done < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h' | xargs grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"')
if ((status == 0)); then
  echo "includes: every one points down"
fi
exit "$status"
