#!/usr/bin/env bash
# Checks a built Windows program: the expected PE format, the GUI subsystem,
# and imports from system DLLs only (no MinGW runtime DLL must be needed).
# Usage: inspect_pe.sh OBJDUMP FORMAT FILE
set -u
objdump=$1 format=$2 file=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ -f "$file" ] || { echo "FAIL: no such file $file"; exit 1; }
headers=$("$objdump" -p "$file") || { echo "FAIL: $objdump cannot read $file"; exit 1; }

grep -q "file format $format\$" <<<"$headers" || fail "not $format: $(grep -m1 'file format' <<<"$headers")"
grep -Eq '^Subsystem[[:space:]]+00000002' <<<"$headers" || fail "not a GUI program: $(grep -m1 '^Subsystem' <<<"$headers")"

allowed='^(kernel32|user32|gdi32|advapi32|shell32|shlwapi|version|comdlg32|comctl32|ole32|oleaut32|msvcrt|ntdll|ws2_32)\.dll$'
dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u)
[ -n "$dlls" ] || fail "no imports found"
for dll in $dlls; do
  grep -Eq "$allowed" <<<"$dll" || fail "imports a non-system DLL: $dll"
done

echo "$file: $format, GUI, imports: $(echo $dlls)"
[ "$failures" -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $(( failures > 0 ))
