#!/usr/bin/env bash
# The setup program under Wine as a user meets it: a silent install for the
# current user puts the program, its shortcuts and its keys where Windows
# looks for them; the installed program converts a file; "Send to"'s
# shortcut started with three files converts all three in the window; the
# silent uninstall takes all of it away again and keeps the user's settings.
#
# Usage: tests/windows/wine_installer_test.sh SETUP_EXE ODELIX_EXE XPOINTER LINUX_ODELIX
#   ODELIX_EXE: the program the setup must install (on 64-bit Wine, x86_64)
#   XPOINTER: tests/x11/odelix_xpointer of the Linux build
#   LINUX_ODELIX: the Linux program, whose copies the installed one must equal
# Runs in an X session (tests/x11/x11_session.sh) with WINEPREFIX set, as
# scripts/test-windows.sh calls it.
set -euo pipefail
# shellcheck source=tests/support/test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/test_lib.sh"

setup_exe="$1"
odelix_exe="$2"
xpointer="$3"
linux_odelix="$4"
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
readonly title="Tunari Odelix"

[[ -n "${DISPLAY:-}" && -n "${WINEPREFIX:-}" ]] || fail "run this through x11_session.sh with WINEPREFIX set"
for file in "$setup_exe" "$odelix_exe"; do
  [[ -f "$file" ]] || fail "no $file"
done
need_programs "$0 SETUP_EXE ODELIX_EXE XPOINTER LINUX_ODELIX" "$xpointer" "$linux_odelix"

user_dir="$WINEPREFIX/drive_c/users/$(id -un)"
install_dir="$user_dir/AppData/Local/Programs/Odelix"
install_path='C:\users\'"$(id -un)"'\AppData\Local\Programs\Odelix'
start_menu_link="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Tunari Odelix.lnk"
send_to_link="$user_dir/AppData/Roaming/Microsoft/Windows/SendTo/Tunari Odelix.lnk"
send_to_path='C:\users\'"$(id -un)"'\AppData\Roaming\Microsoft\Windows\SendTo\Tunari Odelix.lnk'
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Odelix'
application_key='HKCU\Software\Classes\Applications\odelix.exe'
progid_key='HKCU\Software\Classes\Odelix.mid'
win_ini="$WINEPREFIX/drive_c/windows/win.ini"
make_work wine-installer

# A registry value as `reg query` gives it: "TYPE DATA", or nothing (also
# for a default value that is not set).
reg_value() {
  local key="$1" name="$2"
  local options=(/v "$name")
  [[ -z "$name" ]] && options=(/ve)
  run 60 wine reg query "$key" "${options[@]}" 2>/dev/null | tr -d '\r' | grep -v '(value not set)$' |
    sed -n 's/^    [^ ].*    \(REG_[A-Z_]*\)    \?\(.*\)$/\1 \2/p' | head -n 1
}

key_exists() {
  run 60 wine reg query "$1" >/dev/null 2>&1
}

# Tunari files, and the copies the Linux program makes of them.
music="$work/music"
expected="$work/expected"
mkdir -p "$music" "$expected"
names=("Sonata.mid" "Ballade in G.mid" "Σονάτα.mid" "single.mid")
for name in "${names[@]}"; do
  cp "$repo/tests/fixtures/marker_in_second_track.mid" "$expected/$name"
  cp "$expected/$name" "$music/$name"
done
(cd "$expected" && "$linux_odelix" "${names[@]}") || fail "the Linux program did not convert the fixtures"
windows_path() { echo "Z:${1//\//\\}"; }

# ---- the silent install
status=0
run 120 wine "$setup_exe" /S || status=$?
((status == 0)) || fail "the silent install ended with status $status"
cmp -s "$odelix_exe" "$install_dir/odelix.exe" || fail "$install_dir/odelix.exe is not $odelix_exe"
for file in "$install_dir/README.txt" "$install_dir/uninstall.exe" "$start_menu_link" "$send_to_link"; do
  [[ -f "$file" ]] || fail "the install left no $file"
done
echo "the silent install put the program, README.txt, the uninstaller and both shortcuts in place"

