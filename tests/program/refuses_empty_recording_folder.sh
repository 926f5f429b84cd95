#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Whole program: recording switched on with an empty folder box. 放送開始 is refused with a notice
# (the missing-folder message) before any connection is made, and the program goes on and exits
# normally. A listener on loopback stands in for the server and must see no connection.
set -u
. "$(dirname "$0")/lib.sh"
program=$1
copy_program_folder

start_stand_in_server

rm -f "$folder/settings.ini"
printf '[Server]\r\nServer=127.0.0.1\r\nPort=%s\r\nType=0\r\n[Program]\r\nMount=/empty-folder\r\n[Stream]\r\nWriteWave=1\r\nWriteFolder=\r\n' "$port" \
  >"$folder/settings.ini"

start_display
start_program
atspi press "push button" 放送開始 || fail "放送開始 cannot be pressed"
notice=$(atspi message) || fail "no notice appeared after 放送開始"
echo "the notice says: $notice"
grep -qF "録音の保存先フォルダーが見つかりません" <<<"$notice" || fail "the notice is not the missing-folder message"
atspi press "push button" OK || fail "the notice cannot be closed"
exit_by_menu
grep -q connected "$folder/server.log" && fail "a connection was made although the recording folder is empty"
echo "PASS: the start was refused with a notice and nothing connected"
