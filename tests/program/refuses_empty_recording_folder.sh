#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Whole program: recording switched on with an empty folder box. 放送開始 is refused with a notice
# (the missing-folder message) before any connection is made, and the program goes on and exits
# normally. A listener on loopback stands in for the server and must see no connection.
set -u
program=$1
. "$(dirname "$0")/lib.sh"
copy_program_folder

listener_log="$folder/listener.log"
python3 - "$listener_log" <<'PY' &
import socket, sys, time
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(1)
server.settimeout(0.2)
with open(sys.argv[1], "w") as log:
    log.write("port %d\n" % server.getsockname()[1])
    log.flush()
    end = time.time() + 60
    while time.time() < end:
        try:
            server.accept()
            log.write("connected\n")
            log.flush()
        except socket.timeout:
            pass
PY
listener=$!
extra_cleanup() {
  kill "$listener" 2>/dev/null
  rm -rf "$folder"
}
for _ in $(seq 50); do grep -q '^port' "$listener_log" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's/^port //p' "$listener_log")
[ -n "$port" ] || { echo "FAIL: the stand-in server did not start"; exit 1; }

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
if grep -q connected "$listener_log"; then
  echo "FAIL: a connection was made although the recording folder is empty"
  exit 1
fi
xdotool windowfocus "$box" 2>/dev/null
xdotool key Return
sleep 0.5
exit_by_menu
echo "PASS: the start was refused with a notice and nothing connected"
