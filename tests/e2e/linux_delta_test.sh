#!/usr/bin/env bash
# End to end on Linux: a delta patch (-delta_from) turns an installation of
# the old version into the new one byte for byte and, run again, finds it
# current; an installation that differs from the old version is refused
# before the first write (exit 19); a damaged delta is caught by the
# payload check (exit 13); a tree of 2,000 files with 20 changed carries 20.
# Usage: linux_delta_test.sh MENDKIT SAMPLE WORK
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
use_own_names "$@"
source "$here/install_lib.sh"
mendkit=$1 sample=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
umask 022
export MENDKIT_REGISTRY_DIR="$work/registry" MENDKIT_PROGRAM_FILES="$work/programs"
record_key="$work/registry/HKEY_LOCAL_MACHINE/SOFTWARE/LARKMOOR LTD/INSTALLS/TK2009/.key"
cp "$mendkit" "$work/packer"
pack() { # NEW OLD OUTPUT [OPTION VALUE]...
  local tree=$1 base=$2 output=$3
  shift 3
  "$work/packer" -pack_patch_data -patch_folder "$tree" -patch_executable tk.exe \
    -application_patch_version 9.1.0 -block_pause_ms 0 -patcher_name "$output" \
    -delta_from "$base" -log "$work/pack.log" "$@" </dev/null >"$work/out" 2>&1
}
install() { # PATCH FOLDER
  timeout 60 "$1" -install_patch_data -install_folder "$2" -log "$work/install.log" \
    </dev/null >"$work/out" 2>"$work/err"
}
final_text() { grep '^status 1: ' "$work/out" | tail -n1; }
# change FILE AT TEXT: TEXT written over FILE's bytes from AT on.
change() { printf '%s' "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }

# The old version as the publisher keeps it, and the new one: changed files
# (a few bytes apart, one grown), unchanged ones, a new one, one dropped.
old="$work/old" new="$work/new"
mkdir -p "$old/data/deep" "$old/bin"
cp "$sample/installed/tk.exe" "$old/tk.exe"
head -c 300000 /dev/urandom >"$old/data/big.bin"
head -c 70001 /dev/urandom >"$old/data/deep/mid.bin"
head -c 40000 /dev/urandom >"$old/bin/tool.dll"
printf 'kept 9.0.4\n' >"$old/readme.txt"
printf 'dropped\n' >"$old/dropped.txt"
cp -r "$old" "$new" && rm "$new/dropped.txt"
cp "$sample/update/tk.exe" "$new/tk.exe"
change "$new/data/big.bin" 1000 "nine point one"
change "$new/data/big.bin" 250000 "and here"
change "$new/data/deep/mid.bin" 70000 "grown at its end"
change "$new/bin/tool.dll" 20000 "v9.1"
printf 'new in 9.1.0\n' >"$new/added.txt"

echo "# the pack: unchanged files left out, changed ones as deltas, the dropped one named"
pack "$new" "$old" "$work/patch" -compress_level 19
expect_eq "packed: exit code" "$?" "0"
expect_eq "packed: carried" "$(final_text)" "status 1: Completed - 5 files added to patch executable"
log=$(cat "$work/pack.log")
expect_contains "readme left out" "$log" 'Unchanged, not carried: \\readme.txt'
expect_contains "dropped file named" "$log" 'left in place: \\dropped.txt'
expect_contains "a changed file as a delta" "$log" 'carried as a delta of'
expect_not_contains "the executable never a delta" "$log" 'delta of * bytes: \\tk.exe'

echo "# a delta patch at level 0 is refused, writing nothing"
pack "$new" "$old" "$work/level0" -compress_level 0
expect_eq "level 0: exit code" "$?" "1"
expect_contains "level 0: said" "$(final_text)" \
  "Unable to make a delta patch: -delta_from needs a -compress_level from 1 to 22"
expect_eq "level 0: no patch" "$(presence "$work/level0")" "absent"

echo "# installed over the old version: the new version byte for byte, then current"
game="$work/game"
fresh() { rm -rf "$game" "$work/registry" && cp -r "$old" "$game"; }
fresh
install "$work/patch" "$game"
expect_eq "exit code" "$?" "0"
first=$(final_text)
expect_installed "every file as the new version" "$new" "$game"
expect_eq "dropped file left in place" "$(presence "$game/dropped.txt")" "present"
grep -a -q -F 9.1.0 "$record_key" 2>/dev/null && pass "record holds 9.1.0" || fail "record lacks 9.1.0"
install "$work/patch" "$game"
expect_eq "again: exit code" "$?" "0"
expect_eq "again: the same final text" "$(final_text)" "$first"
expect_contains "again: already current" "$(cat "$work/install.log")" 'Already current: \\data\\big.bin'
expect_installed "again: every file as the new version" "$new" "$game"

echo "# an installation that is not the old version: exit 19, nothing written"
refused() { # NAME: after the installation was made to differ
  local before
  before=$(snapshot "$game")
  install "$work/patch" "$game"
  expect_eq "$1: exit code" "$?" "19"
  expect_eq "$1: said" "$(final_text)" "status 1: Unable to update $game/data/deep/mid.bin: it differs from the version this patch was made for"
  expect_eq "$1: files unchanged" "$(snapshot "$game")" "$before"
  expect_eq "$1: no record" "$(presence "$record_key")" "absent"
}
fresh && change "$game/data/deep/mid.bin" 7 "!"
refused "one changed byte"
fresh && truncate -s -1 "$game/data/deep/mid.bin"
refused "one byte shorter"
fresh && rm "$game/data/deep/mid.bin"
refused "missing"

echo "# a byte flipped in a delta record's stored bytes: exit 13 by the payload check"
cp "$work/patch" "$work/damaged"
python3 - "$work/damaged" "$(marker_offset "$work/patch")" <<'PY' || fail "no delta record found"
import struct, sys
path, at = sys.argv[1], int(sys.argv[2])
data = bytearray(open(path, "rb").read())
def block(at):  # the block's content offset and length (stream flag off)
    return at + 4, struct.unpack_from("<I", data, at)[0] & 0x7FFFFFFF
for _ in range(7):  # header and count
    start, n = block(at); at = start + n
while at < len(data):
    start, n = block(at); at = start + n          # name
    start, n = block(at); at = start + n          # count
    blocks = struct.unpack_from("<I", data, start)[0]
    if n == 64:                                   # a delta record
        first, length = block(at)
        data[first + length // 2] ^= 0x10
        open(path, "wb").write(data)
        sys.exit(0)
    for _ in range(blocks):
        start, n = block(at); at = start + n
sys.exit(1)
PY
fresh
before=$(snapshot "$game")
install "$work/damaged" "$game"
expect_eq "damaged delta: exit code" "$?" "13"
expect_eq "damaged delta: files unchanged" "$(snapshot "$game")" "$before"

echo "# 2,000 files, 20 of them changed: the patch carries the 20"
many_old="$work/many-old" many_new="$work/many-new"
# No application executable among them: that one is always carried whole.
mkdir -p "$many_old"
python3 - "$many_old" <<'PY'
import os, random, sys
random.seed(2009)
for i in range(2000):
    folder = os.path.join(sys.argv[1], "d%02d" % (i % 40))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "f%04d.bin" % i), "wb") as f:
        f.write(random.randbytes(2000 + i))
PY
cp -r "$many_old" "$many_new"
for i in $(seq 0 99 1899); do change "$many_new/d$(printf %02d $((i % 40)))/f$(printf %04d "$i").bin" 100 "new"; done
pack "$many_new" "$many_old" "$work/many-patch" -compress_level 3
expect_eq "2,000 files: carried" "$(final_text)" "status 1: Completed - 20 files added to patch executable"
rm -rf "$game" "$work/registry" && cp -r "$many_old" "$game" && cp "$old/tk.exe" "$game/"
install "$work/many-patch" "$game"
expect_eq "2,000 files: exit code" "$?" "0"
expect_installed "2,000 files: installed" "$many_new" "$game"
finish
