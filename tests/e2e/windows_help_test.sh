#!/usr/bin/env bash
# End to end under wine64 and Xvfb: -help, --help and /? show the usage text
# in one box captioned with the program's file name, write the same text to
# standard output, open no dialog and end with 0 once the box is dismissed;
# without a display the text goes to standard output alone.
# Needs WINEPREFIX and DISPLAY (scripts/with-wine.sh).
# Usage: windows_help_test.sh MENDKIT_EXE MKDRIVER_EXE WORK
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
mendkit=$1 driver=$2 work=$3
source "$here/wine_lib.sh"

for spelling in -help --help '/?'; do
  echo "# $spelling among the options of an unattended pack"
  timeout 60 "$wine" "$mendkit" -pack_patch_data -patch_folder "$(winpath "$work")" \
    -patch_executable tk.exe -patcher_name "$(winpath "$work/patch.exe")" "$spelling" \
    </dev/null >"$work/out" 2>/dev/null &
  pid=$!
  box=$(drive msgbox 20000)
  expect_contains "$spelling: caption" "$box" "caption	mendkit.exe"
  # The box's text as the driver escapes it: each line feed as \n.
  expect_eq "$spelling: the box shows standard output's text" "$(grep '^text	' <<<"$box")" \
    "text	$(awk '{ printf "%s\\n", $0 }' "$work/out")"
  expect_not_contains "$spelling: no dialog" "$(drive list)" "Patch Packer"
  drive dismiss 10000 >/dev/null
  wait "$pid"
  expect_eq "$spelling: exit code" "$?" "0"
  [ -e "$work/patch.exe" ] && fail "$spelling: a pack ran" || pass "$spelling: no pack ran"
done
usage=$(cat "$work/out")
expect_contains "the usage line" "$usage" "Usage: mendkit.exe [option]..."
expect_contains "the options" "$usage" "  -install_patch_data  "
expect_contains "the exit codes" "$usage" "  18  the installation's volume has no room"
expect_not_contains "no Linux environment" "$usage" "MENDKIT_REGISTRY_DIR"

echo "# without a display the text goes to standard output alone"
timeout 60 env -u DISPLAY "$wine" "$mendkit" -help </dev/null >"$work/out" 2>/dev/null
expect_eq "no display: exit code" "$?" "0"
expect_eq "no display: the usage text" "$(cat "$work/out")" "$usage"

finish
