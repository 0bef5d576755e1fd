#!/usr/bin/env bash
# Self-test for mkdriver: runs mkdriver_sample_dialog.exe under wine64 on an
# X display and drives it with mkdriver.exe, checking what the driver reports
# against what the sample is known to show.
#
# Usage: selftest.sh BUILD_DIR
#
# The two programs are looked up below BUILD_DIR unless MKDRIVER_EXE and
# MKDRIVER_SAMPLE_EXE name them. WINE64 / WINESERVER override the Wine
# binaries. An Xvfb server is started on a free display unless DISPLAY is
# set. The Wine prefix lives in BUILD_DIR/mkdriver-selftest and gets its own
# wineserver, which is shut down at the end.
#
# Prints one line per check and finally "N passed, M failed"; exits non-zero
# if any check failed.

set -u

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
BUILD_DIR=$(cd "$1" && pwd) || exit 2
WORK="$BUILD_DIR/mkdriver-selftest"
export WINEPREFIX="$WORK/prefix"
export WINEDLLOVERRIDES="mscoree=d;mshtml=d"
export WINEDEBUG=-all
mkdir -p "$WINEPREFIX"

pick_program() { # NAME CANDIDATE... -> first executable candidate
  local name=$1
  shift
  local c
  for c in "$@"; do
    if [ -n "$c" ] && [ -x "$c" ]; then
      echo "$c"
      return 0
    fi
  done
  echo "selftest: cannot find $name" >&2
  return 1
}

find_built() { # FILE NAME -> path below BUILD_DIR, outside the Wine prefix
  find "$BUILD_DIR" -path "$WORK" -prune -o -type f -name "$1" -print | head -n 1
}

WINE64=$(pick_program wine64 "${WINE64:-}" /usr/lib/wine/wine64 \
  "$(command -v wine64 || true)") || exit 2
WINESERVER=$(pick_program wineserver "${WINESERVER:-}" \
  /usr/lib/wine/wineserver "$(command -v wineserver || true)") || exit 2
DRIVER=$(pick_program mkdriver.exe "${MKDRIVER_EXE:-}" \
  "$(find_built mkdriver.exe)") || exit 2
SAMPLE=$(pick_program mkdriver_sample_dialog.exe "${MKDRIVER_SAMPLE_EXE:-}" \
  "$(find_built mkdriver_sample_dialog.exe)") || exit 2

XVFB_PID=""
SAMPLE_PIDS=()
SERVER_STARTED=0

cleanup() {
  local p
  for p in "${SAMPLE_PIDS[@]}"; do
    kill "$p" 2>/dev/null
  done
  if [ "$SERVER_STARTED" = 1 ]; then
    "$WINESERVER" -k 2>/dev/null
  fi
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
  fi
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  XVFB=$(pick_program Xvfb "$(command -v Xvfb || true)") || exit 2
  for n in $(seq 91 199); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    "$XVFB" ":$n" -screen 0 1280x1024x24 -nolisten tcp \
      >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 100); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$XVFB_PID" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
      export DISPLAY=":$n"
      break
    fi
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
  done
  if [ -z "${DISPLAY:-}" ]; then
    echo "selftest: could not start Xvfb" >&2
    exit 2
  fi
fi

# One persistent wineserver for the whole run keeps each program start fast.
"$WINESERVER" -p || exit 2
SERVER_STARTED=1
"$WINE64" cmd /c exit </dev/null >"$WORK/wineboot.log" 2>&1
# Without a window manager, Wine waits up to 2 s for every hidden managed
# window to be withdrawn; unmanaged windows also get Wine-drawn captions,
# which makes screenshots complete.
for value in Managed Decorated; do
  "$WINE64" reg add 'HKCU\Software\Wine\X11 Driver' /v "$value" /d N /f \
    </dev/null >>"$WORK/wineboot.log" 2>&1
done

# ---------------------------------------------------------------------------
# Helpers

PASSED=0
FAILED=0
TAB=$'\t'

pass() {
  PASSED=$((PASSED + 1))
  echo "ok   - $1"
}

failed() { # NAME [DETAIL...]
  FAILED=$((FAILED + 1))
  echo "FAIL - $1"
  shift
  local d
  for d in "$@"; do
    printf '         %s\n' "$d"
  done
}

