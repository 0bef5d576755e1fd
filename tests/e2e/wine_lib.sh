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
