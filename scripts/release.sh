#!/usr/bin/env bash
# Makes a release of the commit checked out, in one folder: the source
# archive (git archive, the same bytes each time), the Debian source and
# binary packages (scripts/package.sh), the Windows zips and setup program
# (scripts/build-windows.sh) and one SHA256SUMS for all of them. Every file
# carries the time of the newest debian/changelog entry, so the release is
# the same bytes whenever and wherever it is made from that commit.
#
# Usage: scripts/release.sh [OUT]   (default build/release)
# Gives OUT/odelix-VERSION/ and prints what is in it.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$repo/build/release}"
[[ -z "$(git -C "$repo" status --porcelain --untracked-files=no)" ]] ||
  { echo "release: the working tree has changes; a release is made from a commit" >&2; exit 1; }

"$repo/scripts/install-deps.sh" package
version="$("$repo/scripts/version.sh")"
SOURCE_DATE_EPOCH="$(dpkg-parsechangelog -l "$repo/debian/changelog" -S Timestamp)"
export SOURCE_DATE_EPOCH

mkdir -p "$out"
out="$(cd "$out" && pwd)"
folder="$out/odelix-$version"
rm -rf "$folder" "$out/debian"
mkdir -p "$folder"

# The .buildinfo stays out: it records the build's own date and machine.
"$repo/scripts/package.sh" --release "$out/debian"
arch="$(dpkg-architecture -q DEB_HOST_ARCH)"
for file in "odelix-$version.tar.gz" "odelix_$version.dsc" "odelix_$version.tar.xz" \
  "odelix_${version}_$arch.deb" "odelix-dbgsym_${version}_$arch.deb"; do
  cp "$out/debian/$file" "$folder/"
done

"$repo/scripts/build-windows.sh" >/dev/null
for file in "odelix-$version-windows-x86_64.zip" "odelix-$version-windows-i686.zip" "odelix-$version-setup.exe"; do
  cp "$repo/build/windows/$file" "$folder/"
done

(cd "$folder" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort |
  xargs -d '\n' sha256sum >SHA256SUMS)
echo "release: $folder"
cat "$folder/SHA256SUMS"
