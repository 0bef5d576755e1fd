#!/usr/bin/env bash
# The main job on the bundled sample: sets up a fresh machine, builds the
# native program, makes a sample installation of version 9.0.4, packs the
# sample update as 9.1.0 into a patch executable, and installs it by pressing
# Update on the console (an empty line).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" linux

# A registry store and a Program Files folder of the demonstration's own
# keep it away from the machine's real ones.
demo="$root/build/demo"
rm -rf "$demo"
export MENDKIT_REGISTRY_DIR="$demo/registry" MENDKIT_PROGRAM_FILES="$demo/programs"
installation="$MENDKIT_PROGRAM_FILES/Larkmoor/Tarnwick 2009"
mkdir -p "$installation"
cp "$root/sample/installed/tk.exe" "$installation/tk.exe"
echo
echo "== A sample installation of version 9.0.4 in $installation"

patch="$demo/TK2009 9.1.0 Patch"
echo
echo "== Packing $root/sample/update as 9.1.0"
"$root/build/linux/src/mendkit" -pack_patch_data \
  -patch_folder "$root/sample/update" -patch_executable tk.exe \
  -application_patch_version 9.1.0 -patcher_name "$patch" </dev/null

echo
echo "== Starting the patch executable and pressing Update"
printf '\n' | "$patch"
echo
echo "== The installation now holds:"
(cd "$installation" && find . -type f | sort)