check_eq() { # NAME EXPECTED ACTUAL
  if [ "$2" == "$3" ]; then
    pass "$1"
  else
    failed "$1" "expected: [$2]" "actual:   [$3]"
  fi
}

check() { # NAME CONDITION-RESULT(0/1) [DETAIL...]
  local name=$1 ok=$2
  shift 2
  if [ "$ok" = 0 ]; then pass "$name"; else failed "$name" "$@"; fi
}

# Runs the driver; stdout is returned, stderr goes to $WORK/last.err. The
# outer timeout turns a driver hang into a failure instead of a stuck test.
drv() {
  timeout 60 "$WINE64" "$DRIVER" "$@" </dev/null 2>"$WORK/last.err"
}

last_err() { cat "$WORK/last.err"; }

now_ms() { date +%s%3N; }

start_sample() { # TITLE [FACE POINTS] -> sets STARTED_PID
  "$WINE64" "$SAMPLE" "$@" </dev/null >>"$WORK/sample.log" 2>&1 &
  STARTED_PID=$!
  SAMPLE_PIDS+=("$STARTED_PID")
}

wait_exit() { # PID SECONDS -> prints the exit code, or "running"
  local pid=$1 tenths=$(($2 * 10)) i=0
  while kill -0 "$pid" 2>/dev/null; do
    i=$((i + 1))
    if [ "$i" -ge "$tenths" ]; then
      echo running
      return
    fi
    sleep 0.1
  done
  wait "$pid"
  echo $?
}

ctl_field() { # CONTROLS-OUTPUT ID FIELD# -> that field of the control line
  awk -F'\t' -v id="$2" -v f="$3" 'NR > 1 && $1 == id { print $f; exit }' \
    <<<"$1"
}

ctl_rect() { # CONTROLS-OUTPUT ID -> "l<TAB>t<TAB>r<TAB>b" in client coordinates
  awk -F'\t' -v id="$2" \
    'NR > 1 && $1 == id { print $6 "\t" $7 "\t" $8 "\t" $9; exit }' <<<"$1"
}

box_field() { # MSGBOX-OUTPUT KEY -> value of the first "KEY<TAB>value" line
  awk -F'\t' -v k="$2" '$1 == k { sub(/^[^\t]*\t/, ""); print; exit }' <<<"$1"
}

# Control layout of the sample dialog in dialog units: "id x y cx cy". Must
# match sample_dialog.cpp.
TEMPLATE=(
  "1002 10 10 120 10"
  "65535 10 24 120 10"
  "1003 10 50 50 14"
  "1004 70 50 50 14"
  "1 10 70 50 14"
  "2 70 70 50 14"
  "1001 130 70 50 14"
)
DIALOG_CX=190
DIALOG_CY=92

# Checks every control rectangle of dialog TITLE against the template
# converted with `maprect --font FACE POINTS`.
check_layout() { # TITLE FACE POINTS
  local title=$1 face=$2 pt=$3 controls entry id x y cx cy want got
  controls=$(drv controls "$title")
  for entry in "${TEMPLATE[@]}"; do
    read -r id x y cx cy <<<"$entry"
    want=$(drv maprect "$title" "$x" "$y" "$cx" "$cy" --font "$face" "$pt")
    got=$(ctl_rect "$controls" "$id")
    check_eq "$title: control $id rectangle matches maprect ($face $pt)" \
      "$want" "$got"
  done
  want=$(drv maprect "$title" 0 0 "$DIALOG_CX" "$DIALOG_CY" --font "$face" "$pt")
  got=$(awk -F'\t' 'NR == 1 { print 0 "\t" 0 "\t" $9 - $7 "\t" $10 - $8 }' \
    <<<"$controls")
  check_eq "$title: client size matches maprect ($face $pt)" "$want" "$got"
}

A="Driver Selftest A"
B="Driver Selftest B"

# ---------------------------------------------------------------------------
# Finding windows

start_sample "$A"
A_PID=$STARTED_PID

out=$(drv wait "$A" 30000)
rc=$?
check_eq "wait finds the dialog" 0 "$rc"
[[ "$out" =~ ^0x[0-9a-f]+$ ]]
check "wait prints a hex handle" $? "output: [$out]"
A_HWND=$out

