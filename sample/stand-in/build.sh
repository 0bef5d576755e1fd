#!/usr/bin/env bash
# Rebuilds the sample's stand-in application executable: an empty 32-bit
# Windows program whose only content is a version resource (product 9.1.0).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
i686-w64-mingw32-windres "$here/tk.rc" -O coff -o "$out/tk.res.o"
i686-w64-mingw32-gcc -Os -s -nostdlib -Wl,-e,_start@0 -mwindows "$here/tk.c" "$out/tk.res.o" \
  -o "$here/../update/tk.exe"
rm -rf "$out"
