#!/usr/bin/env bash
# The setup program under Wine as a user meets it: a silent install for the
# current user puts the program, its shortcuts and its keys where Windows
# looks for them; the installed program converts a file; "Send to"'s
# shortcut started with three files converts all three in the window; the
# silent install and uninstall close a running program first (it writes its
# settings) and fail, the old installation untouched, when it does not end;
# a per-user and an all-users installation side by side each keep and remove
# only their own "Send to", every user gets the all-users one through Active
# Setup; the silent uninstall takes all of it away again, with the folders
# the setup made, and keeps the user's settings.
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
need_commands xprop strings

user_dir="$WINEPREFIX/drive_c/users/$(id -un)"
install_dir="$user_dir/AppData/Local/Programs/Odelix"
install_path='C:\users\'"$(id -un)"'\AppData\Local\Programs\Odelix'
start_menu_link="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Tunari Odelix.lnk"
send_to_link="$user_dir/AppData/Roaming/Microsoft/Windows/SendTo/Tunari Odelix.lnk"
send_to_path='C:\users\'"$(id -un)"'\AppData\Roaming\Microsoft\Windows\SendTo\Tunari Odelix.lnk'
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Odelix'
application_key='HKCU\Software\Classes\Applications\odelix.exe'
progid_key='HKCU\Software\Classes\Odelix.mid'
programs_dir="$user_dir/AppData/Local/Programs"
machine_dir="$WINEPREFIX/drive_c/Program Files/Odelix"
machine_path='C:\Program Files\Odelix'
machine_uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Odelix'
active_setup_key='HKLM\Software\Microsoft\Active Setup\Installed Components\{935C5B08-EA97-44A8-8C75-9D0CF9363769}'
profile_list_key='HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\ProfileList'
version="$("$repo/scripts/version.sh")"
win_ini="$WINEPREFIX/drive_c/windows/win.ini"
# The settings are looked for in WIN.INI: a fallback file of the program's
# own, which the window test leaves where WIN.INI was read-only, would take
# them instead.
rm -f "$user_dir/AppData/Roaming/Odelix/win.ini"
make_work wine-installer
odelix_pid=""
program_pid=""
# A program stopped by the test goes on, so that the harness can end it.
on_exit() {
  [[ -z "$program_pid" ]] || kill -CONT "$program_pid" 2>/dev/null || true
}
[[ ! -e "$programs_dir" ]] || fail "the prefix has $programs_dir already; the test needs a fresh prefix"

# A registry value as `reg query` gives it: "TYPE DATA", or nothing (also
# for a default value that is not set).  The setup writes the 64-bit view,
# which `wine reg` (a 32-bit program when Wine has its 32-bit half) is told.
reg_value() {
  local key="$1" name="$2"
  local options=(/v "$name")
  [[ -z "$name" ]] && options=(/ve)
  run 60 wine reg query "$key" "${options[@]}" /reg:64 2>/dev/null | tr -d '\r' | grep -v '(value not set)$' |
    sed -n 's/^    [^ ].*    \(REG_[A-Z_]*\)    \?\(.*\)$/\1 \2/p' | head -n 1
}

