#!/usr/bin/env bash
# Compressed patches on wine64's own DLLs against gzip, pigz, the raw patch
# and (with --wine) wine64's xcopy. See bench/compression.py and
# docs/performance.md.
# Usage: bench/compression.sh [--runs N] [--wine] [--work DIR] [--mendkit PATH]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec python3 "$here/compression.py" "$@"
