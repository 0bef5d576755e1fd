#!/usr/bin/env bash
# End to end on Linux, as an administrator's script runs the programs:
# -install_patch_data and its exit codes, an unattended pack's exit code,
# -install_folder and -log.
# Usage: linux_unattended_test.sh MENDKIT HOLD_NAME SAMPLE WORK
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
use_own_names "$@"
source "$here/install_lib.sh"
mendkit=$1 hold_name=$2 sample=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
umask 022
sandbox() { export MENDKIT_REGISTRY_DIR="$work/registry" MENDKIT_PROGRAM_FILES="$work/programs"; }
sandbox
folder="$work/programs/Larkmoor/Tarnwick 2009"
record_key="$work/registry/HKEY_LOCAL_MACHINE/SOFTWARE/LARKMOOR LTD/INSTALLS/TK2009/.key"
# Standard input that stays open and never delivers: a run that waited for
# input would end in the timeout.
mkfifo "$work/silence" && exec {silence}<>"$work/silence"

# unattended PATCH ARGS...: the exit status of an unattended install; stdout
# to $work/out, stderr to $work/err, the debug records to $work/records.
unattended() {
  timeout 30 python3 "$here/debug_records.py" receive "$work/records" -- \
    "$@" -install_patch_data <&"$silence" >"$work/out" 2>"$work/err"
}
# A packer holds its program file exclusively while it copies it, so packs
# started meanwhile from that file fail: other tests use the built program.
cp "$mendkit" "$work/packer"
pack() { # FOLDER VERSION OUTPUT
  "$work/packer" -pack_patch_data -patch_folder "$1" -patch_executable tk.exe -block_pause_ms 0 \
    -application_patch_version "$2" -patcher_name "$3" </dev/null >"$work/out" 2>&1
}
fresh_installation() {
  make_installation "$folder" "$sample/installed/tk.exe" && rm -rf "$work/registry"
}
record_state() { [ -e "$record_key" ] && md5sum <"$record_key" || echo absent; }
expect_record() { # NAME PATH: the record holds version 9.1.0 and PATH
  local value
  for value in Version 9.1.0 Path "$2"; do
    grep -a -q -F -e "$value" "$record_key" 2>/dev/null && pass "$1: record holds $value" ||
      fail "$1: record lacks $value"
  done
}

echo "# an unattended pack exits 0 when it built the patch and 1 when it did not"
make_update "$work/update" "$sample/update/tk.exe" $'caf\xe9.txt'
pack "$work/update" 9.1.0 "$work/patch"
expect_eq "built: exit code" "$?" "0"
pack "$work/missing" 9.1.0 "$work/missing patch"
expect_eq "a missing folder: exit code" "$?" "1"
mkdir -p "$work/older update" && printf 'readme 9.0.1\n' >"$work/older update/readme.txt"
pack "$work/older update" 9.0.1 "$work/older patch"
head -c $(($(stat -c %s "$work/patch") - 100)) "$work/patch" >"$work/cut patch"
chmod +x "$work/cut patch"

echo "# a good patch installs unattended, logging to a file and the debugger"
fresh_installation
log="$work/log dir.d/tk.log" earlier=$'2000-01-01 00:00:00.000\tearlier run'
mkdir -p "${log%/*}" && echo "$earlier" >"$log"
unattended "$work/patch" -log "$log"
expect_eq "exit code" "$?" "0"
expect_eq "no box" "$(cat "$work/err")" ""
expect_installed "every file installed byte for byte" "$work/update" "$folder"
expect_record "installed" "$folder"
expect_contains "the debugger has the whole run" "$(cat "$work/records")" "Finished patch update."
expect_eq "earlier log line kept" "$(head -n1 "$log")" "$earlier"
expect_contains "backslashes and line feeds escaped" "$(cat "$log")" \
  $'\t    Extracting file (1/10): \\\\bin\\\\run.sh\\n        to: '
# The log's later lines: time stamps checked, records unescaped and written
# the way debug_records.py writes them.
python3 - "$here" "$log" >"$work/log.records" 2>"$work/log.faults" <<'EOF'
import re, sys
sys.path.insert(0, sys.argv[1])
from debug_records import line_of
for line in open(sys.argv[2], "rb").read().split(b"\n")[1:-1]:
    stamp, _, record = line.partition(b"\t")
    if not re.fullmatch(rb"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}", stamp):
        print("bad time stamp:", stamp, file=sys.stderr)
    record = re.sub(rb"\\([\\n])", lambda m: b"\n" if m.group(1) == b"n" else b"\\", record)
    sys.stdout.buffer.write(line_of(record))
EOF
expect_eq "every log line time-stamped" "$(cat "$work/log.faults")" ""
expect_records "the log holds the debugger's records in order" "$work/log.records" \
  "$(cat "$work/records")"

