#!/usr/bin/env bash
# Rebuilds a stand-in application executable: an empty 32-bit Windows
# program whose only content is a version resource.
# Usage: build.sh [MAJOR.MINOR.BUILD OUTPUT]   (default: 9.1.0 ../update/tk.exe)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
version=${1:-9.1.0}
output=${2:-$here/../update/tk.exe}
IFS=. read -r major minor build <<<"$version"
out=$(mktemp -d)
sed -e "s/9,1,0,0/$major,$minor,$build,0/g" -e "s/9, 1, 0, 0/$major, $minor, $build, 0/g" \
  "$here/tk.rc" >"$out/tk.rc"
i686-w64-mingw32-windres "$out/tk.rc" -O coff -o "$out/tk.res.o"
i686-w64-mingw32-gcc -Os -s -nostdlib -Wl,-e,_start@0 -mwindows "$here/tk.c" "$out/tk.res.o" \
  -o "$output"
rm -rf "$out"
