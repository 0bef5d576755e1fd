#!/usr/bin/env bash
# The whole test suite: builds all three targets, runs the native tests (which
# include checks of the built Windows programs), then the win64 tests under
# wine64 with a private prefix and display.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/build.sh" linux win64 win32 || exit 1

status=0
echo "== native tests"
ctest --preset linux -j "$(nproc)" || status=1
echo "== benchmark, quick size (it checks that the benchmark runs, not how fast)"
"$root/bench/run.sh" --quick --mendkit "$root/build/linux/src/mendkit" \
  --out "$root/build/bench/quick.md" || status=1
echo "== Windows tests under wine64"
# No test runs twice: a test that fails once is a defect to find and fix.
"$root/scripts/with-wine.sh" "$root/build/win64/wineprefix" ctest --preset win64 || status=1
exit $status
