#!/usr/bin/env bash
# Builds the Debian package and checks it with lintian; as root it also
# installs it, converts a file with the installed /usr/bin/odelix and
# removes it again, leaving nothing behind.
# Usage: scripts/test-package.sh
set -euo pipefail
# shellcheck source=tests/support/test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../tests/support/test_lib.sh"

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$repo/scripts/package.sh"
package="$(ls "$repo"/build/package/odelix_*.deb)"

if ((EUID != 0)); then
  echo "test-package: not root, so the package is not installed (dpkg -i needs root)"
  exit 0
fi
if dpkg-query -W -f='${Status}' odelix 2>/dev/null | grep -q 'install ok installed'; then
  echo "test-package: odelix is installed on this machine already; the package is not installed over it"
  exit 0
fi

make_work package
on_exit() { dpkg --purge odelix >/dev/null 2>&1 || true; }

listing="$(dpkg-deb -c "$package" | awk '{print $NF}' | sed 's|^\./|/|' | grep -v '/$')"
dpkg -i "$package" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i $package failed"; }
[[ "$(command -v odelix)" == /usr/bin/odelix ]] || fail "odelix is not /usr/bin/odelix after dpkg -i"

# A Tunari song with one lyric: the copy is the song without it.
write_songs lyric "$work/expected.mid" "$work/Song.mid"
/usr/bin/odelix "$work/Song.mid" || fail "the installed odelix could not convert Song.mid"
no_window="$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_CONFIG_HOME="$work/config" /usr/bin/odelix 2>&1 </dev/null || true)"
[[ "$no_window" == *"the window needs an X display"* ]] || fail "the installed odelix does not find its window module:"$'\n'"$no_window"
cmp -s "$work/no_Lyric/Song.mid" "$work/expected.mid" || fail "the installed odelix made a wrong copy"

dpkg --purge odelix >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg --purge odelix failed"; }
left=""
while read -r file; do
  [[ ! -e "$file" ]] || left+="$file"$'\n'
done <<<"$listing"
[[ -z "$left" ]] || fail "dpkg --purge left behind:"$'\n'"$left"
if dpkg-query -W -f='${Status}' odelix 2>/dev/null | grep -q 'ok installed'; then
  fail "dpkg still has odelix installed after --purge"
fi
echo "test-package: the package installed, converted a song with /usr/bin/odelix and was removed"
