#!/usr/bin/env bash
# What the dialog's window costs an unattended install under wine64: the
# same patch installed with a display (Xvfb: the dialog is shown) and without
# one (DISPLAY unset: no window), runs interleaved (each first in every
# other pair), medians; wall time from outside, Wine's process start
# included, and the processor time of the program's Wine process (not the
# wineserver's or the X server's). Two trees: 100 of wine64's own DLLs
# and 2,000 small files (1-16 KiB, seeded), each with tk.exe.
# Usage: bench/window_cost.sh [RUNS]   (after scripts/build.sh linux win64)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-7}
linux=$root/build/linux/src/mendkit exe=$root/build/win64/src/mendkit.exe
work=$root/build/bench/window
rm -rf "$work" && mkdir -p "$work"

dlls=$work/dlls small=$work/small
mkdir -p "$dlls" "$small"
grep -v '^#' "$root/bench/wine_dlls.txt" | grep '\.dll$' | head -n 100 | while read -r name; do
  cp "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/$name" "$dlls/"
done
python3 - "$small" <<'PY'
import os, random, sys
picker = random.Random(2009)
for i in range(2000):
    folder = os.path.join(sys.argv[1], "area%02d" % (i // 100))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "file%04d.bin" % i), "wb") as out:
        out.write(picker.randbytes(picker.randint(1024, 16384)))
PY
for tree in "$dlls" "$small"; do
  cp "$root/sample/update/tk.exe" "$tree/"
  "$linux" -pack_patch_data -patch_base "$exe" -patch_folder "$tree" -patch_executable tk.exe \
    -application_patch_version 9.1.0 -block_pause_ms 0 -patcher_name "$tree.exe" \
    </dev/null >"$work/pack.out" 2>&1
done

export root runs work
exec "$root/scripts/with-wine.sh" "$work/prefix" bash -c '
set -eu
wine=/usr/lib/wine/wine64
export WINEDEBUG=-all
target=$work/target
median() { tr " " "\n" | sort -g | awk "{ v[NR] = \$1 } END { print v[int((NR + 1) / 2)] }"; }
echo "load before: $(uptime)"
for set in dlls small; do
  declare -A times=([window]="" [none]="") cpu=([window]="" [none]="")
  for run in $(seq "$runs"); do
    # Each mode goes first in every other pair: the run before still has
    # data on its way to the disk.
    order="window none"
    [ $((run % 2)) = 0 ] && order="none window"
    for mode in $order; do
      rm -rf "$target" && mkdir -p "$target" && cp "$root/sample/installed/tk.exe" "$target/"
      "$wine" reg delete "HKLM\\Software\\Larkmoor Ltd\\Installs\\TK2009" /f /reg:32 \
        </dev/null >/dev/null 2>&1 || true
      display=$DISPLAY
      [ "$mode" = none ] && unset DISPLAY
      started=$(date +%s%N)
      /usr/bin/time -f "%U %S" -o "$work/cpu" "$wine" "$work/$set.exe" -install_patch_data \
        -install_folder "Z:${target//\//\\}" </dev/null >"$work/install.out" 2>&1 ||
        { echo "$set $mode: exit $?" >&2; exit 1; }
      ended=$(date +%s%N)
      export DISPLAY=$display
      times[$mode]+="$(( (ended - started) / 1000000 )) "
      cpu[$mode]+="$(awk "{ printf \"%d\", (\$1 + \$2) * 1000 }" "$work/cpu") "
    done
  done
  files=$(find "$work/$set" -type f | wc -l) bytes=$(du -sb "$work/$set" | cut -f1)
  with=$(median <<<"${times[window]}") without=$(median <<<"${times[none]}")
  echo "$set: $files files, $bytes bytes"
  echo "  with the dialog (ms):  ${times[window]}-> median $with"
  echo "  without a window (ms): ${times[none]}-> median $without"
  echo "  ratio without/with: $(awk -v a="$without" -v b="$with" "BEGIN { printf \"%.2f\", a / b }")"
  with=$(median <<<"${cpu[window]}") without=$(median <<<"${cpu[none]}")
  echo "  processor time with the dialog (ms):  ${cpu[window]}-> median $with"
  echo "  processor time without a window (ms): ${cpu[none]}-> median $without"
done
echo "load after: $(uptime)"
'
