#!/usr/bin/env bash
# Runs a command with a warmed wine prefix and, when no display is given, a
# private Xvfb display; ends both afterwards by their own process ids.
# Usage: with-wine.sh PREFIX COMMAND...
set -u
prefix=$(realpath -m "$1"); shift
export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree=d;mshtml=d}"
mkdir -p "$prefix"

xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  for display in $(seq 90 130); do
    [ -e "/tmp/.X${display}-lock" ] && continue
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    sleep 1
    if kill -0 "$xvfb_pid" 2>/dev/null; then export DISPLAY=":$display"; break; fi
    xvfb_pid=""
  done
fi

# A persistent server keeps wine's background services out of each test's
# output pipe; warming the prefix once makes every later start fast.
setsid /usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1 &
/usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1
# Without a window manager, Wine's managed windows stall every hide (closing
# a dialog, dismissing a box) for about two seconds; unmanaged ones do not.
for value in Managed Decorated; do
  /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v "$value" /d N /f \
    </dev/null >/dev/null 2>&1
done

"$@"
status=$?

/usr/lib/wine/wineserver -k >/dev/null 2>&1
[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
exit $status