out=$(drv wait-prefix "Driver Self")
check_eq "wait-prefix prints handle and full title" "$A_HWND$TAB$A" "$out"

start=$(now_ms)
out=$(drv wait "Driver Selftest Nope" 400)
rc=$?
elapsed=$(($(now_ms) - start))
check_eq "wait for a missing title exits 1" 1 "$rc"
[ -n "$(last_err)" ]
check "wait for a missing title explains on stderr" $?
[ "$elapsed" -ge 400 ] && [ "$elapsed" -lt 8000 ]
check "wait polls until its timeout, then stops" $? "elapsed ${elapsed} ms"

out=$(drv wait "$A" 1000 --pid 999999)
check_eq "wait --pid of another process does not match" 1 $?

out=$(drv list)
line=$(grep -F "$A_HWND$TAB" <<<"$out")
a_winpid=$(cut -f2 <<<"$line")
check_eq "list shows the dialog with class #32770" \
  "$A_HWND$TAB$a_winpid${TAB}1$TAB#32770$TAB$A" "$line"
out=$(drv wait "$A" 1000 --pid "$a_winpid")
check_eq "wait --pid of the owning process matches" "$A_HWND" "$out"

drv gone "$A" 300 >/dev/null
check_eq "gone exits 1 while the window exists" 1 $?

# ---------------------------------------------------------------------------
# Inspecting controls

controls=$(drv controls "$A")
check_eq "controls exits 0" 0 $?
first=$(head -n 1 <<<"$controls")
IFS=$'\t' read -r tag hwnd wl wt wr wb cl ct cr cb title <<<"$first"
check_eq "controls header names the dialog" "dialog $A_HWND $A" \
  "$tag $hwnd $title"
[ "$cl" -ge "$wl" ] && [ "$ct" -gt "$wt" ] && [ "$cr" -le "$wr" ] &&
  [ "$cb" -le "$wb" ] && [ "$cr" -gt "$cl" ] && [ "$cb" -gt "$ct" ]
check "client rectangle lies inside the window rectangle" $? "$first"

ids=$(awk -F'\t' 'NR > 1 { printf "%s ", $1 }' <<<"$controls")
check_eq "children listed in z order with 16-bit ids" \
  "1002 65535 1003 1004 1 2 1001 " "$ids"
check_eq "every child line has 10 fields" "" \
  "$(awk -F'\t' 'NR > 1 && NF != 10' <<<"$controls")"

for expected in "1002|Static|1|1|Hello" "65535|Static|1|1|Tab\\there" \
  "1003|Button|1|1|Warn" "1004|Button|1|1|Stuck" "1|Button|1|1|Build" "2|Button|1|1|E&xit" \
  "1001|Button|0|1|Disabled"; do
  IFS='|' read -r id cls en vis text <<<"$expected"
  got="$(ctl_field "$controls" "$id" 2)|$(ctl_field "$controls" "$id" 4)|$(ctl_field "$controls" "$id" 5)|$(ctl_field "$controls" "$id" 10)"
  check_eq "control $id class/enabled/visible/text" "$cls|$en|$vis|$text" "$got"
done
style1=$(ctl_field "$controls" 1 3)
style1001=$(ctl_field "$controls" 1001 3)
[ $((style1 & 0xF)) -eq 1 ] && [ $((style1 & 0x08000000)) -eq 0 ] &&
  [ $((style1001 & 0x08000000)) -ne 0 ]
check "styles show BS_DEFPUSHBUTTON and WS_DISABLED" $? "$style1 $style1001"

