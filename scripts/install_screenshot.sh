#!/usr/bin/env bash
# Takes the README's picture of the installer after an update, under Xvfb
# and wine64: packs the sample update with the win64 program, installs the
# 9.0.4 stand-in in the prefix's 32-bit Program Files, presses Update and
# shoots the dialog once it shows its completion text. Run it through
# with-wine.sh with a prefix of its own:
#   scripts/with-wine.sh /tmp/shot-prefix scripts/install_screenshot.sh OUT.png [BUILD]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "$1")
build=${2:-$root/build/win64}
wine=/usr/lib/wine/wine64
driver="$build/tests/e2e/driver/mkdriver.exe"
scratch=$(mktemp -d)
windows_path() { echo "Z:$1" | tr '/' '\\'; }

installation="$WINEPREFIX/drive_c/Program Files (x86)/Larkmoor/Tarnwick 2009"
mkdir -p "$installation"
cp "$root/sample/installed/tk.exe" "$installation/tk.exe"
"$wine" "$build/src/mendkit.exe" -pack_patch_data -patch_folder "$(windows_path "$root/sample/update")" \
  -patch_executable tk.exe -application_patch_version 9.1.0 \
  -patcher_name "$(windows_path "$scratch/patch.exe")" >/dev/null 2>&1

title="TK2009 9.1.0 Patch Installer"
"$wine" "$scratch/patch.exe" >/dev/null 2>&1 &
program=$!
"$wine" "$driver" wait "$title" 20000 >/dev/null 2>&1
"$wine" "$driver" click "$title" 1 >/dev/null 2>&1
"$wine" "$driver" text "$title" 1003 --expect "Completed - 5 files updated." --timeout 20000 \
  >/dev/null 2>&1
sleep 1  # let the dialog finish painting
"$wine" "$driver" screenshot "$title" "$(windows_path "$scratch/shot.bmp")" >/dev/null 2>&1
"$wine" "$driver" close "$title" >/dev/null 2>&1
wait "$program" || true
python3 "$root/scripts/bmp_to_png.py" "$scratch/shot.bmp" "$out"
rm -rf "$scratch"
echo "$title -> $out"
