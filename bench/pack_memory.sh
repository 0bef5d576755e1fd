#!/usr/bin/env bash
# Peak memory and time of an unattended pack with the native program, for
# source folders of several sizes: the peak should stay flat, since only the
# program's own file is read whole and file data moves in 10000-byte blocks.
# Usage: bench/pack_memory.sh [MEGABYTES...]   (default: 10 200)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mendkit="$root/build/linux/src/mendkit"
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10 200)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%8s %12s %10s %10s\n' "MB" "peak KiB" "seconds" "blocks"
for mb in "${sizes[@]}"; do
  source="$work/source-$mb"
  mkdir -p "$source/data"
  # Four files that share the size, so no single file dominates.
  for i in 1 2 3 4; do
    head -c $((mb * 1024 * 1024 / 4)) /dev/urandom >"$source/data/part$i.bin"
  done
  cp "$root/sample/update/tk.exe" "$source/"
  /usr/bin/time -f '%M %e' -o "$work/time" "$mendkit" -pack_patch_data -patch_folder "$source" \
    -patch_executable tk.exe -application_patch_version 9.1.0 -patcher_name "$work/patch-$mb" \
    </dev/null >/dev/null
  read -r peak seconds <"$work/time"
  printf '%8s %12s %10s %10s\n' "$mb" "$peak" "$seconds" $(( (mb * 1024 * 1024 + 9999) / 10000 ))
  rm -rf "$source" "$work/patch-$mb"
done
