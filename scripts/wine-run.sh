#!/usr/bin/env bash
# Runs a Windows program under wine64 (the CTest emulator of the win64 build).
# Only the 64-bit loader works on these machines, so wine64 is called directly.
# WINEPREFIX comes from the caller (each test run uses its own); Mono and
# Gecko are switched off so a new prefix never stops to offer installing them.
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree=d;mshtml=d}"
exec /usr/lib/wine/wine64 "$@"