key_exists() {
  run 60 wine reg query "$1" /reg:64 >/dev/null 2>&1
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
  "$uninstall_key|DisplayVersion|REG_SZ $version"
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

# ---- the program running while the setup replaces or removes it
# Whether a shortcut leads to a program: its target as Windows wrote it,
# in either of the shortcut's encodings.
leads_to() {
  local link="$1" target="$2" texts
  [[ -f "$link" ]] || return 1
  texts="$(strings -a "$link" && strings -a -el "$link")"
  grep -qixF "$target" <<<"$texts"
}

# The installation as an earlier version left it: another program, another
# README, another version in Apps.
make_older() {
  printf 'an older version' >>"$install_dir/odelix.exe"
  printf 'old\r\n' >>"$install_dir/README.txt"
  run 60 wine reg add "$uninstall_key" /v DisplayVersion /d 0.0.1 /reg:64 /f >/dev/null || fail "reg could not set DisplayVersion"
}

folder_sums() {
  (cd "$install_dir" && sha256sum ./*)
}

forget_settings() {
  sed -i '/^\[Tunari Odelix\]/,/^\[/{/^\[Tunari Odelix\]/d;/^[^[]/d}' "$win_ini"
}

# Starts the per-user installation's program with its window; gives
# window_id and program_pid, the process that owns the window.
start_installed() {
  run 300 wine "$install_path\\odelix.exe" </dev/null >"$work/odelix.log" 2>&1 &
  odelix_pid=$!
  found="$(run 130 "$xpointer" find-window "$title" 120)" || fail "no window \"$title\" from the installed program"
  window_id="${found##* }"
  program_pid="$(run 10 xprop -id "$window_id" _NET_WM_PID | sed -n 's/.* = \([0-9]*\)$/\1/p')"
  [[ -n "$program_pid" ]] || fail "the window names no process (_NET_WM_PID)"
}

# The program ended by itself, with status 0 and its settings written.
expect_closed() {
  local why="$1" status=0
  run 30 "$xpointer" wait-gone "$window_id" 20 || fail "the window stayed after $why"
  run 60 bash -c 'while kill -0 "$1" 2>/dev/null; do sleep 0.1; done' _ "$program_pid" || fail "odelix.exe runs on after $why"
  program_pid=""
  wait "$odelix_pid" || status=$?
  odelix_pid=""
  ((status == 0)) || fail "odelix.exe ended with status $status after $why"
  grep -q '^\[Tunari Odelix\]' "$win_ini" || fail "odelix.exe wrote no settings when $why closed it"
}

make_older
forget_settings
start_installed
status=0
run 120 wine "$setup_exe" /S || status=$?
((status == 0)) || fail "the silent install over the running program ended with status $status"
expect_closed "the silent install"
cmp -s "$odelix_exe" "$install_dir/odelix.exe" || fail "the silent install left the old odelix.exe over the running program"
[[ "$(reg_value "$uninstall_key" DisplayVersion)" == "REG_SZ $version" ]] || fail "Apps does not show version $version"
echo "the silent install closes the running program (its settings written) and replaces it"

# A program that does not end: stopped, it keeps its window and its claim.
make_older
start_installed
kill -STOP "$program_pid"
before="$(folder_sums)"
status=0
start=$SECONDS
run 120 wine "$setup_exe" /S || status=$?
((status == 32)) || fail "the silent install beside a program that does not end gave status $status, not 32"
echo "the silent install gave up on a program that does not end after $((SECONDS - start)) s"
[[ "$(folder_sums)" == "$before" ]] || fail "the failed install changed the old installation's files"
[[ "$(reg_value "$uninstall_key" DisplayVersion)" == "REG_SZ 0.0.1" ]] || fail "the failed install changed Apps' version"
# Run in place (_?=), so that the status is the uninstaller's own.
status=0
start=$SECONDS
run 120 wine "$install_path\\uninstall.exe" /S "_?=$install_path" || status=$?
((status == 32)) || fail "the silent uninstall beside a program that does not end gave status $status, not 32"
echo "the silent uninstall gave up on a program that does not end after $((SECONDS - start)) s"
[[ "$(folder_sums)" == "$before" && -f "$start_menu_link" && -f "$send_to_link" ]] && key_exists "$uninstall_key" ||
  fail "the failed uninstall removed files, shortcuts or its Apps entry"
# Woken, it takes the requests to close it.
kill -CONT "$program_pid"
expect_closed "it was woken"
echo "beside a program that does not end, the silent install and uninstall fail with status 32 and change nothing"

# ---- an all-users installation beside the per-user one
# Windows' logon step for the current user, from the machine's Active Setup
# entry, as a batch file runs a command line.
run_active_setup() {
  local stub
  stub="$(reg_value "$active_setup_key" StubPath)"
  [[ "$stub" == "REG_SZ \"$machine_path\\uninstall.exe\" /SENDTO _?=$machine_path" ]] ||
    fail "Active Setup's StubPath is [$stub]"
  printf '@%s\r\n' "${stub#REG_SZ }" >"$work/logon.bat"
  local status=0
  run 120 wine cmd /c "$(windows_path "$work/logon.bat")" || status=$?
  ((status == 0)) || fail "Active Setup's step ended with status $status"
}

install_for_all_users() {
  status=0
  run 120 wine "$setup_exe" /ALLUSERS /S || status=$?
  ((status == 0)) || fail "the silent install for all users ended with status $status"
  cmp -s "$odelix_exe" "$machine_dir/odelix.exe" || fail "the install for all users put no $machine_dir/odelix.exe"
  [[ "$(reg_value "$machine_uninstall_key" InstallLocation)" == "REG_SZ $machine_path" ]] ||
    fail "the install for all users has no machine-wide Apps entry"
}

# Waits for the all-users uninstall, which runs on from a copy of itself.
uninstall_for_all_users() {
  run 120 wine "$machine_path\\uninstall.exe" /S || fail "the silent uninstall for all users did not start"
  machine_gone() {
    [[ ! -e "$machine_dir" ]] && ! key_exists "$active_setup_key" && ! key_exists "$machine_uninstall_key"
  }
  wait_until 120 "the uninstall for all users left files or keys" machine_gone
  [[ -d "$WINEPREFIX/drive_c/Program Files" ]] || fail "the uninstall for all users removed Program Files"
}

# Other users' profiles as the machine lists them, each with a "Send to" of
# its own: ann's from the all-users installation, bob's from his own one.
for user in ann bob; do
  mkdir -p "$WINEPREFIX/drive_c/users/$user/AppData/Roaming/Microsoft/Windows/SendTo"
done
run 60 wine reg add "$profile_list_key\\S-1-5-21-0-0-0-1901" /v ProfileImagePath /t REG_EXPAND_SZ \
  /d 'C:\users\ann' /reg:64 /f >/dev/null || fail "reg could not add ann's profile"
run 60 wine reg add "$profile_list_key\\S-1-5-21-0-0-0-1902" /v ProfileImagePath /t REG_EXPAND_SZ \
  /d '%SystemDrive%\users\bob' /reg:64 /f >/dev/null || fail "reg could not add bob's profile"
ann_link="$WINEPREFIX/drive_c/users/ann/AppData/Roaming/Microsoft/Windows/SendTo/Tunari Odelix.lnk"
bob_link="$WINEPREFIX/drive_c/users/bob/AppData/Roaming/Microsoft/Windows/SendTo/Tunari Odelix.lnk"
cp "$send_to_link" "$bob_link"

install_for_all_users
leads_to "$send_to_link" "$install_path\\odelix.exe" || fail "the install for all users took the per-user install's Send to"
run_active_setup
leads_to "$send_to_link" "$install_path\\odelix.exe" || fail "Active Setup took the per-user install's Send to"
mv "$send_to_link" "$work/per-user.lnk"
run_active_setup
leads_to "$send_to_link" "$machine_path\\odelix.exe" || fail "Active Setup gave no Send to to a user without one"
cp "$send_to_link" "$ann_link"
mv -f "$work/per-user.lnk" "$send_to_link"
echo "the install for all users gives each user Send to through Active Setup, and keeps a per-user one"

uninstall_for_all_users
[[ ! -e "$ann_link" ]] || fail "the uninstall for all users left another user's Send to to its program"
leads_to "$send_to_link" "$install_path\\odelix.exe" || fail "the uninstall for all users removed the per-user install's Send to"
leads_to "$bob_link" "$install_path\\odelix.exe" || fail "the uninstall for all users removed another user's Send to of another program"
echo "the uninstall for all users removes its Send to from every profile and keeps the per-user install's"

# ---- the per-user uninstall while the program runs: its Send to goes
# over to the all-users installation
install_for_all_users
forget_settings
start_installed
run 120 wine "$install_path\\uninstall.exe" /S || fail "the silent uninstall did not start"
# The uninstaller runs on from a copy of itself, after the one started ended.
nothing_left() {
  [[ ! -e "$programs_dir" && ! -e "$start_menu_link" ]] && ! key_exists "$uninstall_key" &&
    ! key_exists "$application_key" && ! key_exists "$progid_key" && ! key_exists 'HKCU\Software\Classes\.mid'
}
wait_until 120 "the silent uninstall left files, folders, shortcuts or keys behind" nothing_left
expect_closed "the silent uninstall"
leads_to "$send_to_link" "$machine_path\\odelix.exe" || fail "the per-user uninstall gave Send to no program"
grep -q '^\[Tunari Odelix\]' "$win_ini" || fail "the silent uninstall removed the user's settings"
echo "the silent uninstall closes the running program and removes every file, folder, shortcut and key"
uninstall_for_all_users
[[ ! -e "$send_to_link" ]] || fail "the uninstall for all users left the Send to it gave"
echo "the Send to an uninstall handed over goes with the all-users installation"

# ---- the folders made for /D=, up to the one that was there
kept="$WINEPREFIX/drive_c/kept"
mkdir "$kept"
status=0
run 120 wine "$setup_exe" /S '/D=C:\kept\made\deeper\Odelix' || status=$?
((status == 0)) || fail "the silent install with /D= ended with status $status"
[[ -f "$kept/made/deeper/Odelix/odelix.exe" ]] || fail "the install with /D= put no program in C:\\kept\\made\\deeper\\Odelix"
run 120 wine 'C:\kept\made\deeper\Odelix\uninstall.exe' /S || fail "the uninstall with /D= did not start"
made_gone() {
  [[ ! -e "$kept/made" ]] && ! key_exists "$uninstall_key"
}
wait_until 120 "the uninstall left folders that the install with /D= made" made_gone
[[ -d "$kept" ]] || fail "the uninstall removed C:\\kept, which was there before"
echo "the uninstall removes the folders the install with /D= made, and not the one that was there"
