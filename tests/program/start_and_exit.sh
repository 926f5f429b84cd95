#!/usr/bin/env bash
# Whole program on a virtual X server: the main window comes up with its Japanese caption, and
# closing it through the menu (confirming with Yes) ends the process with exit code 0, leaving no
# write-test file behind.
# With "--bare" the executable runs alone in a fresh folder: no data files, an undecodable
# "Messages.ini" and no "Empty.ini", so the folder also fails the write test.
set -u
program=$1
folder=$(dirname "$program")
bare=${2:-}
# With "--settings" it runs in a fresh copy of the program folder with a prepared CP932
# "settings.ini" holding a section of its own, which must survive the rewrite at exit.
if [ "$bare" = "--bare" ] || [ "$bare" = "--settings" ]; then
  source_folder=$folder
  folder=$(mktemp -d)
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
display=":$((90 + RANDOM % 100))"

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  kill "$pid" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  if [ -n "$bare" ]; then rm -rf "$folder"; fi
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

start=$(date +%s.%N)
"$program" &
pid=$!

# The main window: visible, titled "ベルマル" and 875 pixels wide (the splash is smaller).
main_window() {
  xdotool search --onlyvisible --name '^ベルマル$' 2>/dev/null | while read -r w; do
    width=$(xdotool getwindowgeometry "$w" 2>/dev/null | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
    [ "${width:-0}" -ge 800 ] && echo "$w"
  done | head -n 1
}
window=""
for _ in $(seq 100); do
  window=$(main_window)
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "FAIL: the main window did not appear within 10 s"
  exit 1
fi
printf 'main window up after %.2f s\n' "$(echo "$(date +%s.%N) - $start" | bc)"
sleep 1 # let the pages dock

# File > Exit, then Yes in the confirmation box.
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
xdotool key --clearmodifiers alt+f
sleep 0.3
xdotool key x
for _ in $(seq 50); do
  box=$(xdotool search --onlyvisible --name '.' 2>/dev/null | while read -r w; do
    [ "$w" != "$window" ] && [ "$(xdotool getwindowname "$w" 2>/dev/null)" != "ベルマル" ] && echo "$w"; done | head -n 1)
  [ -n "$box" ] && break
  sleep 0.1
done
sleep 0.3
xdotool key Return

for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "FAIL: the program is still running 10 s after the exit was confirmed"
  exit 1
fi
wait "$pid"
code=$?
if [ "$code" -ne 0 ]; then
  echo "FAIL: exit code $code"
  exit 1
fi
if [ -e "$folder/Empty2.ini" ]; then
  echo "FAIL: Empty2.ini left behind"
  exit 1
fi
if [ "$bare" = "--settings" ]; then
  saved=$(iconv -f CP932 -t UTF-8 "$folder/settings.ini" 2>/dev/null) || { echo "FAIL: settings.ini is no longer CP932"; exit 1; }
  for expected in 'DJ=夜のDJ' 'Level=-6' '[MyTool]' 'Keep=1' '[Stream]' 'Left='; do
    if ! grep -qF -- "$expected" <<<"$saved"; then
      echo "FAIL: settings.ini lacks '$expected' after exit"
      exit 1
    fi
  done
fi
echo "PASS: started, closed after confirmation, exit code 0"
