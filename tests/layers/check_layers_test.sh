#!/bin/bash
# check_layers_test.sh PYTHON CHECK_LAYERS_PY TREES
# Runs the layering check on two small trees, copied to a folder whose path
# holds a space and a dot: bad_tree must fail and name every broken include
# (and nothing else), good_tree must pass.
set -u
python=$1 check=$2 trees=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/layers check.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
cp -R "$trees/bad_tree" "$trees/good_tree" "$work/"
failed=0
fail() { failed=1; echo "FAIL - $1"; }

out=$("$python" "$check" "$work/bad_tree/src" 2>&1)
status=$?
echo "$out"
[ "$status" -eq 1 ] || fail "bad_tree: exit status $status, want 1"
expected=(
  'records/install_note.cpp:3: #include "app/dialog_view.h": records may not include from app'
  'core/settings.cpp:1: #include <windows.h>: only platform/win32/ and app/win32/'
  'core/settings.cpp:2: #include <ShlObj.h>: only platform/win32/ and app/win32/'
  'package/blocks.cpp:2: #include "install/version_rules.h": package may not include from install'
  'package/blocks.cpp:3: #include "resource.h": package may not include from res'
  'platform/posix/file.cpp:2: #include "platform/win32/handle.h": only platform/win32/'
  'platform/shell.h:2: #include "platform/posix/shell_env.h": only platform/posix/'
  'pe/reader.cpp:2: #include "platform/file.h": pe may not include from platform'
)
for line in "${expected[@]}"; do
  [[ "$out" == *"$line"* ]] || fail "bad_tree: missing [$line]"
done
reported=$(grep -c ': #include ' <<<"$out")
[ "$reported" -eq "${#expected[@]}" ] || fail "bad_tree: $reported violations, want ${#expected[@]}"

out=$("$python" "$check" "$work/good_tree/src" 2>&1)
status=$?
echo "$out"
[ "$status" -eq 0 ] && [[ "$out" == "layering ok: 7 files in "* ]] || fail "good_tree: exit status $status"
exit $failed