check_eq "text of a static" "Hello" "$(drv text "$A" 1002)"
check_eq "text escapes TAB" 'Tab\there' "$(drv text "$A" 65535)"
check_eq "text -1 addresses id 65535" 'Tab\there' "$(drv text "$A" -1)"
check_eq "text --raw keeps TAB" $'Tab\there' "$(drv text "$A" 65535 --raw)"
check_eq "text keeps the mnemonic ampersand" "E&xit" "$(drv text "$A" 2)"
check_eq "-- ends the options" Hello "$(drv text --timeout 2000 -- "$A" 1002)"
check_eq "enabled of a disabled button" 0 "$(drv enabled "$A" 1001)"
check_eq "enabled of an enabled button" 1 "$(drv enabled "$A" 1)"
drv enabled "$A" 1001 --expect 1 --timeout 300 >/dev/null
check_eq "enabled --expect fails on a mismatch" 1 $?
drv text "$A" 4242 --timeout 300 >/dev/null
check_eq "text of a missing control exits 1" 1 $?
drv text "$A" >/dev/null
check_eq "missing argument is a usage error (2)" 2 $?
drv frobnicate >/dev/null
check_eq "unknown command is a usage error (2)" 2 $?

# ---------------------------------------------------------------------------
# Dialog units

check_layout "$A" Arial 8

out=$(drv maprect "$A" 10 70 50 14)
rc=$?
if [ "$rc" = 0 ]; then
  NATIVE="works"
  check_eq "maprect without --font (native) matches the control" \
    "$(ctl_rect "$controls" 1)" "$out"
else
  NATIVE="unavailable"
  [ "$rc" = 3 ] && [ -z "$out" ] && [ -n "$(last_err)" ]
  check "maprect without usable native units fails cleanly" $? \
    "rc=$rc out=[$out] err=[$(last_err)]"
fi
echo "#    MapDialogRect on the other process's dialog: $NATIVE"
units_a=$(drv baseunits "$A" --font Arial 8)
echo "#    base units $A: $(tr '\n' ' ' <<<"$units_a")"

# ---------------------------------------------------------------------------
# Clicking and message boxes

drv msgbox 300 >/dev/null
check_eq "a dialog with an id-less label is not taken for a message box" 1 $?

drv click "$A" 1001 >/dev/null
rc=$?
check_eq "click on a disabled button is refused (3)" 3 "$rc"
drv text "$A" 1002 --expect Forced --timeout 500 >/dev/null
check_eq "refused click did not reach the dialog" 1 $?

drv click "$A" 1
check_eq "click posts and returns" 0 $?
box=$(drv msgbox 10000 --not "$A")
check_eq "msgbox finds the box" 0 $?
check_eq "msgbox caption" "Caption" "$(box_field "$box" caption)"
check_eq "msgbox text with escaped newline" 'Box text\nline2' \
  "$(box_field "$box" text)"
check_eq "msgbox without icon" 0 "$(box_field "$box" icon)"
check_eq "msgbox buttons" "1${TAB}OK" "$(grep '^button' <<<"$box" | cut -f2-)"
check_eq "dialog handler still blocked in MessageBox" Hello \
  "$(drv text "$A" 1002)"

out=$(drv dismiss --not "$A")
check_eq "dismiss exits 0" 0 $?
check_eq "dismiss reports the caption" Caption "$(box_field "$out" caption)"
check_eq "dismiss presses OK" 1 "$(box_field "$out" pressed)"
check_eq "handler continued after the box closed" Clicked \
  "$(drv text "$A" 1002 --expect Clicked)"
drv msgbox 300 >/dev/null
check_eq "no message box left after dismiss" 1 $?

drv bmclick "$A" 1003
check_eq "bmclick posts and returns" 0 $?
box=$(drv msgbox)
check_eq "msgbox finds a box captioned like the dialog" "$A" \
  "$(box_field "$box" caption)"
check_eq "msgbox text keeps the ampersand" "Careful & slow" \
  "$(box_field "$box" text)"
check_eq "msgbox with warning icon" 1 "$(box_field "$box" icon)"
check_eq "msgbox lists OK and Cancel" "1${TAB}OK 2${TAB}Cancel" \
  "$(grep '^button' <<<"$box" | cut -f2- | paste -sd' ')"
check_eq "TITLE commands prefer the dialog over a same-titled box" "E&xit" \
  "$(drv text "$A" 2)"
drv msgbox 300 --not "$A" >/dev/null
check_eq "msgbox --not excludes the box by caption" 1 $?
drv dismiss 300 --button 7 >/dev/null
check_eq "dismiss --button with a missing button is refused (3)" 3 $?
out=$(drv dismiss --button 2)
check_eq "dismiss --button 2 presses Cancel" 2 "$(box_field "$out" pressed)"
check_eq "handler saw IDCANCEL" Warn=2 "$(drv text "$A" 1002 --expect Warn=2)"

