#!/usr/bin/env bash
# Builds the Debian source and binary packages as a distribution does: the
# source archive from git (scripts/source-archive.sh), unpacked into a folder
# of its own and built there by dpkg-buildpackage, then checked with lintian
# (no errors, no warnings). Installs what it needs when it is missing.
#
# Usage: scripts/package.sh [--release | --commit COMMIT] [OUT]
#   OUT        the folder for the packages (default build/package), emptied
#   --release  from the commit checked out, which must have no changes;
#              without it from the working tree's tracked files as they are
#   --commit   from that commit
# Gives in OUT the source archive odelix-VERSION.tar.gz, the Debian source
# package (odelix_VERSION.dsc and .tar.xz), odelix_VERSION_ARCH.deb and its
# debug symbols (odelix-dbgsym_...), the .buildinfo and the .changes; the
# unpacked source stays in OUT/odelix-VERSION.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
usage() {
  echo "usage: $0 [--release | --commit COMMIT] [OUT]" >&2
  exit 2
}
release=0
tree=""
out=""
while (($# > 0)); do
  case "$1" in
    --release) release=1 ;;
    --commit)
      (($# > 1)) || usage
      tree="$2"
      shift
      ;;
    -*) usage ;;
    *) out="$1" ;;
  esac
  shift
done
out="${out:-$repo/build/package}"
jobs="${ODELIX_JOBS:-$(nproc)}"

"$repo/scripts/install-deps.sh" package
version="$("$repo/scripts/version.sh")"

if ((release)); then
  [[ -z "$(git -C "$repo" status --porcelain --untracked-files=no)" ]] ||
    { echo "package: the working tree has changes; a release is built from a commit" >&2; exit 1; }
  tree=HEAD
elif [[ -z "$tree" ]]; then
  # A commit of the working tree's tracked files, changed or not, that no
  # branch keeps.
  tree="$(git -C "$repo" stash create)"
  tree="${tree:-HEAD}"
fi

rm -rf "$out"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
"$repo/scripts/source-archive.sh" "$tree" "$out/odelix-$version.tar.gz"
tar -xzf "$out/odelix-$version.tar.gz" -C "$out"

# The tests run elsewhere: scripts/test.sh before, autopkgtest after.
(cd "$out/odelix-$version" &&
  DEB_BUILD_OPTIONS="nocheck parallel=$jobs" dpkg-buildpackage -us -uc >"$out/build.log" 2>&1) || {
  tail -n 60 "$out/build.log" >&2
  echo "package: dpkg-buildpackage failed (the whole log: $out/build.log)" >&2
  exit 1
}
changes="$(ls "$out"/odelix_*.changes)"
echo "package: $(cd "$out" && ls -- *.deb *.dsc | tr '\n' ' ')"
if ! lintian --fail-on error,warning --display-info "$changes"; then
  echo "package: lintian found errors or warnings in $changes" >&2
  exit 1
fi
