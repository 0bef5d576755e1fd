#!/usr/bin/env bash
# Checks a built Windows program: the expected PE format, the GUI subsystem,
# imports from system DLLs only (no MinGW runtime DLL must be needed), and
# the resources: dialog 102, icon 128, version information and a manifest
# that asks for administrator rights.
# Usage: check_windows_program.sh OBJDUMP FORMAT FILE
set -u
objdump=$1 format=$2 file=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ -f "$file" ] || { echo "FAIL: no such file $file"; exit 1; }
headers=$("$objdump" -p "$file") || { echo "FAIL: $objdump cannot read $file"; exit 1; }

grep -q "file format $format\$" <<<"$headers" || fail "not $format: $(grep -m1 'file format' <<<"$headers")"
grep -Eq '^Subsystem[[:space:]]+00000002' <<<"$headers" || fail "not a GUI program: $(grep -m1 '^Subsystem' <<<"$headers")"

if [ "$format" = pei-i386 ]; then
  grep -q 'large address aware' <<<"$headers" || fail "a 32-bit program that is not large-address-aware"
fi

allowed='^(kernel32|user32|gdi32|advapi32|shell32|shlwapi|version|comdlg32|comctl32|ole32|oleaut32|msvcrt|ntdll|ws2_32)\.dll$'
dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u)
[ -n "$dlls" ] || fail "no imports found"
for dll in $dlls; do
  grep -Eq "$allowed" <<<"$dll" || fail "imports a non-system DLL: $dll"
done

# The resources: type/name pairs of the resource directory, in decimal.
resources=$(awk '
  /^[0-9a-f]+   Entry: ID: / { type = $4; sub(/,$/, "", type) }
  /^[0-9a-f]+     Entry: ID: / { name = $4; sub(/,$/, "", name); print type, name }' <<<"$headers" |
  while read -r type name; do echo "$((type))/$((name))"; done | sort -u)
for wanted in "5/102:dialog 102" "14/128:icon 128" "24/1:manifest" "16/1:version information"; do
  grep -qx "${wanted%%:*}" <<<"$resources" || fail "no ${wanted#*:} resource"
done
manifest=$(grep -ao '<requestedExecutionLevel[^>]*>' "$file" | head -n1)
grep -q 'level="requireAdministrator"' <<<"$manifest" || fail "manifest does not require administrator rights: $manifest"
grep -q 'uiAccess="false"' <<<"$manifest" || fail "manifest uiAccess is not false: $manifest"

echo "$file: $format, GUI, imports: $(echo $dlls)"
echo "resources: $(echo $resources); $manifest"
[ "$failures" -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $(( failures > 0 ))
