#!/usr/bin/env bash
# End to end under wine64 and Xvfb: a patch made by the win64 packer, one
# whose payload the Linux packer wrote, and both again compressed
# (-compress_level), install through the real dialog into
# a 9.0.4 installation in the 32-bit Program Files folder (files, the
# installation record, the debug log). Needs WINEPREFIX and DISPLAY
# (scripts/with-wine.sh).
# Usage: windows_install_test.sh MENDKIT_EXE MKDRIVER_EXE LINUX_MENDKIT SAMPLE WORK
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/install_lib.sh"
mendkit=$1 driver=$2 linux_mendkit=$3 sample=$4 work=$5
source "$here/wine_lib.sh"

# The 64-bit program keeps the application where the 32-bit release program
# does: in the 32-bit Program Files folder, with the record in the 32-bit view.
win_folder='C:\Program Files (x86)\Larkmoor\Tarnwick 2009'
folder="$WINEPREFIX/drive_c/Program Files (x86)/Larkmoor/Tarnwick 2009"
record='HKLM\Software\Larkmoor Ltd\Installs\TK2009'
title="TK2009 9.1.0 Patch Installer"
# Wine keeps Unix names in UTF-8 (caf\xc3\xa9.txt); the program sees them in
# the ANSI code page 1252, as "caf\xe9.txt", in its records and payload.
cafe=$'caf\xe9.txt'

fresh_installation() {
  make_installation "$folder" "$sample/installed/tk.exe"
  reg32 delete "$record" /f >/dev/null
}

# install_through_dialog PATCH NAME: starts the patch, checks the dialog,
# presses Update and waits for the completion text; the debug log goes to
# $work/NAME.records.
install_through_dialog() {
  local patch=$1 name=$2 pid
  WINEDEBUG=-all,+debugstr "$wine" "$patch" >/dev/null 2>"$work/$name.trace" &
  pid=$!
  if drive wait "$title" 20000 >/dev/null; then
    pass "$name: installer dialog"
  else
    fail "$name: no installer dialog"
  fi
  expect_eq "$name: title line" "$(drive text "$title" "$IDC_TITLE_LINE")" "$title"
  expect_eq "$name: folder" "$(drive text "$title" "$IDC_FOLDER_FIELD")" " $win_folder"
  expect_eq "$name: status line 1" "$(drive text "$title" "$IDC_STATUS_LINE1")" "Update version: 9.1.0"
  expect_eq "$name: status line 2" "$(drive text "$title" "$IDC_STATUS_LINE2")" "Tarnwick 2009 version: 9.0.4"
  expect_eq "$name: Update enabled" "$(drive enabled "$title" "$IDOK")" "1"
  drive click "$title" "$IDOK" >/dev/null
  expect_eq "$name: completion text" \
    "$(drive text "$title" "$IDC_STATUS_LINE1" --expect "Completed - 10 files updated." --timeout 60000)" \
    "Completed - 10 files updated."
  # The run's last texts, not ones the throttle held back on the way.
  expect_eq "$name: status line 2 at the end" "$(drive text "$title" "$IDC_STATUS_LINE2")" ""
  expect_eq "$name: Update stays disabled" "$(drive enabled "$title" "$IDOK")" "0"
  drive close "$title" >/dev/null
  ended_within "$pid" 15 || fail "$name: installer did not close"
  python3 "$here/debug_records.py" wine "$work/$name.trace" "$work/$name.records"
}

# check_installed NAME: the files, the record and the debug log of a run.
check_installed() {
  local name=$1 query
  expect_installed "$name: every file installed byte for byte" "$work/update" "$folder"
  expect_eq "$name: other partner's executable removed" "$(presence "$folder/tk_b.exe")" "absent"
  query=$(reg32 query "$record")
  expect_contains "$name: record holds the version" "$query" "Version    REG_SZ    9.1.0"
  expect_contains "$name: record holds the folder" "$query" "Path    REG_SZ    $win_folder"
  expect_records "$name: debug log" "$work/$name.records" \
    "$(golden_records "$win_folder" '\' start installed)"
}

