#!/usr/bin/env bash
# Builds the Debian packages (scripts/package.sh: dpkg-buildpackage and
# lintian), checks the program and its module for Debian's hardening, and as
# root runs the package's autopkgtest (debian/tests) on this machine: it
# installs the .deb, tests the installed program and is removed again, with
# the machine's packages as they were before.
# Usage: scripts/test-package.sh
# Exit status 77: the package built and passed its checks, but it could not
# be installed here (not root, or odelix is installed already).
set -euo pipefail
# shellcheck source=tests/support/test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../tests/support/test_lib.sh"

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$repo/build/package"
version="$("$repo/scripts/version.sh")"

start=$SECONDS
"$repo/scripts/package.sh" "$out"
echo "test-package: the packages built and passed lintian in $((SECONDS - start)) s"
package="$(ls "$out"/odelix_"$version"_*.deb)"

make_work package
dpkg-deb -x "$package" "$work/root"
# Nothing in the packages, the debug symbols included, names the folder
# they were built in (Debian's -ffile-prefix-map maps it to "."), so they
# are the same bytes wherever they are built (scripts/check-reproducible.sh
# builds them twice to see).
dpkg-deb -x "$(ls "$out"/odelix-dbgsym_"$version"_*.deb)" "$work/dbgsym"
# The debug symbols are compressed (dh_strip): their text is read plain.
while IFS= read -r -d '' symbols; do
  objcopy --decompress-debug-sections "$symbols" "$symbols.plain" && rm "$symbols" ||
    fail "objcopy could not read $symbols"
done < <(find "$work/dbgsym" -type f -name '*.debug' -print0)
leaks="$(grep -rlF "$out/odelix-$version" "$work/root" "$work/dbgsym" || true)"
[[ -z "$leaks" ]] || fail "these packaged files name the build folder $out/odelix-$version:"$'\n'"$leaks"
# The features dpkg-buildflags gives (stack-clash and control-flow
# protection only where dpkg-buildflags adds them, from Debian 13 on).
mapfile -t binaries < <(find "$work/root" -type f \( -path '*/bin/*' -o -name '*.so' \) | sort)
((${#binaries[@]} == 2)) || fail "the package holds ${#binaries[@]} programs and modules, not 2: ${binaries[*]}"
hardening-check --nocfprotection "${binaries[@]}" || fail "hardening-check misses a hardening feature"

if ((EUID != 0)); then
  skip "test-package: not root, so the package is not installed (autopkgtest on this machine needs root)"
fi
installed() { dpkg-query -W -f='${Status}' odelix 2>/dev/null | grep -q 'ok installed'; }
if installed; then
  skip "test-package: odelix is installed on this machine already; the package is not installed over it"
fi

packages_now() { dpkg-query -W -f='${Package}:${Architecture} ${Version} ${Status}\n' | LC_ALL=C sort; }
packages_now >"$work/packages-before"
listing="$(dpkg-deb -c "$package" | awk '{print $NF}' | sed 's|^\./|/|' | grep -v '/$')"
on_exit() { installed && dpkg --purge odelix >/dev/null 2>&1; }

start=$SECONDS
status=0
autopkgtest "$package" "$out/odelix-$version" -o "$work/autopkgtest" -- null >"$work/autopkgtest.log" 2>&1 || status=$?
if ((status != 0)); then
  # Its own log holds what the test said as well.
  cat "$work/autopkgtest/log" >&2 2>/dev/null || cat "$work/autopkgtest.log" >&2
  fail "autopkgtest failed (status $status)"
fi
grep -E '^[a-z-]+ +(PASS|FAIL|SKIP)' "$work/autopkgtest.log"
echo "test-package: autopkgtest took $((SECONDS - start)) s"

# The null testbed keeps what it installs: the package goes, and with it
# every file it brought.
if installed; then
  dpkg --purge odelix >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg --purge odelix failed"; }
fi
left=""
while read -r file; do
  [[ ! -e "$file" ]] || left+="$file"$'\n'
done <<<"$listing"
[[ -z "$left" ]] || fail "dpkg --purge left behind:"$'\n'"$left"
packages_now >"$work/packages-after"
diff "$work/packages-before" "$work/packages-after" >&2 ||
  fail "the machine's packages are not as they were before the test (above: < before, > after)"
echo "test-package: autopkgtest installed the package, tested it and it was removed, leaving the packages as they were"
