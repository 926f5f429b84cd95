#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Whole program: the custom title source reads a named pipe that no program writes to. The title
# is looked up once a second, yet the window keeps answering: File opens its menu, and File > Exit,
# answered with Yes, ends the program.
set -u
program=$1
. "$(dirname "$0")/lib.sh"
copy_program_folder

pipe="$folder/title.pipe"
mkfifo "$pipe" || fail "no named pipe could be made"
rm -f "$folder/settings.ini"
printf '[Meta]\r\nSource=5\r\nCustomUseFile=1\r\nCustomDisable=0\r\nFile=%s\r\n' "$pipe" >"$folder/settings.ini"

# A visible window of the program besides the main one (an open menu, which has no title of its
# own), or nothing within 5 s.
other_program_window() {
  local other=""
  for _ in $(seq 50); do
    other=$(xdotool search --onlyvisible --classname '^velmaru$' 2>/dev/null | grep -vx "$window" | head -n 1)
    [ -n "$other" ] && break
    sleep 0.1
  done
  echo "$other"
}

start_display
start_program
sleep 3 # three ticks of the title source
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
xdotool key --clearmodifiers alt+f
[ -n "$(other_program_window)" ] || fail "File does not open its menu: the window does not answer"
xdotool key Escape
exit_by_menu
echo "PASS: with a named pipe as the title file the window answered and File > Exit ended the program"