echo "# a patch from the win64 packer installs"
make_update "$work/update" "$sample/update/tk.exe" $'caf\xc3\xa9.txt'
# Two blocks that compress well.
seq 1 6000 | head -c 20001 >"$work/update/data/20001.bin"
pid=$(start "$mendkit" -pack_patch_data -patch_folder "$(winpath "$work/update")" \
  -patch_executable tk.exe -application_patch_version 9.1.0 \
  -patcher_name "$(winpath "$work/patch.exe")")
ended_within "$pid" 60 || fail "unattended pack did not exit"
fresh_installation
install_through_dialog "$work/patch.exe" windows
check_installed windows

echo "# a payload the Linux packer wrote installs from the win64 program"
if [ ! -x "$linux_mendkit" ]; then
  fail "no Linux program at $linux_mendkit (build the linux preset first)"
  finish
fi
# The same tree as the Linux program sees it: the name in the ANSI bytes.
cp -a "$work/update" "$work/linux update"
mv "$work/linux update/"$'caf\xc3\xa9.txt' "$work/linux update/$cafe"
"$linux_mendkit" -pack_patch_data -patch_folder "$work/linux update" -patch_executable tk.exe \
  -application_patch_version 9.1.0 -patcher_name "$work/linux-patch" </dev/null >/dev/null 2>&1
if cmp -s <(payload_of "$work/patch.exe") <(payload_of "$work/linux-patch"); then
  pass "both packers write the same payload"
else
  fail "the packers' payloads differ"
fi
# The marker of a copy of the program, stamped with the copy's length, then
# the payload appended: how the packer itself makes a patch.
combined="$work/combined patch.exe"
cp "$mendkit" "$combined"
marker_at=$(grep -abo -m1 'patch update data 00000000' "$combined" | head -n1 | cut -d: -f1)
printf 'z%8X' "$(stat -c %s "$combined")" |
  dd of="$combined" bs=1 seek=$((marker_at + 17)) conv=notrunc status=none
payload_of "$work/linux-patch" >>"$combined"
expect_eq "stamped offset" "$(marker_offset "$combined")" "$(stat -c %s "$mendkit")"
fresh_installation
install_through_dialog "$combined" combined
check_installed combined

# expect_compressed NAME PATCH: the patch carries its files in one compressed stream.
expect_compressed() {
  payload_of "$2" | grep -q -a ZST1 && pass "$1: one compressed stream" ||
    fail "$1: no compressed stream"
}

echo "# a compressed patch from the win64 packer installs"
pid=$(start "$mendkit" -pack_patch_data -patch_folder "$(winpath "$work/update")" \
  -patch_executable tk.exe -application_patch_version 9.1.0 -compress_level 19 \
  -patcher_name "$(winpath "$work/compressed.exe")")
ended_within "$pid" 60 || fail "unattended compressed pack did not exit"
expect_compressed "win64 packer" "$work/compressed.exe"
fresh_installation
install_through_dialog "$work/compressed.exe" compressed
check_installed compressed

echo "# a compressed payload the Linux packer wrote onto the win64 program installs"
# A Windows base takes only ASCII names from the Linux packer.
cp -a "$work/update" "$work/ascii update"
mv "$work/ascii update/"$'caf\xc3\xa9.txt' "$work/ascii update/cafe.txt"
"$linux_mendkit" -pack_patch_data -patch_folder "$work/ascii update" -patch_executable tk.exe \
  -application_patch_version 9.1.0 -patch_base "$mendkit" -compress_level 19 \
  -patcher_name "$work/based.exe" </dev/null >"$work/based.out" 2>&1
expect_eq "packed onto the win64 program: exit code" "$?" "0"
expect_compressed "-patch_base" "$work/based.exe"
fresh_installation
install_through_dialog "$work/based.exe" based
expect_installed "based: every file installed byte for byte" "$work/ascii update" "$folder"
expect_contains "based: record holds the version" "$(reg32 query "$record")" \
  "Version    REG_SZ    9.1.0"

finish
