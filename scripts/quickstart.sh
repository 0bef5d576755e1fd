#!/usr/bin/env bash
# Sets up a fresh machine, builds the native program and starts it as a
# packer on the bundled sample update.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" linux
echo
"$root/build/linux/src/mendkit" \
  -patch_folder "$root/sample/update" -patch_executable tk.exe \
  -application_patch_version 9.1.0 -patcher_name "$root/build/TK2009 9.1.0 Patch.bin"
