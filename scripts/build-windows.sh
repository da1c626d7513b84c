#!/usr/bin/env bash
# Cross-builds odelix.exe for Windows (x86_64 and i686) with mingw-w64 and
# packs each with a short README into a zip, and both into a setup program
# (NSIS).  Installs what it needs from Debian when missing.
#
# Usage: scripts/build-windows.sh [--no-install] [--tests]
#   --tests   also builds the x86_64 tests that run under Wine
# Gives build/windows/x86_64/odelix.exe, build/windows/i686/odelix.exe and in
# build/windows/ the releases odelix-VERSION-windows-x86_64.zip,
# odelix-VERSION-windows-i686.zip and odelix-VERSION-setup.exe, with their
# SHA256SUMS.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$repo/build/windows"
jobs="${ODELIX_JOBS:-$(nproc)}"
install=1
tests=OFF
for argument in "$@"; do
  case "$argument" in
    --no-install) install=0 ;;
    --tests) tests=ON ;;
    *) echo "usage: $0 [--no-install] [--tests]" >&2; exit 2 ;;
  esac
done

packages=(
  cmake make zip
  nsis                     # makensis, for the installer
  mingw-w64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  g++                      # the icon tool, run on this machine
  wine wine64              # to run the tests
  googletest               # its sources, built with the cross compiler
)
if ((install)); then
  missing=()
  for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  if ((${#missing[@]} > 0)); then
    sudo=()
    ((EUID == 0)) || sudo=(sudo)
    echo "Installing: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -q >&2
    "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
  fi
fi

for arch in x86_64 i686; do
  build="$out/$arch"
  # The tests run under 64-bit Wine only.
  arch_tests=OFF
  [[ "$arch" == x86_64 ]] && arch_tests="$tests"
  cmake -S "$repo" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64.cmake" \
    -DODELIX_WINDOWS_ARCH="$arch" -DCMAKE_BUILD_TYPE=Release -DODELIX_TESTS="$arch_tests" -DODELIX_WERROR="${ODELIX_WERROR:-OFF}" >/dev/null
  cmake --build "$build" -j "$jobs"
  # Only Windows' own DLLs: nothing of the compiler's runtime.
  headers="$("$arch-w64-mingw32-objdump" -p "$build/odelix.exe")"
  imports="$(sed -n 's/^\s*DLL Name: //p' <<<"$headers")"
  while read -r dll; do
    case "${dll,,}" in
      kernel32.dll | user32.dll | gdi32.dll | shell32.dll | advapi32.dll | comctl32.dll | comdlg32.dll | \
        ole32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-crt-*.dll) ;;
      *) echo "$build/odelix.exe imports $dll, which is not part of Windows" >&2; exit 1 ;;
    esac
  done <<<"$imports"
  if ! grep -q 'Subsystem.*(Windows GUI)' <<<"$headers"; then
    echo "$build/odelix.exe is not a GUI-subsystem program" >&2
    exit 1
  fi
done

version="$("$repo/scripts/version.sh")"
# The releases are the same bytes whenever they are built from the same
# commit: every file gets the commit's time (or SOURCE_DATE_EPOCH's), the
# entries go in in a fixed order, and nothing of the build machine is kept.
if [[ -z "${SOURCE_DATE_EPOCH:-}" ]]; then
  SOURCE_DATE_EPOCH="$(git -C "$repo" log -1 --format=%ct 2>/dev/null || echo 315532800)"
fi
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
folder="Odelix-$version"
stage="$out/stage"
rm -rf "$stage"
mkdir -p "$stage"
sed "s/@VERSION@/$version/; s/\$/\r/" "$repo/packaging/windows/README.txt.in" >"$stage/README.txt"
releases=()
for arch in x86_64 i686; do
  zip_file="$out/odelix-$version-windows-$arch.zip"
  rm -rf "${stage:?}/${folder:?}" "$zip_file"
  mkdir -p "$stage/$folder"
  cp "$out/$arch/odelix.exe" "$stage/$folder/odelix.exe"
  cp "$stage/README.txt" "$stage/$folder/README.txt"
  touch -h -d "@$SOURCE_DATE_EPOCH" "$stage/$folder" "$stage/$folder"/*
  (cd "$stage" && find "$folder" -print | sort | zip -q -X -@ "$zip_file")
  releases+=("$zip_file")
done

# The setup program carries both programs and puts the one that fits.
setup_file="$out/odelix-$version-setup.exe"
payload="$stage/setup"
mkdir -p "$payload"
cp "$out/x86_64/odelix.exe" "$payload/odelix-x86_64.exe"
cp "$out/i686/odelix.exe" "$payload/odelix-i686.exe"
cp "$out/x86_64/odelix.ico" "$payload/odelix.ico"
cp "$stage/README.txt" "$payload/README.txt"
touch -h -d "@$SOURCE_DATE_EPOCH" "$payload"/*
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$payload" -DOUTFILE="$setup_file" \
  "$repo/packaging/windows/odelix.nsi" >&2
releases+=("$setup_file")
rm -rf "$stage"
(cd "$out" && sha256sum "${releases[@]##*/}" >SHA256SUMS)
printf '%s\n' "${releases[@]}" "$out/SHA256SUMS"
