#!/usr/bin/env bash
# Installs a build into a temporary DESTDIR and checks what lands there: the
# program, the desktop entry, the icons, the man page and the AppStream
# metadata, each with the tool the desktop itself would read it with.
#
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
# shellcheck source=tests/support/test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/test_lib.sh"

build="$1"
need_commands desktop-file-validate appstreamcli man python3

make_work install
root="$work"
DESTDIR="$root" cmake --install "$build" --prefix /usr >"$root.log" 2>&1 || {
  cat "$root.log" >&2
  rm -f "$root.log"
  fail "cmake --install failed"
}
rm -f "$root.log"

expected=(
  usr/bin/odelix
  "usr/$(cat "$build/module-dir.txt")/odelix-window.so"
  usr/share/applications/de.tunari.Odelix.desktop
  usr/share/icons/hicolor/16x16/apps/de.tunari.Odelix.png
  usr/share/icons/hicolor/32x32/apps/de.tunari.Odelix.png
  usr/share/icons/hicolor/48x48/apps/de.tunari.Odelix.png
  usr/share/icons/hicolor/256x256/apps/de.tunari.Odelix.png
  usr/share/man/man1/odelix.1.gz
  usr/share/metainfo/de.tunari.Odelix.metainfo.xml
)
installed="$(cd "$root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)"
wanted="$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)"
[[ "$installed" == "$wanted" ]] || fail "the installed files are"$'\n'"$installed"$'\n'"not"$'\n'"$wanted"
[[ -x "$root/usr/bin/odelix" ]] || fail "usr/bin/odelix is not executable"
"$root/usr/bin/odelix" --version | grep -q '^odelix [0-9]' || fail "the installed odelix does not say its version"
# Without a display the installed program gets as far as its window module,
# which says there is no display.
no_window="$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_CONFIG_HOME="$root/config" \
  "$root/usr/bin/odelix" 2>&1 </dev/null || true)"
[[ "$no_window" == *"the window needs an X display"* ]] || fail "the installed odelix does not find its window module:"$'\n'"$no_window"

desktop="$root/usr/share/applications/de.tunari.Odelix.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
for line in 'Exec=odelix --window %F' 'Icon=de.tunari.Odelix' 'MimeType=audio/midi;audio/x-midi;' \
  'StartupWMClass=odelix' 'Categories=AudioVideo;Audio;Midi;' 'Name=Tunari Odelix'; do
  grep -qxF "$line" "$desktop" || fail "the desktop entry lacks the line: $line"
done
grep -q '^Name\[de\]=' "$desktop" || fail "the desktop entry has no German name"

appstreamcli validate --no-net "$root/usr/share/metainfo/de.tunari.Odelix.metainfo.xml" ||
  fail "appstreamcli rejects the AppStream metadata"

warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/odelix.1.gz" 2>&1 >/dev/null)"
[[ -z "$warnings" ]] || fail "the man page renders with warnings:"$'\n'"$warnings"
page="$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$root/usr/share/man/man1/odelix.1.gz" 2>/dev/null)"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS 'EXIT STATUS' FILES; do
  grep -qx "$section" <<<"$page" || fail "the man page has no section $section"
done

# Each icon is a square PNG of its size with an alpha channel, compressed;
# 16 and 256 are the 32-pixel one's pixels taken or repeated, never
# blurred, and 48 is drawn in the same colours on its own grid.
python3 - "$root/usr/share/icons/hicolor" <<'PY' || fail "the icons are not as drawn"
import struct, sys, zlib
def read(size):
    data = open(f"{sys.argv[1]}/{size}x{size}/apps/de.tunari.Odelix.png", "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    width, height, depth, kind = struct.unpack(">IIBB", data[16:26])
    assert (width, height, depth, kind) == (size, size, 8, 6), (size, width, height, depth, kind)
    chunks, at = b"", 8
    while at < len(data):
        length, name = struct.unpack(">I4s", data[at:at + 8])
        if name == b"IDAT":
            chunks += data[at + 8:at + 8 + length]
        at += 12 + length
    raw = zlib.decompress(chunks)
    assert len(data) < len(raw) // 4, (size, len(data), len(raw))
    rows, above = [], bytes(4 * size)
    for y in range(size):
        line = raw[y * (1 + 4 * size):(y + 1) * (1 + 4 * size)]
        assert line[0] in (0, 2), (size, y, line[0])
        row = line[1:] if line[0] == 0 else bytes((a + b) & 0xFF for a, b in zip(line[1:], above))
        rows.append(row)
        above = row
    return [[rows[y][4 * x:4 * x + 4] for x in range(size)] for y in range(size)]
small = read(32)
for size in (16, 256):
    big = read(size)
    for y in range(size):
        for x in range(size):
            assert big[y][x] == small[y * 32 // size][x * 32 // size], (size, x, y)
colours = {p for row in small for p in row}
drawn = read(48)
assert {p for row in drawn for p in row} == colours
assert any(drawn[y][x] != small[y * 32 // 48][x * 32 // 48] for y in range(48) for x in range(48))
assert any(p[3] == 0 for row in small for p in row) and any(p[3] == 255 for row in small for p in row)
PY
echo "install_test: passed"
