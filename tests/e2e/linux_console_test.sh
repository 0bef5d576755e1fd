#!/usr/bin/env bash
# End to end on Linux: pack the sample with the console program, start the
# patch it made, build again from that patch, and pack onto a full disk.
# Usage: linux_console_test.sh MENDKIT SAMPLE WORK
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
use_own_names "$@"
mendkit=$1 sample=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
# The packer holds its program file exclusively while it copies it: pack
# from a copy of this test's own, so tests running at once never collide.
cp "$1" "$work/mendkit" && mendkit="$work/mendkit"
# A registry store and a Program Files folder of the test's own.
export MENDKIT_REGISTRY_DIR="$work/registry" MENDKIT_PROGRAM_FILES="$work/programs"
pack_options=(-patch_folder "$sample" -patch_executable tk.exe)

echo "# an unattended pack closes the program when it succeeds"
out=$("$mendkit" -pack_patch_data "${pack_options[@]}" -application_patch_version 9.1.0 \
  -patcher_name "$work/p1" </dev/null 2>&1)
expect_eq "unattended pack exit status" "$?" "0"
expect_contains "completion text" "$out" "status 1: Completed - 5 files added to patch executable"
expect_eq "payload starts after the program" "$(marker_offset "$work/p1")" "$(stat -c %s "$mendkit")"

echo "# the patch starts as an installer"
out=$(echo exit | "$work/p1" 2>&1)
expect_contains "installer title" "$out" "title: TK2009 9.1.0 Patch Installer"
expect_contains "Update button" "$out" "button: Update (disabled)"
expect_contains "update version shown" "$out" "status 1: Update version: 9.1.0"

echo "# building from a patch executable keeps its old payload before the new one"
"$work/p1" -pack_patch_data "${pack_options[@]}" -application_patch_version 9.2.0 \
  -patcher_name "$work/p2" </dev/null >/dev/null 2>&1
size1=$(stat -c %s "$work/p1")
expect_eq "new offset is the old patch's length" "$(marker_offset "$work/p2")" "$size1"
marker_at=$(grep -abo -m1 'patch update dataz' "$work/p1" | head -n1 | cut -d: -f1)
if cmp -s <(head -c "$size1" "$work/p2" | tail -c +$((marker_at + 27))) \
          <(tail -c +$((marker_at + 27)) "$work/p1") &&
   cmp -s <(head -c "$marker_at" "$work/p2") <(head -c "$marker_at" "$work/p1"); then
  pass "old patch copied unchanged but for its marker"
else
  fail "old patch not copied as it was"
fi
out=$(echo exit | "$work/p2" 2>&1)
expect_contains "second patch loads its own header" "$out" "title: TK2009 9.2.0 Patch Installer"

echo "# a pack whose writes are refused"
out=$(echo exit | "$mendkit" -pack_patch_data "${pack_options[@]}" -patcher_name /dev/full 2>"$work/err")
err=$(cat "$work/err")
expect_contains "disk-full box" "$err" "[stop box] mendkit
Disk full while accessing /dev/full.
[OK]"
expect_not_contains "no completion text" "$out" "Completed"
expect_contains "dialog stays open with its buttons" "$out" "button: Build (enabled)"

echo "# without -patcher_name the patch is named after the program, beside it"
mkdir -p "$work/tools.v2"
cp "$mendkit" "$work/tools.v2/mendkit"
out=$(echo exit | "$work/tools.v2/mendkit" -pack_patch_data "${pack_options[@]}" 2>&1)
expect_contains "derived name completes" "$out" "status 1: Completed - 5 files added to patch executable"
expect_eq "patch beside the program" "$(ls "$work/tools.v2")" "mendkit
mendkit 9.0.0"

finish
