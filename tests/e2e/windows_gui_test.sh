#!/usr/bin/env bash
# End to end under wine64 and Xvfb: the real dialog of the win64 program,
# driven with mkdriver. Needs WINEPREFIX and DISPLAY (scripts/with-wine.sh).
# Usage: windows_gui_test.sh MENDKIT_EXE MKDRIVER_EXE FAULT_HOST_EXE LINUX_MENDKIT SAMPLE WORK
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
mendkit=$1 driver=$2 fault_host=$3 linux_mendkit=$4 sample=$5 work=$6
source "$here/wine_lib.sh"

packer_title="TK2009  Patch Packer"

echo "# the packer's dialog as the template lays it out"
pid=$(start "$mendkit")
if drive wait "$packer_title" 20000 >/dev/null; then pass "unstamped program starts as a packer"; else fail "no packer dialog"; fi
controls=$(drive controls "$packer_title")
row() { awk -F'\t' -v id="$1" -v cls="$2" -v text="$3" \
  '$1 == id && tolower($2) == tolower(cls) && (text == "*" || $NF == text) { print; exit }' <<<"$controls"; }
expect_eq "title line" "$(drive text "$packer_title" "$IDC_TITLE_LINE")" "$packer_title"
expect_eq "default button" "$(drive text "$packer_title" "$IDOK")" "Build"
expect_eq "folder field" "$(drive text "$packer_title" "$IDC_FOLDER_FIELD")" " "
# id, class, text, then the template's x y w h in dialog units.
while IFS='|' read -r id cls text x y w h; do
  line=$(row "$id" "$cls" "$text")
  if [ -z "$line" ]; then fail "control $id $cls \"$text\" is missing"; continue; fi
  pass "control $id $cls \"$text\" is present"
  want=$(drive maprect "$packer_title" "$x" "$y" "$w" "$h" --font Arial 8 | tr '\t' ' ')
  got=$(awk -F'\t' '{ print $6, $7, $8, $9 }' <<<"$line")
  if [ "$text" = "*" ]; then
    # The icon control takes the system icon's size; its corner stays put.
    expect_eq "icon position" "$(cut -d' ' -f1,2 <<<"$got")" "$(cut -d' ' -f1,2 <<<"$want")"
  else
    expect_eq "control $id \"$text\" rectangle" "$got" "$want"
  fi
done <<TEMPLATE
$IDOK|Button|Build|263|138|64|14
$IDCANCEL|Button|E&xit|336|138|60|14
$IDC_BROWSE|Button|Browse..|354|58|37|12
$IDC_TITLE_LINE|Static|TK2009  Patch Packer|45|15|336|18
$IDC_STATIC|Static|*|13|14|21|18
$IDC_STATIC|Button|Details|7|84|389|45
$IDC_STATUS_LINE1|Static||12|95|378|10
$IDC_STATIC|Button|Update Folder|7|43|389|40
$IDC_STATUS_LINE2|Static||12|109|378|10
$IDC_FOLDER_FIELD|Static| |12|58|340|12
TEMPLATE
drive click "$packer_title" "$IDCANCEL" >/dev/null
if ended_within "$pid" 15; then pass "Exit ends the process"; else fail "Exit did not end the process"; fi

echo "# an unattended pack ends by itself and its patch starts as an installer"
win_patch="$work/win-patch.exe"
pid=$(start "$mendkit" -pack_patch_data -patch_folder "$(winpath "$sample")" -patch_executable tk.exe \
  -application_patch_version 9.1.0 -patcher_name "$(winpath "$win_patch")")
