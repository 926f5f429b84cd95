# shellcheck shell=bash
# Shared steps of the whole-program checks: a virtual X server, the program on it, its main window
# and the exit through the menu. Every wait is bounded. Source it, then call start_display and
# start_program; cleanup runs at exit.

# The X server picks a free display number itself, so checks that run side by side (ctest -j, the
# other build trees, other users) never share one.
start_display() {
  local number_file
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$number_file" ] && break; sleep 0.1; done
  DISPLAY=":$(head -n 1 "$number_file")"
  export DISPLAY
  rm -f "$number_file"
  [ "$DISPLAY" != ":" ] || fail "Xvfb did not start"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
  fail "Xvfb does not answer on $DISPLAY"
}

fail() {
  echo "FAIL: $*"
  exit 1
}

# Moves $program into a fresh folder ($folder) with copies of its data files, so that what a check
# writes there never touches the build tree. It is removed at exit.
copy_program_folder() {
  local source_folder
  source_folder=$(dirname "$program")
  folder=$(mktemp -d)
  copied_folder=$folder
  cp "$program" "$folder/"
  cp -r "$source_folder"/*.ini "$folder/"
  program="$folder/$(basename "$program")"
}

# A stand-in Icecast on a free loopback port ($port, process $server): "connected" in
# $folder/server.log for each source it accepts; it answers and reads what the source sends.
start_stand_in_server() {
  python3 "$(dirname "${BASH_SOURCE[0]}")/stand_in_server.py" "$folder/server.log" &
  # shellcheck disable=SC2034 # for the check, which stops it
  server=$!
  for _ in $(seq 50); do grep -q '^port' "$folder/server.log" 2>/dev/null && break; sleep 0.1; done
  port=$(sed -n 's/^port //p' "$folder/server.log")
  [ -n "$port" ] || fail "the stand-in server did not start"
}

# shellcheck source=../../tools/private_pulse.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/private_pulse.sh"

# A sound server of the check's own: the default capture device is the monitor of a sink playing a
# 1 kHz tone, the default output device the sink "speakers".
start_tone_pulse() {
  start_private_pulse "$folder/pulse" "load-module module-null-sink sink_name=tone
load-module module-null-sink sink_name=speakers
set-default-source tone.monitor
set-default-sink speakers
load-module module-sine sink=tone frequency=1000 rate=44100" ||
    fail "PulseAudio did not start: $(cat "$folder/pulse/daemon.log")"
}

# Stops what was started; a caller's own cleanup may run first through "extra_cleanup".
cleanup() {
  type extra_cleanup >/dev/null 2>&1 && extra_cleanup
  kill "${pid:-}" "${server:-}" "${private_pulse_pid:-}" "${private_icecast_pid:-}" 2>/dev/null
  kill "${xvfb:-}" 2>/dev/null
  wait 2>/dev/null
  [ -n "${copied_folder:-}" ] && rm -rf "$copied_folder"
}
trap cleanup EXIT

# The main window: visible, titled "ベルマル" and 875 pixels wide (the splash is smaller).
main_window() {
  xdotool search --onlyvisible --name '^ベルマル$' 2>/dev/null | while read -r w; do
    width=$(xdotool getwindowgeometry "$w" 2>/dev/null | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
    [ "${width:-0}" -ge 800 ] && echo "$w"
  done | head -n 1
}

# Starts the program and waits for its main window (in $window); fails after 10 s.
start_program() {
  local started
  started=$(date +%s.%N)
  "$program" &
  pid=$!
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
  printf 'main window up after %.2f s\n' "$(echo "$(date +%s.%N) - $started" | bc)"
  sleep 1 # let the pages dock
}

# A visible window other than the main one (a message box), or nothing within 5 s.
other_window() {
  local box=""
  for _ in $(seq 50); do
    box=$(xdotool search --onlyvisible --name '.' 2>/dev/null | while read -r w; do
      [ "$w" != "$window" ] && echo "$w"; done | head -n 1)
    [ -n "$box" ] && break
    sleep 0.1
  done
  echo "$box"
}

# File > Exit, then Yes in the confirmation box; the program must end with exit code 0.
exit_by_menu() {
  xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
  xdotool key --clearmodifiers alt+f
  sleep 0.3
  xdotool key x
  other_window >/dev/null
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
  local code=$?
  if [ "$code" -ne 0 ]; then
    echo "FAIL: exit code $code"
    exit 1
  fi
}
