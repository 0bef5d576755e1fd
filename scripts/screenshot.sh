#!/usr/bin/env bash
# Takes a screenshot of the win64 program's dialog under Xvfb and wine64, as
# shown in the README. Run it through with-wine.sh:
#   scripts/with-wine.sh build/win64/wineprefix scripts/screenshot.sh OUT.png [ARGS...]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=$1; shift
wine=/usr/lib/wine/wine64
driver="$root/build/win64/tests/e2e/driver/mkdriver.exe"
scratch=$(mktemp -d)
"$wine" "$root/build/win64/src/mendkit.exe" "$@" >/dev/null 2>&1 &
program=$!
"$wine" "$driver" wait-prefix TK2009 20000 >"$scratch/window" 2>&1
title=$(cut -f2 "$scratch/window" | tr -d '\r')
sleep 1  # let the dialog finish painting
"$wine" "$driver" screenshot "$title" "$(echo "Z:$scratch/shot.bmp" | tr '/' '\\')" >/dev/null 2>&1
"$wine" "$driver" close "$title" >/dev/null 2>&1
wait "$program" || true
python3 "$root/scripts/bmp_to_png.py" "$scratch/shot.bmp" "$out"
rm -rf "$scratch"
echo "$title -> $out"
