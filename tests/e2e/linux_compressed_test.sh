#!/usr/bin/env bash
# End to end on Linux: compressed patches (-compress_level) install
# unattended byte for byte, a damaged payload ends the run with exit 13 and
# changes nothing, and a default pack writes the very payload of the packer
# before compressed payloads.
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

echo "# a default pack writes the payload of the packer before compressed payloads"
pack "$sample/update" "$work/sample patch"
# The sample's payload as the packer wrote it before -compress_level existed.
expect_eq "default pack: payload as before" "$(payload_of "$work/sample patch" | md5sum)" \
  "43109b5a9443abb367f10a2ac2cd675b  -"
pack "$sample/update" "$work/sample patch 0" -compress_level 0
cmp -s "$work/sample patch" "$work/sample patch 0" && pass "-compress_level 0: the same patch" ||
  fail "-compress_level 0 wrote another patch"

echo "# a level other than 0 to 22 ends an unattended pack with exit 1, writing nothing"
for level in 23 x -1 007 ""; do
  pack "$sample/update" "$work/refused patch" -compress_level "$level"
  expect_eq "level [$level]: exit code" "$?" "1"
  expect_contains "level [$level]: said" "$(cat "$work/out")" "Invalid compression level"
  expect_eq "level [$level]: no patch" "$(presence "$work/refused patch")" "absent"
done

echo "# a compressed patch installs unattended, byte for byte"
make_update "$work/update" "$sample/update/tk.exe" $'caf\xe9.txt'
seq 1 8000 >"$work/update/data/counts.txt"  # four blocks that compress well
pack "$work/update" "$work/raw patch"
pack "$work/update" "$work/patch" -compress_level 19
expect_eq "packed: exit code" "$?" "0"
payload_of "$work/patch" | grep -q -a ZST1 && pass "one compressed stream" ||
  fail "no compressed stream in the patch"
[ "$(stat -c %s "$work/patch")" -lt $(($(stat -c %s "$work/raw patch") - 20000)) ] &&
  pass "smaller than the raw patch" || fail "not smaller than the raw patch"
fresh_installation
unattended "$work/patch"
expect_eq "exit code" "$?" "0"
expect_installed "every file installed byte for byte" "$work/update" "$folder"
grep -a -q -F 9.1.0 "$record_key" 2>/dev/null && pass "record holds 9.1.0" ||
  fail "record lacks 9.1.0"

echo "# a damaged compressed payload: exit 13, nothing written"
offset=$(marker_offset "$work/patch")
size=$(stat -c %s "$work/patch")
# damaged KIND TENTHS: a bit flipped, or the patch cut, that far into its payload.
damaged() {
  cp "$work/patch" "$work/damaged"
  local at=$((offset + (size - offset) * $2 / 10))
  if [ "$1" = cut ]; then
    truncate -s "$at" "$work/damaged"
  else
    python3 - "$work/damaged" "$at" <<'PY'
import sys
with open(sys.argv[1], "r+b") as f:
    f.seek(int(sys.argv[2]))
    byte = f.read(1)[0]
    f.seek(int(sys.argv[2]))
    f.write(bytes([byte ^ 0x10]))
PY
  fi
}
for damage in "flip 1" "flip 3" "flip 5" "flip 9" "cut 5"; do
  damaged $damage
  fresh_installation
  before=$(snapshot "$folder")
  unattended "$work/damaged"
  expect_eq "$damage: exit code" "$?" "13"
  expect_eq "$damage: files unchanged" "$(snapshot "$folder")" "$before"
  expect_eq "$damage: no record" "$(presence "$record_key")" "absent"
done

finish