# The "Stuck box" looks like a message box but ignores OK; WM_CLOSE hides it
# and a second WM_CLOSE, sent to its handle, ends it.
drv click "$A" 1004
out=$(drv dismiss 1000 --not "$A")
rc=$?
check_eq "dismiss of a box that stays open exits 1" 1 "$rc"
check_eq "dismiss still reported the box it pressed" "Stuck box" \
  "$(box_field "$out" caption)"
grep -q 'did not close' "$WORK/last.err"
check "dismiss explains that the box did not close" $? "$(last_err)"
check_eq "box is still shown after the failed dismiss" "Stuck box" \
  "$(box_field "$(drv msgbox 300 --not "$A")" caption)"
drv close "Stuck box"
drv gone "Stuck box" 300
check_eq "gone counts a hidden window as still there" 1 $?
stuck=$(drv list --all | awk -F'\t' '$5 == "Stuck box" { print $1 "\t" $3; exit }')
check_eq "the box is hidden meanwhile" 0 "$(cut -f2 <<<"$stuck")"
drv close "hwnd:$(cut -f1 <<<"$stuck")"
check_eq "close by handle reaches a hidden window" 0 $?
drv gone "Stuck box" 10000
check_eq "gone once the hidden box is destroyed" 0 $?
check_eq "handler continued after the stuck box" "Stuck done" \
  "$(drv text "$A" 1002 --expect "Stuck done")"

# ---------------------------------------------------------------------------
# Screenshot

bmp="$WORK/screenshot-a.bmp"
rm -f "$bmp"
size=$(drv screenshot "$A" "$bmp")
check_eq "screenshot exits 0" 0 $?
want_size="$((wr - wl))$TAB$((wb - wt))"
check_eq "screenshot size is the window size" "$want_size" "$size"
if [ -f "$bmp" ]; then
  read -r magic1 magic2 < <(od -An -tu1 -N2 "$bmp")
  read -r bw bh < <(od -An -td4 -j18 -N8 "$bmp")
  read -r bpp < <(od -An -tu2 -j28 -N2 "$bmp")
  stride=$(((bw * 3 + 3) / 4 * 4))
  check_eq "BMP header (magic, size, 24 bpp, file length)" \
    "66 77 $((wr - wl)) $((wb - wt)) 24 $((54 + stride * bh))" \
    "$magic1 $magic2 $bw $bh $bpp $(stat -c %s "$bmp")"
  colours=$(od -An -tu1 -v -j54 "$bmp" | tr -s ' ' '\n' | sort -u | wc -l)
  [ "$colours" -gt 8 ]
  check "screenshot holds a drawn window, not a blank area" $? \
    "distinct byte values: $colours"
else
  failed "screenshot wrote $bmp"
fi

# ---------------------------------------------------------------------------
# A second dialog with a bigger font, closed with WM_CLOSE

start_sample "$B" Arial 14
B_PID=$STARTED_PID
drv wait "$B" 30000 >/dev/null
check_eq "second dialog appears" 0 $?
check_layout "$B" Arial 14
units_b=$(drv baseunits "$B" --font Arial 14)
[ "$(grep '^font' <<<"$units_b")" != "$(grep '^font' <<<"$units_a")" ]
check "font size changes the base units" $? "$units_a / $units_b"

drv close "$B"
check_eq "close posts WM_CLOSE" 0 $?
drv gone "$B" 10000
check_eq "gone after close" 0 $?
check_eq "closed sample exited with WM_CLOSE code 7" 7 "$(wait_exit "$B_PID" 10)"
check_eq "first dialog unaffected" "Stuck done" "$(drv text "$A" 1002)"

# ---------------------------------------------------------------------------
# Ending the first dialog with its Exit button

drv click "$A" 2
check_eq "click Exit" 0 $?
drv gone "$A" 10000
check_eq "gone after Exit" 0 $?
check_eq "sample exited with code 2 from the Exit button" 2 \
  "$(wait_exit "$A_PID" 10)"
drv wait "$A" 200 >/dev/null
check_eq "wait after exit times out" 1 $?

echo "$PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
