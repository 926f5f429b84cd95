#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Whole program: recording switched on with an empty folder box. 放送開始 is refused with a notice
# (the missing-folder message) before any connection is made, and the program goes on and exits
# normally. A listener on loopback stands in for the server and must see no connection.
set -u
program=$1
. "$(dirname "$0")/lib.sh"
copy_program_folder

start_stand_in_server

rm -f "$folder/settings.ini"
printf '[Server]\r\nServer=127.0.0.1\r\nPort=%s\r\nType=0\r\n[Program]\r\nMount=/empty-folder\r\n[Stream]\r\nWriteWave=1\r\nWriteFolder=\r\n' "$port" \
  >"$folder/settings.ini"

start_display
start_program
# 放送開始 sits at (16, 348) of the window's client area, 129 x 33, below the menu bar.
xdotool mousemove --window "$window" 80 388 click 1
box=$(other_window)
if [ -z "$box" ]; then
  echo "FAIL: no notice appeared after 放送開始"
  exit 1
fi
sleep 1
if grep -q connected "$folder/server.log"; then
  echo "FAIL: a connection was made although the recording folder is empty"
  exit 1
fi
xdotool windowfocus "$box" 2>/dev/null
xdotool key Return
sleep 0.5
exit_by_menu
echo "PASS: the start was refused with a notice and nothing connected"
