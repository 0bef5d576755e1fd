#!/usr/bin/env bash
# The x86 branch filter on real files: zstd -19 --long=27 and xz -6 sizes of each file and of a
# name-sorted tar of the set, with and without the filter, and per file whether a trial on its first
# MiB (zstd -3) foretold the outcome. Prints Markdown rows.
# Usage: x86_filter_measure.sh TOOL WORK NAME FILE...   (TOOL: the built x86_filter_tool)
set -euo pipefail
tool=$1 work=$2 name=$3
shift 3
mkdir -p "$work/plain" "$work/filtered"
rm -f "$work"/plain/* "$work"/filtered/*
zsize() { zstd -19 --long=27 -T1 -q -c "$1" | wc -c; }
xsize() { xz -6 -T1 -c "$1" | wc -c; }
trial() {  # zstd -3 of the first MiB, filtered and not: "filter" when the filtered one is smaller
  head -c 1048576 "$1" > "$work/head"
  "$tool" encode "$work/head" "$work/head.f"
  [ "$(zstd -3 -q -c "$work/head.f" | wc -c)" -lt "$(zstd -3 -q -c "$work/head" | wc -c)" ] && echo filter || echo keep
}
losses=0 misses=0 count=0
for file in "$@"; do
  base=$(basename "$file")
  cp "$file" "$work/plain/$base"
  "$tool" encode "$file" "$work/filtered/$base"
  "$tool" decode "$work/filtered/$base" "$work/back"
  cmp -s "$work/back" "$file" || { echo "round trip failed: $file" >&2; exit 1; }
  plain=$(zsize "$file") filtered=$(zsize "$work/filtered/$base")
  outcome=keep; [ "$filtered" -lt "$plain" ] && outcome=filter
  guess=$(trial "$file")
  count=$((count + 1))
  [ "$outcome" = keep ] && losses=$((losses + 1))
  [ "$guess" != "$outcome" ] && misses=$((misses + 1))
  echo "file $base $(stat -c %s "$file") $($tool image "$file") zstd $plain $filtered trial=$guess" >&2
done
(cd "$work/plain" && ls | LC_ALL=C sort > ../names && tar --sort=name --owner=0 --group=0 --mtime=@0 -cf ../plain.tar -T ../names)
(cd "$work/filtered" && tar --sort=name --owner=0 --group=0 --mtime=@0 -cf ../filtered.tar -T ../names)
echo "| $name | $count files, $(stat -c %s "$work/plain.tar") B | $(zsize "$work/plain.tar") | $(zsize "$work/filtered.tar") | $(xsize "$work/plain.tar") | $(xsize "$work/filtered.tar") | $losses | $misses |"
