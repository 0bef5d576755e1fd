#!/usr/bin/env bash
# End to end on Linux: a patch made by the console program installs into a
# sandboxed installation of version 9.0.4 (files, modes, the installation
# record, the debug log), and a damaged patch changes nothing.
# Usage: linux_install_test.sh MENDKIT SAMPLE WORK
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
use_own_names "$@"
source "$here/install_lib.sh"
mendkit=$1 sample=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
# The packer holds its program file exclusively while it copies it: pack
# from a copy of this test's own, so tests running at once never collide.
cp "$1" "$work/mendkit" && mendkit="$work/mendkit"
umask 022
# A registry store and a Program Files folder of the test's own.
export MENDKIT_REGISTRY_DIR="$work/registry" MENDKIT_PROGRAM_FILES="$work/programs"
folder="$work/programs/Larkmoor/Tarnwick 2009"
record_key="$work/registry/HKEY_LOCAL_MACHINE/SOFTWARE/LARKMOOR LTD/INSTALLS/TK2009/.key"
cafe=$'caf\xe9.txt'

# run_patch PATCH RECORDS: presses Update, then Exit; prints the console and
# writes the debug-log records to RECORDS.
run_patch() {
  printf '\nexit\n' | python3 "$here/debug_records.py" receive "$2" -- "$1" 2>&1
}

make_update "$work/update" "$sample/update/tk.exe" "$cafe"
make_installation "$folder" "$sample/installed/tk.exe"
"$mendkit" -pack_patch_data -patch_folder "$work/update" -patch_executable tk.exe \
  -application_patch_version 9.1.0 -patcher_name "$work/patch" </dev/null >/dev/null 2>&1

echo "# a patch cut short inside its last data block changes nothing"
cut_patch="$work/cut patch"
head -c $(($(stat -c %s "$work/patch") - 100)) "$work/patch" >"$cut_patch"
chmod +x "$cut_patch"
before=$(snapshot "$folder")
out=$(run_patch "$cut_patch" "$work/cut.records")
expect_contains "error names the last file" "$out" "status 1: Error reading file block 9"
expect_eq "installation unchanged" "$(snapshot "$folder")" "$before"
expect_eq "no installation record" "$(presence "$record_key")" "absent"
expect_records "debug log of the damaged run" "$work/cut.records" \
  "$(golden_records "$folder" / start 'cut short')"

echo "# the patch installs through the console"
out=$(run_patch "$work/patch" "$work/install.records")
expect_contains "versions shown before" "$out" "status 1: Update version: 9.1.0
status 2: Tarnwick 2009 version: 9.0.4
button: Update (enabled)"
expect_contains "completion text" "$out" "status 1: Completed - 10 files updated."
expect_installed "every file installed byte for byte" "$work/update" "$folder"
while read -r path mode; do
  expect_eq "mode of $path" "$(stat -c %a "$folder/$path")" "$mode"
done <<'MODES'
readme.txt 644
bin/run.sh 755
empty.txt 644
data/20001.bin 644
maps/deep/er 755
MODES
expect_eq "other partner's executable removed" "$(presence "$folder/tk_b.exe")" "absent"
expect_eq "file outside the update kept" "$(cat "$folder/notes.txt")" "kept"
expect_records "debug log of the install run" "$work/install.records" \
  "$(golden_records "$folder" / start installed)"

echo "# the installation record holds the new version and the folder"
# With Program Files elsewhere, only the record's "Path" leads to the folder.
out=$(echo exit | MENDKIT_PROGRAM_FILES="$work/elsewhere" "$work/patch" 2>&1)
expect_contains "folder found through the record" "$out" "folder:  $folder"
expect_contains "recorded version shown" "$out" "status 2: Tarnwick 2009 version: 9.1.0"
for value in Version 9.1.0 Path "$folder"; do
  grep -a -q -F -e "$value" "$record_key" && pass "record holds $value" || fail "record lacks $value"
done

echo "# after a run, Browse to the installation accepts the same update again"
out=$(printf '\nbrowse %s\nexit\n' "$folder/tk.exe" | "$work/patch" 2>&1)
expect_eq "Update disabled by the run, enabled by Browse" \
  "$(echo "$out" | grep -E '^button: Update|^status 1: Completed' | tail -n 3)" \
  "button: Update (disabled)
status 1: Completed - 10 files updated.
button: Update (enabled)"

finish
