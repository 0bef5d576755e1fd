#!/usr/bin/env bash
# Builds the Windows release patch on Linux: the native packer packs a folder
# onto the 32-bit release program (-patch_base), so a Linux build pipeline
# makes the very patch a Windows packer would.
# Usage: build_windows_patch.sh FOLDER VERSION [OUTPUT]
#   e.g. scripts/build_windows_patch.sh sample/update 9.1.0 "build/TK2009 9.1.0 Patch.exe"
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folder=$(realpath "$1") version=$2
output=$(realpath -m "${3:-$root/build/TK2009 $version Patch.exe}")
"$root/scripts/build.sh" linux win32
# -block_pause_ms 0: nobody waits at a console here, so pack at disk speed.
"$root/build/linux/src/mendkit" -pack_patch_data -patch_folder "$folder" \
  -patch_executable tk.exe -application_patch_version "$version" \
  -patch_base "$root/build/win32/src/mendkit.exe" -patcher_name "$output" \
  -block_pause_ms 0 </dev/null >/dev/null ||
  { echo "packing failed: run the command without >/dev/null to see why" >&2; exit 1; }
echo "$output"
