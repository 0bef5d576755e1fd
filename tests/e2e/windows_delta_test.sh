#!/usr/bin/env bash
# End to end under wine64: a delta patch built by the Linux packer onto the
# Windows program installs unattended over the old version (a partner's
# too) byte for byte, finds it current when run again, and refuses an
# installation that differs with exit 19, writing nothing. Needs WINEPREFIX
# (scripts/with-wine.sh).
# Usage: windows_delta_test.sh MENDKIT_EXE LINUX_MENDKIT SAMPLE WORK
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/install_lib.sh"
mendkit=$1 linux_mendkit=$2 sample=$3 work=$4 driver=""
source "$here/wine_lib.sh"
[ -f "$linux_mendkit" ] || { fail "no $linux_mendkit (build the linux preset)"; finish; }
record='HKLM\Software\Larkmoor Ltd\Installs\TK2009'
game="$WINEPREFIX/drive_c/game"
unattended() { # PATCH: the exit status; the debug log goes to $work/records
  WINEDEBUG=-all,+debugstr timeout 120 "$wine" "$1" -install_patch_data -install_folder 'C:\game' \
    </dev/null >/dev/null 2>"$work/trace"
  local status=$?
  python3 "$here/debug_records.py" wine "$work/trace" "$work/records"
  return $status
}
change() { printf '%s' "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }

old="$work/old" new="$work/new"
mkdir -p "$old/data"
cp "$sample/installed/tk.exe" "$old/tk.exe" && printf 'partner a 9.0.4' >"$old/tk_a.exe"
head -c 150000 /dev/urandom >"$old/data/big.bin"
printf 'kept\n' >"$old/same.txt"
cp -r "$old" "$new"
cp "$sample/update/tk.exe" "$new/tk.exe" && printf 'partner a 9.1.0' >"$new/tk_a.exe"
change "$new/data/big.bin" 70000 "changed in 9.1.0"
"$linux_mendkit" -pack_patch_data -patch_base "$mendkit" -patch_folder "$new" -block_pause_ms 0 \
  -patch_executable tk.exe -application_patch_version 9.1.0 -patcher_name "$work/patch.exe" \
  -compress_level 19 -delta_from "$old" </dev/null >"$work/out" 2>&1
expect_eq "packed onto the Windows program" "$?" "0"
expected="$work/expected" && cp -r "$new" "$expected" && rm "$expected/tk_a.exe"

echo "# the old version: patched, then current"
rm -rf "$game" && cp -r "$old" "$game" && reg32 delete "$record" /f >/dev/null
unattended "$work/patch.exe"
expect_eq "exit code" "$?" "0"
expect_installed "the new version byte for byte" "$expected" "$game"
expect_eq "the other executable removed" "$(presence "$game/tk_a.exe")" "absent"
unattended "$work/patch.exe"
expect_eq "again: exit code" "$?" "0"
expect_contains "again: already current" "$(cat "$work/records")" 'Already current: \data\big.bin'
expect_installed "again: the new version byte for byte" "$expected" "$game"

echo "# a partner's installation: its executable under the application's name"
rm -rf "$game" && cp -r "$old" "$game" && mv "$game/tk_a.exe" "$game/tk.exe"
reg32 delete "$record" /f >/dev/null && reg32 add "$record" /v Partner /d a /f >/dev/null
unattended "$work/patch.exe"
expect_eq "partner: exit code" "$?" "0"
cmp -s "$new/tk_a.exe" "$game/tk.exe" && pass "partner: its new executable as tk.exe" ||
  fail "partner: tk.exe is not the partner's new executable"
cmp -s "$new/data/big.bin" "$game/data/big.bin" && pass "partner: data patched" ||
  fail "partner: data not patched"

echo "# one changed byte: exit 19, nothing written"
rm -rf "$game" && cp -r "$old" "$game" && reg32 delete "$record" /f >/dev/null
change "$game/data/big.bin" 9 "!"
before=$(snapshot "$game")
unattended "$work/patch.exe"
expect_eq "changed byte: exit code" "$?" "19"
expect_contains "changed byte: said" "$(cat "$work/records")" "it differs from the version this patch was made for"
expect_eq "changed byte: files unchanged" "$(snapshot "$game")" "$before"
finish
