#!/usr/bin/env bash
# A held folder's path swapped for a link between the check and the create:
# the held_race helper holds WORK/root/held and checks it; meanwhile the test
# renames the folder away (from the Linux side, which Windows sharing does not
# stop) and puts a link to WORK/root/elsewhere in its place. The folder and
# the files the helper then makes must land in the renamed folder, the one
# held, and nothing in the link's target. Under Wine the folder and each
# temporary land there too, but the rename into place is refused: Wine's
# server renames (and deletes) by the path it recorded when the file was
# opened, which now leads through the link; so there each target must either
# have its new content in the held folder or keep its old one, its commit
# refused, with nothing anywhere else.
# Usage: held_race_test.sh PROGRAM WORK [wine]
set -u
program=$1 work=$2 runner=${3:-}
rm -rf "$work" && mkdir -p "$work/root/held" "$work/root/elsewhere"
root=$work/root
printf old >"$root/held/old.txt"
printf untouched >"$root/elsewhere/old.txt"
fail() { echo "FAIL: $*"; exit 1; }

if [ "$runner" = wine ]; then
  /usr/lib/wine/wine64 "$program" "Z:$(echo "$root" | tr '/' '\\')" >"$work/out" 2>&1 &
else
  "$program" "$root" >"$work/out" 2>&1 &
fi
pid=$!
for _ in $(seq 600); do [ -e "$root/ready" ] && break; sleep 0.05; done
[ -e "$root/ready" ] || { kill "$pid"; fail "the helper never held the folder: $(cat "$work/out")"; }
mv "$root/held" "$root/moved"
ln -s elsewhere "$root/held"
touch "$root/go"
wait "$pid"
status=$?
[ "$status" = 0 ] || fail "the helper ended with $status: $(cat "$work/out")"

[ -d "$root/moved/made" ] || fail "the folder was not made in the held folder"
[ "$(ls -A "$root/elsewhere")" = old.txt ] || fail "the link's target changed: $(ls -A "$root/elsewhere")"
[ "$(cat "$root/elsewhere/old.txt")" = untouched ] || fail "old.txt behind the link was written"
tr -d '\r' <"$work/out" >"$work/commits"
expected="made new.txt old.txt "
for name in new.txt old.txt; do
  code=$(awk -v n="$name" '$1 == n { print $2 }' "$work/commits")
  content=$(cat "$root/moved/$name" 2>/dev/null)
  if [ "$code" = 0 ] && [ "$content" = inside ]; then continue; fi
  # Refused, and only under Wine: the old content stays, the temporary with it.
  [ "$runner" = wine ] && [ -n "$code" ] && [ "$code" != 0 ] ||
    fail "$name: commit answered '$code', held folder holds '$content'"
  [ "$content" = "$([ $name = old.txt ] && echo old)" ] || fail "$name changed though refused"
  expected="$expected~mk*.tmp "
done
for entry in $(ls -A "$root/moved" | sort); do
  case " $expected " in *" $entry "*) ;; *)
    [[ $entry == ~mk*.tmp && $expected == *"~mk*.tmp"* ]] || fail "unexpected entry $entry";;
  esac
done
echo "PASS: nothing landed behind the link; $(tr "\n" " " <"$work/commits")"
