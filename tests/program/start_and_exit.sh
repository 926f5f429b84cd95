#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Whole program on a virtual X server: the main window comes up with its Japanese caption, and
# closing it through the menu (confirming with Yes) ends the process with exit code 0, leaving no
# write-test file behind.
# With "--bare" the executable runs alone in a fresh folder: no data files, an undecodable
# "Messages.ini" and no "Empty.ini", so the folder also fails the write test.
set -u
. "$(dirname "$0")/lib.sh"
program=$1
folder=$(dirname "$program")
bare=${2:-}
# With "--settings" it runs in a fresh copy of the program folder with a prepared CP932
# "settings.ini" holding a section of its own, which must survive the rewrite at exit.
if [ "$bare" = "--bare" ] || [ "$bare" = "--settings" ]; then
  source_folder=$folder
  folder=$(mktemp -d)
  copied_folder=$folder
  cp "$program" "$folder/"
  program="$folder/$(basename "$program")"
  if [ "$bare" = "--bare" ]; then
    head -c 4096 /dev/urandom > "$folder/Messages.ini"
  else
    cp "$source_folder"/*.ini "$folder/"
    rm -f "$folder/settings.ini"
    printf '[Program]\r\nDJ=夜のDJ\r\n[MasterVolume]\r\nLevel=-6\r\n[MyTool]\r\nKeep=1\r\n' |
      iconv -f UTF-8 -t CP932 > "$folder/settings.ini"
  fi
fi
start_display
start_program
exit_by_menu
[ -e "$folder/Empty2.ini" ] && fail "Empty2.ini left behind"
if [ "$bare" = "--settings" ]; then
  saved=$(iconv -f CP932 -t UTF-8 "$folder/settings.ini" 2>/dev/null) || fail "settings.ini is no longer CP932"
  for expected in 'DJ=夜のDJ' 'Level=-6' '[MyTool]' 'Keep=1' '[Stream]' 'Left='; do
    grep -qF -- "$expected" <<<"$saved" || fail "settings.ini lacks '$expected' after exit"
  done
fi
echo "PASS: started, closed after confirmation, exit code 0"
