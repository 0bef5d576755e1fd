#!/usr/bin/env bash
# Consecutive unattended compressed packs of one fixed folder under wine64
# while both cores are busy with other work: how many exited, how many hung.
# Usage: bench/pack_hang.sh [--program PATH] [--runs N] [--level N]
#                           [--timeout SECONDS] [--load N] [--inspect DIR] [-- OPTION...]
#   --program  the win64 program (default build/win64/src/mendkit.exe)
#   --runs     packs to run, one after another (default 100)
#   --level    compression level (default 19); a program that takes only 0-9
#              (its usage text says so) packs at 6 instead, and the script says so
#   --timeout  seconds a pack may take before it counts as hung (default 60)
#   --load     busy loops to run meanwhile (default: one per core)
#   --inspect  where to keep the program's log (-log) of each pack that hung or
#              failed, and for a hung one winedbg's thread list and backtraces
#              of the hung process before it is killed
#   -- OPTION  further options for every pack (e.g. -block_pause_ms 0)
# Exits nonzero when any pack hung. A benchmark: not part of the test suite.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
program="$root/build/win64/src/mendkit.exe" runs=100 level=19 timeout=60 inspect="" load_count=$(nproc)
while [ $# -gt 0 ]; do
  case $1 in
    --program) program=$(realpath "$2"); shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --level) level=$2; shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    --inspect) inspect=$(realpath -m "$2"); shift 2 ;;
    --load) load_count=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
[ -f "$program" ] || { echo "no program at $program" >&2; exit 2; }

# Outside the prefix: make the work folder and a prefix and display of its
# own, then run the rest inside them (scripts/with-wine.sh ends both).
if [ -z "${PACK_HANG_WORK:-}" ]; then
  work=$(mktemp -d /tmp/pack_hang.XXXXXX)
  PACK_HANG_WORK=$work "$root/scripts/with-wine.sh" "$work/prefix" \
    bash "$0" --program "$program" --runs "$runs" --level "$level" --timeout "$timeout" \
    --load "$load_count" ${inspect:+--inspect "$inspect"} -- "$@"
  status=$?
  rm -rf "$work"
  exit $status
fi
work=$PACK_HANG_WORK
extra=("$@")
wine=/usr/lib/wine/wine64
winpath() { echo "Z:$1" | tr '/' '\\'; }

# The folder: the sample update and data that takes many blocks, half of it
# compressible, the same bytes on every run.
folder="$work/update"
cp -a "$root/sample/update" "$folder"
python3 - "$folder/data" <<'EOF'
import random, sys
rng = random.Random(7)
text = b"".join(b"%d\n" % i for i in range(60000))           # compresses well
with open(sys.argv[1] + "/text.bin", "wb") as f: f.write(text)
with open(sys.argv[1] + "/noise.bin", "wb") as f: f.write(rng.randbytes(200001))
EOF

# pack N: one unattended pack; prints its exit code, or "hung" after the
# timeout (when asked, the hung process is looked at first), then killed.
pack() {
  local patch="$work/patch-$1.exe" log="$work/pack-$1.log" pid code
  rm -f "$patch" "$log"
  "$wine" "$program" -pack_patch_data -patch_folder "$(winpath "$folder")" \
    -patch_executable tk.exe -application_patch_version 9.1.0 -compress_level "$level" "${extra[@]}" \
    -log "$(winpath "$log")" -patcher_name "$(winpath "$patch")" </dev/null >"$work/pack.out" 2>&1 &
  pid=$!
  for _ in $(seq $((timeout * 10))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      code=$?
      [ "$code" != 0 ] && [ -n "$inspect" ] && keep "$1"
      echo $code
      rm -f "$patch" "$log"
      return
    fi
    sleep 0.1
  done
  [ -n "$inspect" ] && { look_at "$1" "$pid"; keep "$1"; }
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  rm -f "$patch" "$log"
  echo hung
}

# keep N: the program's log and output of a pack that failed or hung.
keep() {
  mkdir -p "$inspect/run-$1"
  cp "$work/pack-$1.log" "$work/pack.out" "$inspect/run-$1/" 2>/dev/null
}

# look_at N PID: winedbg's view of the hung program's threads.
look_at() {
  local out="$inspect/hang-$1" winpid
  mkdir -p "$out"
  "$wine" winedbg --command "info process" </dev/null >"$out/processes.txt" 2>&1
  # The program's Windows id is the one whose line names mendkit.
  winpid=$(tr -d '\r' <"$out/processes.txt" | awk '/mendkit/ {print $1; exit}')
  cat /proc/"$2"/task/*/stat >"$out/unix-threads.txt" 2>/dev/null
  [ -n "$winpid" ] || return
  "$wine" winedbg --command "info thread" </dev/null >"$out/threads.txt" 2>&1
  "$wine" winedbg --command "backtrace all" </dev/null >"$out/backtraces.txt" 2>&1
  echo "winpid $winpid" >>"$out/processes.txt"
}

# Load: busy loops (one per core unless told), each ended by its own process id.
load=()
stop_load() { for p in "${load[@]}"; do kill "$p" 2>/dev/null; done; load=(); }
trap stop_load EXIT
for _ in $(seq "$load_count"); do
  bash -c 'while :; do :; done' &
  load+=($!)
done

# A program that takes only 0-9 leaves its dialog open on a higher level
# (the pack fails, and a failed unattended pack waits for the user): such a
# program, one whose usage text names that range, packs at 6 instead.
if [ "$level" -gt 9 ] && grep -aq 'one digit 0 to 9' "$program"; then
  echo "this program takes levels 0-9: packing at level 6 instead of $level"
  level=6
fi

declare -A codes=()
exited=0 hung=0
for run in $(seq 1 "$runs"); do
  code=$(pack "$run")
  if [ "$code" = hung ]; then
    hung=$((hung + 1))
    echo "run $run: hung after ${timeout}s"
  else
    exited=$((exited + 1))
    codes[$code]=$(( ${codes[$code]:-0} + 1 ))
  fi
done
stop_load

summary=""
for code in "${!codes[@]}"; do summary+=" $code:${codes[$code]}"; done
echo "program: $program${extra[*]:+ (with ${extra[*]})}"
echo "runs: $runs at level $level, timeout ${timeout}s, $load_count busy loops on $(nproc) cores"
echo "exited: $exited (exit code:count$summary)"
echo "hung: $hung"
[ "$hung" -eq 0 ]
