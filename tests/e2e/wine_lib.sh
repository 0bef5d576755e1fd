# Helpers the wine64 end-to-end tests share. Source after setting driver and
# work: it empties the work folder and quiets wine.
wine=/usr/lib/wine/wine64
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=d;mshtml=d"
rm -rf "$work" && mkdir -p "$work"

winpath() { echo "Z:$1" | tr '/' '\\'; }
# Output goes through files, never a pipe: a Wine service started along the
# way would inherit the pipe and keep a reader waiting for its end forever.
drive() {
  "$wine" "$driver" "$@" >"$work/driver.out" 2>&1
  local status=$?
  tr -d '\r' <"$work/driver.out"
  return $status
}
start() { "$wine" "$@" >/dev/null 2>&1 & echo $!; }
# Waits for a started program to end; true when it ended within $2 seconds.
ended_within() {
  local pid=$1 seconds=$2
  for _ in $(seq $((seconds * 10))); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return 0; }
    sleep 0.1
  done
  kill "$pid" 2>/dev/null
  return 1
}
# The installation record's view for the 32-bit release program.
reg32() { "$wine" reg "$@" /reg:32 >"$work/reg.out" 2>&1; tr -d '\r' <"$work/reg.out"; }

# The dialog's control ids, read from res/resource.h as shell variables of
# the same names (IDC_FOLDER_FIELD...), so the tests follow the template.
# IDOK and IDCANCEL are Windows' own; a template stores ids in 16 bits, so
# IDC_STATIC (-1) reads back as 65535.
IDOK=1 IDCANCEL=2
while read -r _define _name _value _; do
  [[ $_define == '#define' && $_name =~ ^ID[A-Z0-9_]+$ && $_value =~ ^\(?(-?[0-9]+)\)?$ ]] &&
    printf -v "$_name" '%d' $((BASH_REMATCH[1] & 0xFFFF))
done <"$(dirname "${BASH_SOURCE[0]}")/../../res/resource.h"
unset _define _name _value
