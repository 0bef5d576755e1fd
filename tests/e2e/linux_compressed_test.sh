#!/usr/bin/env bash
# End to end on Linux: patches with compressed data blocks (-compress_level)
# install unattended byte for byte, damaged blocks end the run with exit 13
# and change nothing, and a default pack writes the very payload of the
# packer before compressed blocks.
# Usage: linux_compressed_test.sh MENDKIT SAMPLE WORK
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
use_own_names "$@"
source "$here/install_lib.sh"
mendkit=$1 sample=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
umask 022
export MENDKIT_REGISTRY_DIR="$work/registry" MENDKIT_PROGRAM_FILES="$work/programs"
folder="$work/programs/Larkmoor/Tarnwick 2009"
record_key="$work/registry/HKEY_LOCAL_MACHINE/SOFTWARE/LARKMOOR LTD/INSTALLS/TK2009/.key"
# The packer holds its program file while it copies it: a copy of our own.
cp "$mendkit" "$work/packer"
pack() { # FOLDER OUTPUT [OPTION VALUE]...
  local tree=$1 output=$2
  shift 2
  "$work/packer" -pack_patch_data -patch_folder "$tree" -patch_executable tk.exe \
    -application_patch_version 9.1.0 -block_pause_ms 0 -patcher_name "$output" "$@" \
    </dev/null >"$work/out" 2>&1
}
unattended() { "$1" -install_patch_data </dev/null >"$work/out" 2>"$work/err"; }
fresh_installation() {
  make_installation "$folder" "$sample/installed/tk.exe" && rm -rf "$work/registry"
}

echo "# a default pack writes the payload of the packer before compressed blocks"
pack "$sample/update" "$work/sample patch"
# The sample's payload as the packer wrote it before -compress_level existed.
expect_eq "default pack: payload as before" "$(payload_of "$work/sample patch" | md5sum)" \
  "43109b5a9443abb367f10a2ac2cd675b  -"
pack "$sample/update" "$work/sample patch 0" -compress_level 0
cmp -s "$work/sample patch" "$work/sample patch 0" && pass "-compress_level 0: the same patch" ||
  fail "-compress_level 0 wrote another patch"

echo "# a level other than one digit ends an unattended pack with exit 1, writing nothing"
for level in 10 x -1 ""; do
  pack "$sample/update" "$work/refused patch" -compress_level "$level"
  expect_eq "level [$level]: exit code" "$?" "1"
  expect_contains "level [$level]: said" "$(cat "$work/out")" "Invalid compression level"
  expect_eq "level [$level]: no patch" "$(presence "$work/refused patch")" "absent"
done

echo "# a compressed patch installs unattended, byte for byte"
make_update "$work/update" "$sample/update/tk.exe" $'caf\xe9.txt'
seq 1 8000 >"$work/update/data/counts.txt"  # four blocks that compress well
pack "$work/update" "$work/raw patch"
pack "$work/update" "$work/patch" -compress_level 6
expect_eq "packed: exit code" "$?" "0"
compressed=$(python3 "$here/payload_blocks.py" count "$work/patch")
[ "${compressed:-0}" -ge 5 ] && pass "$compressed compressed blocks" ||
  fail "too few compressed blocks: [$compressed]"
[ "$(stat -c %s "$work/patch")" -lt $(($(stat -c %s "$work/raw patch") - 20000)) ] &&
  pass "smaller than the raw patch" || fail "not smaller than the raw patch"
fresh_installation
unattended "$work/patch"
expect_eq "exit code" "$?" "0"
expect_installed "every file installed byte for byte" "$work/update" "$folder"
grep -a -q -F 9.1.0 "$record_key" 2>/dev/null && pass "record holds 9.1.0" ||
  fail "record lacks 9.1.0"

echo "# a damaged compressed block: exit 13, nothing written"
for damage in flip-data clear-flag past-end inflate-10001 cut; do
  python3 "$here/payload_blocks.py" damage "$work/patch" "$work/damaged" "$damage"
  fresh_installation
  before=$(snapshot "$folder")
  unattended "$work/damaged"
  expect_eq "$damage: exit code" "$?" "13"
  expect_eq "$damage: files unchanged" "$(snapshot "$folder")" "$before"
  expect_eq "$damage: no record" "$(presence "$record_key")" "absent"
done

finish
