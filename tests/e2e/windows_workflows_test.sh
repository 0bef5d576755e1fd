#!/usr/bin/env bash
# End to end under wine64 and Xvfb, as administrators and publishers use the
# programs: unattended installs and their exit codes, Windows patches built
# by the Linux packer (-patch_base), unattended runs without a display and a
# signed patch. Needs WINEPREFIX and DISPLAY (scripts/with-wine.sh).
# Usage: windows_workflows_test.sh MENDKIT_EXE MKDRIVER_EXE LINUX_MENDKIT
#          WIN32_MENDKIT_EXE SAMPLE WORK
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/install_lib.sh"
mendkit=$1 driver=$2 linux_mendkit=$3 win32_mendkit=$4 sample=$5 work=$6
source "$here/wine_lib.sh"
for program in "$linux_mendkit" "$win32_mendkit"; do
  [ -f "$program" ] || { fail "no $program (build the linux and win32 presets)"; finish; }
done

# Only the exit status of the driver matters here.
drive() { "$wine" "$driver" "$@" >"$work/driver.out" 2>&1; }
# unattended PATCH ARGS...: the exit status of an unattended install; the
# debug log goes to $work/records. With no_display set it runs without one.
unattended() { debugged "$1" -install_patch_data "${@:2}"; }
# debugged PROGRAM ARGS...: its exit status, its debug log in $work/records.
debugged() {
  WINEDEBUG=-all,+debugstr timeout 120 ${no_display:+env -u DISPLAY} "$wine" "$@" \
    </dev/null >/dev/null 2>"$work/trace"
  local status=$?
  python3 "$here/debug_records.py" wine "$work/trace" "$work/records"
  return $status
}
# linux_pack BASE FOLDER VERSION OUTPUT: the Linux packer builds onto BASE.
linux_pack() {
  "$linux_mendkit" -pack_patch_data -patch_base "$1" -patch_folder "$2" -block_pause_ms 0 \
    -patch_executable tk.exe -application_patch_version "$3" -patcher_name "$4" \
    </dev/null >"$work/out" 2>&1
}

win_folder='C:\Program Files (x86)\Larkmoor\Tarnwick 2009'
folder="$WINEPREFIX/drive_c/Program Files (x86)/Larkmoor/Tarnwick 2009"
record='HKLM\Software\Larkmoor Ltd\Installs\TK2009'
fresh_installation() {
  make_installation "$folder" "$sample/installed/tk.exe"
  reg32 delete "$record" /f >/dev/null
}
# expect_install NAME PATCH ARGS...: an unattended install into a fresh
# 9.0.4 installation ends with 0, the files and both record values written.
expect_install() {
  local name=$1 query
  fresh_installation
  unattended "$2" "${@:3}"
  expect_eq "$name: exit code" "$?" "0"
  expect_installed "$name: every file installed byte for byte" "$work/update" "$folder"
  query=$(reg32 query "$record")
  expect_contains "$name: record holds the version" "$query" "Version    REG_SZ    9.1.0"
  expect_contains "$name: record holds the folder" "$query" "Path    REG_SZ    $win_folder"
  drive gone "TK2009 9.1.0 Patch Installer" 5000 && pass "$name: no window left" ||
    fail "$name: a window is left"
}

make_update "$work/update" "$sample/update/tk.exe" cafe.txt
mkdir -p "$work/older update" && printf 'readme 9.0.1\n' >"$work/older update/readme.txt"

echo "# a patch from the win64 packer installs unattended"
timeout 120 "$wine" "$mendkit" -pack_patch_data -patch_folder "$(winpath "$work/update")" \
  -patch_executable tk.exe -application_patch_version 9.1.0 -block_pause_ms 0 \
  -patcher_name "$(winpath "$work/patch.exe")" </dev/null >/dev/null 2>&1
expect_eq "unattended pack: exit code" "$?" "0"
expect_install "win64 patch" "$work/patch.exe"
cp "$work/records" "$work/windowed records"

echo "# unattended runs that install nothing"
linux_pack "$mendkit" "$work/older update" 9.0.1 "$work/older.exe"
# code|patch|what stands in the way|the box's debug record ("" for none)
while IFS='|' read -r code patch obstacle box; do
  [ "$obstacle" == newer ] || fresh_installation  # else 9.1.0 stays installed
  if [ "$obstacle" == running ]; then
    # Another patch, waiting in its dialog, holds the application's name.
    "$wine" "$work/older.exe" </dev/null >/dev/null 2>&1 &
    holder=$!
    drive wait "TK2009 9.0.1 Patch Installer" 20000 || fail "12: no holding patch"
  fi
  before=$(snapshot "$folder") record_before=$(reg32 query "$record")
  unattended "$patch"
  expect_eq "$code ($obstacle): exit code" "$?" "$code"
  if [ "$obstacle" == running ]; then
    drive close "TK2009 9.0.1 Patch Installer"
    timeout 20 tail --pid="$holder" -f /dev/null && wait "$holder" || fail "12: holder still open"
  fi
  expect_eq "$code: files unchanged" "$(snapshot "$folder")" "$before"
  expect_eq "$code: record unchanged" "$(reg32 query "$record")" "$record_before"
  if [ -n "$box" ]; then
    expect_contains "$code: box as a debug record" "$(cat "$work/records")" "$box"
  else
    expect_not_contains "$code: no box" "$(cat "$work/records")" "TK2009 Patcher:"
  fi
done <<EOF
10|$work/older.exe|newer|
12|$work/patch.exe|running|TK2009 Patcher: Tarnwick 2009 is currently running.\
 Please exit the game before installing this update.
17|$mendkit|not a patch|
EOF

