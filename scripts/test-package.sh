#!/usr/bin/env bash
# Builds the Debian package and checks it with lintian; as root it also
# installs it, converts a file with the installed /usr/bin/odelix and
# removes it again, leaving nothing behind.
# Usage: scripts/test-package.sh
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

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

work="$(mktemp -d "${TMPDIR:-/tmp}/odelix-package.XXXXXX")"
cleanup() {
  dpkg --purge odelix >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

listing="$(dpkg-deb -c "$package" | awk '{print $NF}' | sed 's|^\./|/|' | grep -v '/$')"
dpkg -i "$package" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i $package failed"; }
[[ "$(command -v odelix)" == /usr/bin/odelix ]] || fail "odelix is not /usr/bin/odelix after dpkg -i"

# A Tunari song with one lyric: the copy is the song without it.
python3 - "$work/Song.mid" "$work/expected.mid" <<'PY'
import struct, sys
def meta(kind, data): return b"\x00\xff" + bytes([kind, len(data)]) + data
def smf(events):
    track = b"".join(events)
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", len(track)) + track
notes = [b"\x00\x90\x3c\x40", b"\x60\x80\x3c\x00", b"\x00\xff\x2f\x00"]
open(sys.argv[1], "wb").write(smf([meta(0x02, b"(C)Tunari"), meta(0x05, b"la")] + notes))
open(sys.argv[2], "wb").write(smf([meta(0x02, b"(C)Tunari")] + notes))
PY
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