echo "# exit codes of runs that install nothing"
release_the_name() { local pid=$holder_PID; eval "exec ${holder[1]}>&-"; wait "$pid"; }
# code|patch|what stands in the way|a line shown|the box on standard error
while IFS='|' read -r code patch obstacle shown box; do
  fresh_installation
  case $obstacle in
    newer) unattended "$work/patch" ;;  # installs 9.1.0
    "no installation")
      export MENDKIT_PROGRAM_FILES="$work/empty programs" MENDKIT_REGISTRY_DIR="$work/empty registry"
      mkdir -p "$MENDKIT_PROGRAM_FILES" "$MENDKIT_REGISTRY_DIR" ;;
    running)
      coproc holder { "$hold_name" 'Global\Tarnwick_2009'; }
      read -r -t 10 answer <&"${holder[0]}"
      expect_eq "12: name held" "${answer:-}" "held" ;;
    "folder at a target") rm "$folder/bin/run.sh" && mkdir "$folder/bin/run.sh" ;;
  esac
  before=$(snapshot "$folder") record_before=$(record_state)
  unattended "$patch"
  expect_eq "$code ($obstacle): exit code" "$?" "$code"
  [ "$obstacle" == running ] && release_the_name
  sandbox
  expect_eq "$code: files unchanged" "$(snapshot "$folder")" "$before"
  expect_eq "$code: record unchanged" "$(record_state)" "$record_before"
  expect_contains "$code: shown" "$(cat "$work/out")" "$shown"
  if [ -z "$box" ]; then
    expect_eq "$code: no box" "$(cat "$work/err")" ""
  else
    expect_contains "$code: box on standard error" "$(tr -d '\r' <"$work/err")" \
      "$(printf '%b' "$box")"
  fi
done <<EOF
10|$work/older patch|newer|Installed version is newer than this update (#2).|
11|$work/patch|no installation|ERROR: Could not locate Tarnwick 2009 installation folder|
12|$work/patch|running|status 2: Tarnwick 2009 version: 9.0.4|TK2009 Patcher: Tarnwick 2009\
 is currently running. Please exit the game before installing this update.
13|$work/cut patch|cut short|status 1: Error reading file block 9|
14|$work/patch|folder at a target|status 1: Error creating update file $folder/bin/run.sh|TK2009\
 Patcher: Error creating update file - $folder/bin/run.sh\n\nError 0x00000005 - Access is denied.
17|$mendkit|not a patch|title: TK2009  Patch Packer|
EOF

echo "# -install_folder installs where the record does not point"
fresh_installation
make_installation "$work/other copy" "$sample/installed/tk.exe"
before=$(snapshot "$folder")
(cd "$work" && unattended "$work/patch" -install_folder "other copy/")
expect_eq "exit code" "$?" "0"
expect_installed "every file installed there" "$work/update" "$work/other copy"
expect_eq "default folder untouched" "$(snapshot "$folder")" "$before"
expect_record "-install_folder" "$work/other copy"
expect_contains "a later start finds that folder" "$(echo exit | "$work/patch" 2>&1)" \
  "folder:  $work/other copy
status 1: Update version: 9.1.0
status 2: Tarnwick 2009 version: 9.1.0"
mkdir -p "$work/no application"
unattended "$work/patch" -install_folder "$work/no application"
expect_eq "a folder without tk.exe: exit code" "$?" "11"

echo "# standard input, output and error closed: nothing the runs open takes their place"
closed=(bash -c 'exec "$0" "$@" <&- >&- 2>&-')
stamped_only() { grep -c -v -E $'^[0-9-]{10} [0-9:.]{12}\t' "$1"; }
"${closed[@]}" "$work/packer" -pack_patch_data -patch_folder "$work/update" -patch_executable tk.exe \
  -block_pause_ms 0 -application_patch_version 9.1.0 -patcher_name "$work/closed patch"
expect_eq "pack: exit code" "$?" "0"
cmp -s <(payload_of "$work/patch") <(payload_of "$work/closed patch") &&
  pass "pack: the payload of a pack with them open" || fail "pack: the payload differs"
fresh_installation
timeout 30 python3 "$here/debug_records.py" receive "$work/records" -- \
  "${closed[@]}" "$work/closed patch" -install_patch_data -log "$work/closed.log"
expect_eq "install: exit code" "$?" "0"
expect_installed "install: every file byte for byte" "$work/update" "$folder"
expect_record "install" "$folder"
expect_eq "install: the log holds only its lines" "$(stamped_only "$work/closed.log")" "0"
expect_contains "install: the debugger has the whole run" "$(cat "$work/records")" \
  "Finished patch update."

echo "# a -log that is not a regular file is refused at once, and the run goes on"
echo target >"$work/log target" && ln -s "$work/log target" "$work/link.log"
mkdir -p "$work/log folder" && mkfifo "$work/log fifo"
for log in "$work/link.log" "$work/log folder" "$work/log fifo" /dev/null; do
  fresh_installation
  unattended "$work/patch" -log "$log"
  expect_eq "${log##*/}: exit code" "$?" "0"
  expect_installed "${log##*/}: installed" "$work/update" "$folder"
  for said in "$(head -n1 "$work/records")" "$(cat "$work/err")"; do
    expect_contains "${log##*/}: refusal said" "$said" "Unable to open the log file $log"
  done
done
expect_eq "the link's target not written" "$(cat "$work/log target")" "target"
expect_eq "nothing written in the folder" "$(ls -A "$work/log folder")" ""

finish
