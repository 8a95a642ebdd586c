#!/bin/bash
# Makes the source tarball of the checked-out commit, flonkie-VERSION.tar.gz, in OUTDIR
# (build/ by default) and prints its path. It builds without git: git archive writes the
# commit's time into it. The same commit always gives the same bytes.
#   source-tarball.sh [OUTDIR]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$root/build}
version=$(sed -n 's/^project(Flonkie VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")
if [[ -z $version ]]; then
  echo "source-tarball: no version in $root/CMakeLists.txt" >&2
  exit 1
fi
if [[ -n $(git -C "$root" status --porcelain --untracked-files=no) ]]; then
  echo "source-tarball: note: changes not committed are not in the tarball" >&2
fi
name=flonkie-$version
mkdir -p "$out"
git -C "$root" archive --format=tar --prefix="$name/" HEAD | gzip -9 -n >"$out/$name.tar.gz.tmp"
mv "$out/$name.tar.gz.tmp" "$out/$name.tar.gz"
echo "$out/$name.tar.gz"