# Each key and value the install writes: key, value name (empty: the
# default value), the type and data `reg query` must show.
expected_values=(
  "$uninstall_key|DisplayName|REG_SZ Tunari Odelix"
  "$uninstall_key|Publisher|REG_SZ Tunari"
  "$uninstall_key|DisplayVersion|REG_SZ $(sed -n 's/^project(Odelix VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")"
  "$uninstall_key|DisplayIcon|REG_SZ \"$install_path\\odelix.exe\",0"
  "$uninstall_key|InstallLocation|REG_SZ $install_path"
  "$uninstall_key|UninstallString|REG_SZ \"$install_path\\uninstall.exe\""
  "$uninstall_key|QuietUninstallString|REG_SZ \"$install_path\\uninstall.exe\" /S"
  "$application_key|FriendlyAppName|REG_SZ Tunari Odelix"
  "$application_key\\SupportedTypes|.mid|REG_SZ "
  "$application_key\\shell\\open\\command||REG_SZ \"$install_path\\odelix.exe\" --window \"%1\""
  "$progid_key\\shell\\open\\command||REG_SZ \"$install_path\\odelix.exe\" --window \"%1\""
  "HKCU\\Software\\Classes\\.mid\\OpenWithProgids|Odelix.mid|REG_NONE "
)
for row in "${expected_values[@]}"; do
  IFS='|' read -r key name want <<<"$row"
  got="$(reg_value "$key" "$name")"
  [[ "$got" == "$want" ]] || fail "$key [$name] is [$got], not [$want]"
done
size="$(reg_value "$uninstall_key" EstimatedSize)"
[[ "$size" =~ ^REG_DWORD\ 0x[0-9a-f]+$ ]] && (($(printf '%d' "${size#REG_DWORD }") * 1024 >= $(stat -c %s "$odelix_exe"))) ||
  fail "EstimatedSize is [$size], less than the program"
# Listed for "Open with", never the default program for MIDI files.
[[ -z "$(reg_value 'HKCU\Software\Classes\.mid' '')" ]] || fail ".mid got a default program"
[[ "$(reg_value 'HKCR\.mid' '')" != *Odelix* ]] || fail "Odelix became the default program for .mid"
echo "the keys for Apps, Open with and the uninstaller read back as written"

# ---- the installed program converts a file
status=0
run 120 wine "$install_path\\odelix.exe" "$(windows_path "$music/single.mid")" || status=$?
((status == 0)) || fail "the installed odelix.exe ended with status $status"
cmp "$expected/no_Lyric/single.mid" "$music/no_Lyric/single.mid" || fail "the installed program's copy differs"
echo "the installed program converts a file"

# ---- "Send to" with three files: the window converts them all
three=("${names[@]:0:3}")
arguments=()
for name in "${three[@]}"; do
  arguments+=("$(windows_path "$music/$name")")
done
run 120 wine start "$send_to_path" "${arguments[@]}" || fail "Wine could not start the Send to shortcut"
all_copies() {
  local name
  for name in "${three[@]}"; do
    cmp -s "$expected/no_Lyric/$name" "$music/no_Lyric/$name" || return 1
  done
}
wait_until 120 "Send to did not give the three copies" all_copies
found="$(run 60 "$xpointer" find-window "$title" 50)" || fail "no window \"$title\" after Send to"
read -r x y _ <<<"$found"
run 30 "$xpointer" click $((x + 20)) $((y + 20)) 1 || fail "odelix_xpointer could not click"
run 30 "$xpointer" key alt+F4 || fail "odelix_xpointer could not press Alt+F4"
run 60 "$xpointer" wait-gone "$title" 50 || fail "the window stayed after Alt+F4"
echo "Send to's shortcut with three files converts all three"

# ---- the silent uninstall leaves nothing but the user's settings
grep -q '^\[Tunari Odelix\]' "$win_ini" || fail "the window wrote no settings to WIN.INI"
status=0
run 120 wine "$install_path\\uninstall.exe" /S || status=$?
((status == 0)) || fail "the silent uninstall ended with status $status"
# The uninstaller runs on from a copy of itself, after the one started ended.
nothing_left() {
  [[ ! -e "$install_dir" && ! -e "$start_menu_link" && ! -e "$send_to_link" ]] && ! key_exists "$uninstall_key" &&
    ! key_exists "$application_key" && ! key_exists "$progid_key" && ! key_exists 'HKCU\Software\Classes\.mid'
}
wait_until 120 "the silent uninstall left files, shortcuts or keys behind" nothing_left
grep -q '^\[Tunari Odelix\]' "$win_ini" || fail "the silent uninstall removed the user's settings"
echo "the silent uninstall removes every file, shortcut and key and keeps the settings"