echo "# the Linux packer builds Windows patches (-patch_base)"
linux_pack "$mendkit" "$work/update" 9.1.0 "$work/based64.exe"
expect_eq "onto the win64 program: exit code" "$?" "0"
expect_install "win64 base" "$work/based64.exe"
linux_pack "$win32_mendkit" "$work/update" 9.1.0 "$work/based32.exe"
expect_eq "onto the win32 program: exit code" "$?" "0"
expect_contains "a PE32 program" "$(file -b "$work/based32.exe")" \
  "PE32 executable (GUI) Intel 80386"
expect_eq "stamped with the win32 program's size" \
  "$(marker_offset "$work/based32.exe")" "$(stat -c %s "$win32_mendkit")"
# The machine in the PE header, then the payload's six header texts.
read_back=$(python3 - "$work/based32.exe" "$(marker_offset "$work/based32.exe")" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
(pe,) = struct.unpack_from("<I", data, 0x3C)
print("machine 0x%x" % struct.unpack_from("<H", data, pe + 4))
at = int(sys.argv[2])
for _ in range(6):
    (length,) = struct.unpack_from("<I", data, at)
    print(data[at + 4:at + 4 + length].rstrip(b"\0").decode("latin-1"))
    at += 4 + length
PY
)
expect_eq "PE header and payload header" "$read_back" "$(cat <<'EOF'
machine 0x14c
9.1.0
9.1.0
Tarnwick 2009
TK2009
tk.exe
9
EOF
)"
for based in based64 based32; do
  cmp -s <(payload_of "$work/patch.exe") <(payload_of "$work/$based.exe") &&
    pass "$based: the win64 packer's payload" || fail "$based: not the win64 packer's payload"
done
high=$'caf\xe9.txt'
cp -a "$work/update" "$work/high update" && printf 'x\n' >"$work/high update/$high"
linux_pack "$win32_mendkit" "$work/high update" 9.1.0 "$work/high.exe"
expect_eq "a name above 127: exit code" "$?" "1"
expect_contains "the refusal names the file" "$(cat "$work/out")" \
  "Unable to add a file whose name Windows would read differently\nFile = $work/high update/$high"

echo "# without a display the unattended runs go on without a window"
no_display=1
# headless_pack FOLDER NAME: an unattended pack into $work/NAME.exe, logging to $work/NAME.log.
headless_pack() {
  debugged "$mendkit" -pack_patch_data -patch_folder "$(winpath "$1")" -patch_executable tk.exe \
    -application_patch_version 9.1.0 -block_pause_ms 0 -patcher_name "$(winpath "$work/$2.exe")" \
    -log "$(winpath "$work/$2.log")"
}
headless_pack "$work/update" headless
expect_eq "pack: exit code" "$?" "0"
cmp -s <(payload_of "$work/based64.exe") <(payload_of "$work/headless.exe") &&
  pass "pack: the Linux packer's payload" || fail "pack: not the Linux packer's payload"
expect_contains "pack: the log says so" "$(cat "$work/headless.log")" \
  $'Completed - 10 files added to patch executable\n'
headless_pack "$work/missing" missing
expect_eq "a pack that fails: exit code" "$?" "1"
expect_contains "a pack that fails: the log says why" "$(cat "$work/missing.log")" \
  $'\tError setting current working directory.\\nfolder = '
expect_contains "a pack that fails: and how it ended" "$(cat "$work/missing.log")" \
  $'\tExit code 1: no patch was built'
expect_install "install" "$work/headless.exe" -log "$(winpath "$work/install.log")"
expect_records "install: the debug records of a run with the dialog" "$work/records" \
  "$(cat "$work/windowed records")"
expect_eq "install: one log line per file" "$(grep -c $'\tUpdating file ' "$work/install.log")" "10"
expect_contains "install: the log says how it ended" "$(cat "$work/install.log")" \
  $'\tCompleted - 10 files updated.\n'
head -c $(($(stat -c %s "$work/headless.exe") - 100)) "$work/headless.exe" >"$work/cut.exe"
fresh_installation
before=$(snapshot "$folder") record_before=$(reg32 query "$record")
unattended "$work/cut.exe" -log "$(winpath "$work/cut.log")"
expect_eq "a cut patch: exit code" "$?" "13"
expect_eq "a cut patch: files unchanged" "$(snapshot "$folder")" "$before"
expect_eq "a cut patch: record unchanged" "$(reg32 query "$record")" "$record_before"
expect_contains "a cut patch: the log says why" "$(cat "$work/cut.log")" \
  "Exit code 13: the payload is unreadable or damaged"
debugged "$work/headless.exe" -log "$(winpath "$work/plain.log")"
expect_eq "a plain start: exit code" "$?" "20"
expect_eq "a plain start: one debug record" "$(wc -l <"$work/records")" "1"
expect_contains "a plain start: it says why" "$(cat "$work/records")" \
  "TK2009 Patcher: Unable to show the dialog: no window can be created here (no display)."
expect_contains "a plain start: so does the log" "$(cat "$work/plain.log")" \
  "Unable to show the dialog: no window can be created here (no display)."
expect_eq "a plain start: files unchanged" "$(snapshot "$folder")" "$before"
no_display=

echo "# a signed patch verifies and installs"
openssl req -x509 -newkey rsa:2048 -nodes -subj "/CN=test" -days 2 \
  -keyout "$work/key.pem" -out "$work/cert.pem" >"$work/openssl.out" 2>&1
osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -n "TK2009 9.1.0 Patch" \
  -in "$work/patch.exe" -out "$work/signed.exe" >"$work/sign.out" 2>&1
expect_eq "signed" "$?" "0"
osslsigncode verify -CAfile "$work/cert.pem" "$work/signed.exe" >"$work/verify.out" 2>&1
expect_eq "signature verifies" "$?" "0"
expect_install "signed patch" "$work/signed.exe"

finish
