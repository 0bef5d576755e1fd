# Shared by the install round trips: the update they pack, the older
# installation it patches, and checks on files and debug-log records.
# Needs lib.sh, and $work for scratch files.
install_golden="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/golden/install_debug_records.txt"

# make_update TREE TK_EXE HIGH_NAME
# The update's files: sizes of exactly one and two blocks (10000 bytes) and
# one byte more, an empty file, nested folders the installation lacks
# (maps/deep/er), a file named HIGH_NAME (a name with a byte above 127) and
# tk.exe, which sorts last and so is the payload's last entry.
make_update() {
  local tree=$1 size
  mkdir -p "$tree/bin" "$tree/data" "$tree/maps/deep/er"
  cp "$2" "$tree/tk.exe"
  : >"$tree/empty.txt"
  printf 'readme 9.1.0\n' >"$tree/readme.txt"
  printf 'caf\xe9 9.1.0\n' >"$tree/$3"
  printf '#!/bin/sh\necho 9.1.0\n' >"$tree/bin/run.sh"
  for size in 10000 10001 20000 20001; do
    head -c "$size" /dev/urandom >"$tree/data/$size.bin"
  done
  printf 'level\n' >"$tree/maps/deep/er/level.map"
}

# make_installation FOLDER TK_EXE
# Version 9.0.4 as installed: an older read-only readme, an older executable
# bin/run.sh, an older data file, a file the update does not carry, and
# tk_b.exe, another partner's executable, which the update removes.
make_installation() {
  local folder=$1
  rm -rf "$folder" && mkdir -p "$folder/bin" "$folder/data"
  cp "$2" "$folder/tk.exe"
  printf 'readme 9.0.4\n' >"$folder/readme.txt" && chmod 0444 "$folder/readme.txt"
  printf '#!/bin/sh\necho 9.0.4\n' >"$folder/bin/run.sh" && chmod 0755 "$folder/bin/run.sh"
  printf 'old data\n' >"$folder/data/10000.bin"
  printf 'kept\n' >"$folder/notes.txt"
  printf 'partner b\n' >"$folder/tk_b.exe"
}

# expect_installed NAME TREE FOLDER: every file of TREE is in FOLDER, byte
# for byte.
expect_installed() {
  local name=$1 tree=$2 folder=$3 file differing=""
  while IFS= read -r -d '' file; do
    cmp -s "$tree/$file" "$folder/$file" || differing+=" $file"
  done < <(cd "$tree" && find . -type f -printf '%P\0')
  expect_eq "$name" "${differing:-none}" "none"
}

presence() { [ -e "$1" ] && echo present || echo absent; }

# A folder's state: every entry with its mode, size and checksum.
snapshot() {
  (cd "$1" && find . -printf '%p %m %s\n' | sort &&
    find . -type f -exec md5sum {} + | sort)
}

# expect_records NAME ACTUAL_FILE GOLDEN: the debug-log records, one a line
# (debug_records.py), equal the golden list; a difference is shown.
expect_records() {
  if diff <(printf '%s\n' "$3") "$2" >"$work/records.diff"; then
    pass "$1"
  else
    fail "$1 (< wanted, > received):"
    cat "$work/records.diff"
  fi
}

# golden_records FOLDER SEP SECTION...: the expected debug-log records of the
# named sections of golden/install_debug_records.txt, one after the other,
# for an installation at FOLDER on a platform whose path separator is SEP.
golden_records() {
  local folder=$1 sep=$2 wanted line section found
  shift 2
  for wanted in "$@"; do
    section="" found=""
    while IFS= read -r line; do
      case $line in
        '' | '#'*) continue ;;
        '['*']') section=${line:1:-1}; [ "$section" = "$wanted" ] && found=1; continue ;;
      esac
      [ "$section" = "$wanted" ] || continue
      # The folder last, so nothing in its own name is taken for a placeholder.
      line=${line//"{sep}"/"$sep"}
      line=${line//"{cafe}"/$'caf\xe9.txt'}
      line=${line//"{space}"/" "}
      printf '%s\n' "${line//"{folder}"/"$folder"}"
    done <"$install_golden"
    [ -n "$found" ] || echo "golden_records: no section [$wanted] in $install_golden" >&2
  done
}
