#!/usr/bin/env bash
# The whole benchmark in one command: data sets, the Linux program against
# cp -r and cat on the same disk, memory, start-up and (with --wine) the
# win64 program installing unattended under wine64 against wine64's own
# xcopy /E. Prints one table and writes it to --out (default
# build/bench/results.md). See docs/performance.md.
# Usage: bench/run.sh [--quick] [--out FILE] [--mendkit PATH] [--runs N] [--profile]
#                     [--wine [--mendkit-win64 EXE] [--mkdriver EXE]]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec python3 "$here/bench.py" "$@"
