#!/usr/bin/env bash
# End to end on Linux: a volume too small or short of inodes refuses the
# update before anything is written, and a run killed at any moment leaves
# every file whole and the record old until a run completes, for a patch of
# whole files and for a delta patch.
# Usage: linux_preflight_test.sh MENDKIT SAMPLE WORK
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
# Small volumes are tmpfs mounts in a mount namespace of the test's own (and
# a network namespace, for the "is it running" name); without one the
# volume cases cannot be staged, which the output says.
if [ -z "${MENDKIT_E2E_OWN_MOUNTS:-}" ] && unshare -rmn true 2>/dev/null; then
  MENDKIT_E2E_OWN_MOUNTS=1 MENDKIT_E2E_OWN_NAMES=1 exec unshare -rmn bash "$0" "$@"
fi
source "$here/install_lib.sh"
mendkit=$1 sample=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
umask 022
export MENDKIT_REGISTRY_DIR="$work/registry" MENDKIT_PROGRAM_FILES="$work/programs"
cp "$mendkit" "$work/packer"

pack() { # FOLDER OUTPUT [OPTION VALUE]...
  local folder=$1 output=$2
  shift 2
  "$work/packer" -pack_patch_data -patch_folder "$folder" -patch_executable tk.exe -block_pause_ms 0 \
    -application_patch_version 9.1.0 -patcher_name "$output" "$@" </dev/null >"$work/out" 2>&1
}
install() { # PATCH FOLDER: the exit status of an unattended install into FOLDER
  timeout 60 "$1" -install_patch_data -install_folder "$2" </dev/null >"$work/out" 2>"$work/err"
}
random_file() { head -c "$2" /dev/urandom >"$1"; }
temporaries() { find "$1" -name '~mk*.tmp' | wc -l; }

echo "# a volume without room, or without inodes, changes nothing"
if [ -n "${MENDKIT_E2E_OWN_MOUNTS:-}" ]; then
  # name, tmpfs options, old file size, new file size, files
  cases=("bytes size=24m 2097152 8388608 5" "inodes size=64m,nr_inodes=24 1024 1024 30")
  for spec in "${cases[@]}"; do
    read -r name options old new count <<<"$spec"
    disk="$work/disk-$name" update="$work/update-$name"
    mkdir -p "$disk" "$update" && mount -t tmpfs -o "$options" "mk-$name" "$disk"
    mkdir -p "$disk/game" && cp "$sample/installed/tk.exe" "$disk/game/tk.exe"
    cp "$sample/update/tk.exe" "$update/tk.exe"
    for i in $(seq 1 5); do random_file "$disk/game/f$i.bin" "$old"; done
    for i in $(seq 1 "$count"); do random_file "$update/f$i.bin" "$new"; done
    pack "$update" "$work/patch-$name"
    before=$(snapshot "$disk/game")
    install "$work/patch-$name" "$disk/game"
    expect_eq "$name: exit code" "$?" "18"
    expect_contains "$name: said why" "$(cat "$work/err")" \
      $'Not enough free disk space to install this update.\nNeeded: '
    expect_eq "$name: the installation byte for byte as before" "$(snapshot "$disk/game")" "$before"
    expect_eq "$name: no record" "$(presence "$work/registry")" "absent"
  done
else
  echo "# (no mount namespace here: the small volumes are not staged)"
fi

# kill_sweep LABEL PATCH OLD UPDATE: runs of PATCH over an installation of
# OLD killed at random moments leave every file old or new, the record old
# until a run completes, and a run after them installs UPDATE.
kill_sweep() {
  local label=$1 patch=$2 old=$3 update=$4 game="$work/kill/game"
  local files kill runner new file name torn=0 early=0 recorded=0 partial=0
  files=$(ls "$update" | wc -l)
  fresh() { rm -rf "$game" "$work/registry" && mkdir -p "$game" && cp -p "$old"/* "$game/"; }
  fresh
  RANDOM=2009
  record_key="$work/registry/HKEY_LOCAL_MACHINE/SOFTWARE/LARKMOOR LTD/INSTALLS/TK2009/.key"
  for kill in $(seq 1 12); do
    "$patch" -install_patch_data -install_folder "$game" </dev/null >/dev/null 2>&1 &
    runner=$!
    sleep "$(printf '0.%03d' $((RANDOM % 70)))"
    { kill -9 "$runner" && wait "$runner"; } 2>/dev/null
    new=0
    for file in "$update"/*; do
      name=${file##*/}
      if cmp -s "$file" "$game/$name"; then
        new=$((new + 1))
      elif ! cmp -s "$old/$name" "$game/$name"; then
        torn=$((torn + 1))
      fi
    done
    [ "$new" -gt 0 ] && [ "$new" -lt "$files" ] && partial=$((partial + 1))
    echo "# $label, kill $kill: $new of $files files new"
    # The record may name the new version only once every file is in place.
    if grep -a -q -F 9.1.0 "$record_key" 2>/dev/null; then
      recorded=$((recorded + 1))
      [ "$new" -eq "$files" ] || early=$((early + 1))
      fresh
    fi
  done
  expect_eq "$label: no torn file after 12 kills" "$torn" "0"
  expect_eq "$label: the record named 9.1.0 only after a completed run" "$early" "0"
  echo "# ($recorded of 12 runs recorded the update before their kill, $partial stopped midway)"
  install "$patch" "$game"
  expect_eq "$label: the next run completes" "$?" "0"
  expect_installed "$label: after the kills: installed" "$update" "$game"
  expect_eq "$label: no temporary left" "$(temporaries "$game")" "0"
}

echo "# a run killed at any moment: every file whole, the record old until a run completes"
old="$work/kill-old" update="$work/kill-update"
mkdir -p "$old" "$update"
cp "$sample/installed/tk.exe" "$old/tk.exe" && cp "$sample/update/tk.exe" "$update/tk.exe"
for i in $(seq 1 60); do
  random_file "$old/f$i.bin" 262144 && random_file "$update/f$i.bin" 262144
done
pack "$update" "$work/kill-patch"
kill_sweep "whole files" "$work/kill-patch" "$old" "$update"

echo "# the same for a delta patch: each file patched from its old version, or already new"
delta="$work/kill-delta"
cp -r "$old" "$delta" && cp "$sample/update/tk.exe" "$delta/tk.exe"
for i in $(seq 1 60); do
  printf 'changed in 9.1.0' | dd of="$delta/f$i.bin" bs=1 seek=$((i * 4000)) conv=notrunc status=none
done
pack "$delta" "$work/kill-delta-patch" -compress_level 3 -delta_from "$old"
expect_eq "delta patch packed" "$(grep -c 'status 1: Completed - 61 files' "$work/out")" "1"
kill_sweep "delta" "$work/kill-delta-patch" "$old" "$delta"
finish
