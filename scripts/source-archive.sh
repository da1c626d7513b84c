#!/usr/bin/env bash
# Writes the source archive of a commit: every file git tracks, in a folder
# odelix-VERSION, as a tar.gz that is the same bytes whenever it is made
# from the same commit (git archive gives each file the commit's time and a
# fixed order; gzip -n keeps no name or time of its own).
# Usage: scripts/source-archive.sh COMMIT OUT.tar.gz
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
(($# == 2)) || { echo "usage: $0 COMMIT OUT.tar.gz" >&2; exit 2; }
commit="$1"
archive="$2"
version="$(git -C "$repo" show "$commit:debian/changelog" | sed -n '1s/^odelix (\([^)-]*\).*/\1/p')"
[[ -n "$version" ]] || { echo "source-archive: $commit has no version in debian/changelog" >&2; exit 1; }
git -C "$repo" archive --format=tar --prefix="odelix-$version/" "$commit" | gzip -9n >"$archive.part"
mv "$archive.part" "$archive"
