#!/usr/bin/env bash
# Configures and builds the given targets (default: all three).
# Usage: build.sh [linux|win64|win32]...
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(linux win64 win32)
for target in "${targets[@]}"; do
  extra=()
  # The native build also tests the programs of the other two builds.
  [ "$target" = linux ] && extra=(-DMENDKIT_CHECK_ARTIFACTS=ON)
  cmake --preset "$target" "${extra[@]}" >/dev/null
  cmake --build --preset "$target" -j "$(nproc)"
done
