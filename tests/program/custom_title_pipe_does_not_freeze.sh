#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Whole program: the custom title source reads a named pipe that no program writes to. The title
# is looked up once a second, yet the window keeps answering: File opens its menu, and File > Exit,
# answered with Yes, ends the program. A window that stops answering fails each step after 3 s.
set -u
. "$(dirname "$0")/lib.sh"
program=$1
copy_program_folder

pipe="$folder/title.pipe"
mkfifo "$pipe" || fail "no named pipe could be made"
rm -f "$folder/settings.ini"
printf '[Meta]\r\nSource=5\r\nCustomUseFile=1\r\nCustomDisable=0\r\nFile=%s\r\n' "$pipe" >"$folder/settings.ini"

start_display
start_program
sleep 3 # three ticks of the title source
atspi press "menu item" "ファイル(F)" || fail "File cannot be pressed: the window does not answer"
atspi --timeout 5 has "menu item" "終了(X)" showing || fail "File does not open its menu: the window does not answer"
atspi press "menu item" "ファイル(F)" || fail "File does not close its menu"
exit_by_menu
echo "PASS: with a named pipe as the title file the window answered and File > Exit ended the program"
