#!/usr/bin/env bash
# Sets up a fresh machine, builds the native program, packs the bundled
# sample update unattended into a patch executable, and starts that patch
# once to show how it comes up as an installer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" linux

demo="$root/build/demo"
patch="$demo/TK2009 9.1.0 Patch"
mkdir -p "$demo"
echo
echo "== Packing $root/sample/update"
"$root/build/linux/src/mendkit" -pack_patch_data \
  -patch_folder "$root/sample/update" -patch_executable tk.exe \
  -application_patch_version 9.1.0 -patcher_name "$patch" </dev/null
echo
echo "== The patch executable is $patch ($(stat -c %s "$patch") bytes). Started, it reads:"
# Its own registry store and Program Files folder keep the demonstration
# away from the machine's real ones.
echo exit | MENDKIT_REGISTRY_DIR="$demo/registry" MENDKIT_PROGRAM_FILES="$demo/programs" "$patch"