if ended_within "$pid" 60; then pass "unattended pack exits by itself"; else fail "unattended pack did not exit"; fi
expect_eq "patch starts at the end of the program file" "$(marker_offset "$win_patch")" "$(stat -c %s "$mendkit")"
pid=$(start "$win_patch")
installer_title="TK2009 9.1.0 Patch Installer"
if drive wait "$installer_title" 20000 >/dev/null; then pass "patch starts as an installer"; else fail "no installer dialog"; fi
expect_eq "installer title line" "$(drive text "$installer_title" "$IDC_TITLE_LINE")" "$installer_title"
expect_eq "installer default button" "$(drive text "$installer_title" "$IDOK")" "Update"
expect_eq "installer status line 1" "$(drive text "$installer_title" "$IDC_STATUS_LINE1")" "Update version: 9.1.0"
drive close "$installer_title" >/dev/null
ended_within "$pid" 15 && pass "WM_CLOSE ends the installer" || fail "installer did not close"

echo "# the Linux packer and the Windows packer write the same payload"
if [ -x "$linux_mendkit" ]; then
  linux_patch="$work/linux-patch.bin"
  "$linux_mendkit" -pack_patch_data -patch_folder "$sample" -patch_executable tk.exe \
    -application_patch_version 9.1.0 -patcher_name "$linux_patch" </dev/null >/dev/null 2>&1
  if cmp -s <(payload_of "$win_patch") <(payload_of "$linux_patch"); then
    pass "payloads are byte-identical ($(payload_of "$linux_patch" | wc -c) bytes)"
  else
    fail "payloads differ"
  fi
else
  fail "no Linux program at $linux_mendkit (build the linux preset first)"
fi

echo "# a file error in Build is shown once and leaves the dialog usable"
causes=("No error occurred." "An unknown error occurred while accessing %1." "%1 was not found."
  "%1 contains an invalid path." "%1 could not be opened because there are too many open files."
  "Access to %1 was denied." "An invalid file handle was associated with %1."
  "%1 could not be removed because it is the current directory."
  "%1 could not be created because the directory is full." "Seek failed on %1"
  "A hardware I/O error was reported while accessing %1."
  "A sharing violation occurred while accessing %1."
  "A locking violation occurred while accessing %1." "Disk full while accessing %1."
  "An attempt was made to access %1 past its end.")
for cause in "${!causes[@]}"; do
  text=${causes[$cause]//%1/C:\\Out\\patch out.exe}
  pid=$(start "$fault_host" "$cause")
  drive wait "$packer_title" 20000 >/dev/null
  drive click "$packer_title" "$IDOK" >/dev/null
  box=$(drive dismiss 10000)
  expect_contains "cause $cause: box text" "$box" "text	$text"
  expect_contains "cause $cause: caption" "$box" "caption	fault_host"
  expect_contains "cause $cause: stop icon" "$box" "icon	1"
  expect_eq "cause $cause: status line kept" "$(drive text "$packer_title" "$IDC_STATUS_LINE2")" "Adding file 2: \\b.dat (33%)"
  expect_eq "cause $cause: Build still enabled" "$(drive enabled "$packer_title" "$IDOK")" "1"
  if [ "$cause" = 13 ]; then
    drive click "$packer_title" "$IDOK" >/dev/null  # still usable: a second Build fails the same way
    expect_contains "dialog usable after the box" "$(drive dismiss 10000)" "text	$text"
  fi
  drive click "$packer_title" "$IDCANCEL" >/dev/null
  ended_within "$pid" 15 || fail "cause $cause: dialog did not close"
done

echo "# the same during initialisation"
pid=$(start "$fault_host" 13 init)
box=$(drive dismiss 20000)
expect_contains "init: box text" "$box" "text	Disk full while accessing C:\\Out\\patch out.exe."
if drive wait "$packer_title" 10000 >/dev/null; then pass "init: dialog stays open"; else fail "init: dialog gone"; fi
expect_eq "init: status line 1 kept" "$(drive text "$packer_title" "$IDC_STATUS_LINE1")" "Total files to be added 3"
drive click "$packer_title" "$IDCANCEL" >/dev/null
ended_within "$pid" 15 && pass "init: Exit still works" || fail "init: Exit failed"

finish
