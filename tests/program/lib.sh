# shellcheck shell=bash
# Shared steps of the whole-program checks: a virtual X server, a session bus of the check's own with
# the accessibility bus on it, the program on them, and the steps a user takes, driven by accessible
# names over AT-SPI (atspi_driver.py). Every wait is bounded. Source it before anything else (it runs
# the check again inside its own session bus), then call start_display and start_program; cleanup
# runs at exit.

# The session bus lives as long as the check; no desktop's bus is ever touched.
if [ -z "${VELMARU_CHECK_BUS:-}" ]; then
  export VELMARU_CHECK_BUS=1
  exec dbus-run-session -- bash "$0" "$@"
fi

checks=$(dirname "${BASH_SOURCE[0]}")

fail() {
  echo "FAIL: $*"
  exit 1
}

# One step through AT-SPI, such as: atspi press "push button" 放送開始 (see atspi_driver.py). Debian's
# python3-pyatspi belongs to the system's Python.
atspi() {
  /usr/bin/python3 "$checks/atspi_driver.py" "$pid" "$@"
}

# A virtual X server and, on the session bus, the accessibility bus that the program and the driver
# meet on.
start_display() {
  # Xvfb picks a free display itself and writes its number once it takes clients, so that checks
  # running at the same time never meet on one display.
  local number_file
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do [ -s "$number_file" ] && break; sleep 0.1; done
  display=$(head -n 1 "$number_file")
  rm -f "$number_file"
  [ -n "$display" ] || fail "the virtual X server did not start"
  export DISPLAY=":$display"
  # It answers clients before the program is started on it.
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  xdpyinfo >/dev/null 2>&1 || fail "the virtual X server on $DISPLAY does not answer"
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  atspi_bus=$!
  for _ in $(seq 50); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true' && return
    sleep 0.1
  done
  fail "the accessibility bus did not start"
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
  # The board's designs and new-post sound, its owner view and the file decoder, modules beside the
  # executable.
  cp -r "$source_folder"/bbs "$source_folder"/notify.wav "$source_folder"/velmaru_owner_view.so \
    "$source_folder"/velmaru_decoder.so "$folder/"
  program="$folder/$(basename "$program")"
}

# A runtime folder of the check's own, so that velmaru-ctl reaches this program only.
use_own_runtime_folder() {
  XDG_RUNTIME_DIR=$(mktemp -d -p "$folder")
  export XDG_RUNTIME_DIR
}

# make_tone_mp3 PATH SECONDS: a 440 Hz tone, stereo at 44.1 kHz, as a 128 kbps MP3.
make_tone_mp3() {
  ffmpeg -nostdin -loglevel error -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$2" -ac 2 \
    -c:a libmp3lame -b:a 128k "$1" || fail "FFmpeg could not make the MP3 $1"
}

# A stand-in Icecast on a free loopback port ($port, process $server): "connected" in
# $folder/server.log for each source it accepts; it answers and reads what the source sends.
start_stand_in_server() {
  python3 "$checks/stand_in_server.py" "$folder/server.log" &
  # shellcheck disable=SC2034 # for the check, which stops it
  server=$!
  for _ in $(seq 50); do grep -q '^port' "$folder/server.log" 2>/dev/null && break; sleep 0.1; done
  port=$(sed -n 's/^port //p' "$folder/server.log")
  [ -n "$port" ] || fail "the stand-in server did not start"
}

# shellcheck source=../../tools/private_pulse.sh
. "$checks/../../tools/private_pulse.sh"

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
  kill "${atspi_bus:-}" "${xvfb:-}" 2>/dev/null
  wait 2>/dev/null
  [ -n "${copied_folder:-}" ] && rm -rf "$copied_folder"
  rm -f "${program_errors:-}"
}
trap cleanup EXIT

# Starts $program in the background ($pid), its standard error also kept in $program_errors.
launch_program() {
  program_errors=${program_errors:-$(mktemp)}
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" 2> >(tee "$program_errors" >&2) &
  pid=$!
}

# Starts the program and waits until its main window is up with its pages docked (the first page
# row chosen); fails after 15 s.
start_program() {
  local started
  started=$(date +%s.%N)
  launch_program
  if ! atspi --timeout 15 wait frame ベルマル; then
    # Rarely the program has found the check's own X server refusing it right after that server
    # answered; say who holds the display and start once more.
    if kill -0 "$pid" 2>/dev/null || ! grep -q "could not connect to display" "$program_errors"; then
      fail "the main window did not come up within 15 s"
    fi
    echo "the program could not connect to $DISPLAY; X server $xvfb alive: $(kill -0 "$xvfb" 2>/dev/null && echo yes || echo no)"
    ls -la /tmp/.X11-unix/ /tmp/.X*-lock 2>&1
    pgrep -a "Xvfb|Xorg"
    launch_program
    atspi --timeout 15 wait frame ベルマル || fail "the main window did not come up within 15 s"
  fi
  atspi --timeout 15 has "list item" セッティング selected || fail "the pages were not docked within 15 s"
  printf 'main window up after %.2f s\n' "$(echo "$(date +%s.%N) - $started" | bc)"
}

# File > Exit, then Yes in the confirmation box; the program must end with exit code 0.
exit_by_menu() {
  atspi press "menu item" "終了(X)" || fail "File > Exit cannot be pressed"
  atspi press "push button" Yes || fail "no confirmation after File > Exit"
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the program is still running 10 s after the exit was confirmed"
  wait "$pid"
  local code=$?
  [ "$code" -eq 0 ] || fail "exit code $code"
}
