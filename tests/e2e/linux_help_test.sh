#!/usr/bin/env bash
# End to end on Linux: -help, --help and /? print the usage text and end with
# 0 before anything else happens, wherever they stand; the README's option
# and exit-code tables say row for row what that text says.
# Usage: linux_help_test.sh MENDKIT README WORK
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
mendkit=$1 readme=$2 work=$3
rm -rf "$work" && mkdir -p "$work/update" && : >"$work/update/tk.exe"
export MENDKIT_REGISTRY_DIR="$work/registry" MENDKIT_PROGRAM_FILES="$work/programs"
pack=(-pack_patch_data -patch_folder "$work/update" -patch_executable tk.exe
  -patcher_name "$work/patch")

echo "# the three spellings, alone, among other options and as a value"
"$mendkit" -help </dev/null >"$work/help.out" 2>"$work/err"
expect_eq "-help: exit code" "$?" "0"
usage=$(cat "$work/help.out")
expect_contains "-help: the usage line" "$usage" "Usage: mendkit [option]..."
expect_contains "-help: the environment" "$usage" "  MENDKIT_REGISTRY_DIR "
while IFS='|' read -r name arguments; do
  eval "arguments=($arguments)"
  out=$("$mendkit" "${arguments[@]}" </dev/null 2>"$work/err")
  expect_eq "$name: exit code" "$?" "0"
  expect_eq "$name: the usage text, nothing else" "$out" "$usage"
  expect_eq "$name: nothing on standard error" "$(cat "$work/err")" ""
done <<'EOF_CASES'
--help|--help
/?|'/?'
before a pack|--help "${pack[@]}"
after a pack|"${pack[@]}" '/?'
as a value|-patch_folder '/?'
EOF_CASES
[ -e "$work/patch" ] && fail "a pack ran" || pass "no pack ran"
out=$("$mendkit" -Help </dev/null 2>&1)
expect_contains "-Help is an unknown option: the dialog as before" "$out" "title: TK2009  Patch Packer"

echo "# the README's tables are the usage text's"
# A table's rows as "left|meaning": README markdown (backticks dropped) or
# the usage text's two columns.
table_rows() {
  python3 - "$@" <<'PY'
import re, sys
kind, source, path = sys.argv[1:]
patterns = {
    ("options", "readme"): r"^\| `(-[^`]+)` \| (.*) \|$",
    ("codes", "readme"): r"^\| (\d+) \| (.*) \|$",
    ("options", "usage"): r"^  (-\S+(?: [A-Z]+)?)  +(.*)$",
    ("codes", "usage"): r"^ *(\d+)  (.*)$",
}
for left, meaning in re.findall(patterns[kind, source], open(path).read(), re.M):
    print(left + "|" + meaning.replace("`", ""))
PY
}
for table in options codes; do
  rows=$(table_rows "$table" usage "$work/help.out")
  expect_eq "README $table" "$(table_rows "$table" readme "$readme")" "$rows"
done
expect_contains "the options read" "$(table_rows options usage "$work/help.out")" \
  "-install_folder FOLDER|install into FOLDER"
expect_contains "the codes read" "$(table_rows codes usage "$work/help.out")" "17|-install_patch_data"

finish
