#!/usr/bin/env bash
# Builds the Debian packages twice from the same commit (the working tree's
# tracked files as they are), in two folders of different names and depths,
# one after the other, with different umasks and time zones, and checks that
# every .deb is the same bytes both times (diffoscope shows the difference
# where it is installed).
# Usage: scripts/check-reproducible.sh
set -euo pipefail
# shellcheck source=tests/support/test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../tests/support/test_lib.sh"

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tree="$(git -C "$repo" stash create)"
tree="${tree:-HEAD}"

make_work reproducible
(umask 022 && TZ=UTC "$repo/scripts/package.sh" --commit "$tree" "$work/a" >"$work/a.log" 2>&1) ||
  { cat "$work/a.log" >&2; fail "the first build failed"; }
(umask 002 && TZ=Pacific/Kiritimati "$repo/scripts/package.sh" --commit "$tree" "$work/second/build/of/odelix" >"$work/b.log" 2>&1) ||
  { cat "$work/b.log" >&2; fail "the second build failed"; }
status=0
count=0
for first in "$work"/a/*.deb; do
  second="$work/second/build/of/odelix/$(basename "$first")"
  count=$((count + 1))
  if ! cmp -s "$first" "$second"; then
    status=1
    echo "check-reproducible: $(basename "$first") differs between the two builds" >&2
    if command -v diffoscope >/dev/null; then
      diffoscope "$first" "$second" >&2 || true
    fi
  fi
done
((count > 0)) || fail "the builds made no .deb"
((status == 0)) || fail "the packages are not reproducible"
(cd "$work/a" && sha256sum -- *.deb)
echo "check-reproducible: the $count packages are the same bytes from both builds"
