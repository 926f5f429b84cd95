# shellcheck shell=bash disable=SC2154
# The private servers and the programs of the broadcast benches, sourced by them. The caller sets
# "work" (its temporary folder), "source_password", "round" (part of every mount's name) and an
# on_air NAME PID MOUNT function that takes each program once it is on air; "started" collects every
# process started here, which cleanup stops on exit.
started=()

# shellcheck source=tools/private_icecast.sh
. "$(dirname "${BASH_SOURCE[0]}")/../tools/private_icecast.sh"
# shellcheck source=tools/private_pulse.sh
. "$(dirname "${BASH_SOURCE[0]}")/../tools/private_pulse.sh"

log() { printf '[bench] %s\n' "$*" >&2; }

# Collects pid and every descendant, by walking the parent links in /proc/*/stat.
tree_of() {
  local root=$1
  # cat, not awk on the files: a process may end between the glob and the read.
  cat /proc/[0-9]*/stat 2>/dev/null | awk -v root="$root" '
    { pid = $1; sub(/.*\) /, ""); parent[pid] = $2 }   # ppid follows the state, after "(comm)"
    END {
      keep[root] = 1; changed = 1
      while (changed) {
        changed = 0
        for (pid in parent)
          if (!(pid in keep) && (parent[pid] in keep)) { keep[pid] = 1; changed = 1 }
      }
      for (pid in keep) if (pid in parent) print pid
    }'
}

stop_pid() {
  local pid=$1
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null
}

# Stops a program with all its descendants (an encoder it runs as a child, say).
stop_tree() {
  local pid
  for pid in $(tree_of "$1" | sort -rn); do stop_pid "$pid"; done
}

cleanup() {
  local index
  for ((index = ${#started[@]} - 1; index >= 0; index--)); do stop_tree "${started[index]}"; done
  [ -n "${BENCH_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
  log "FAIL: $*"
  exit 1
}

# --- PulseAudio: a private daemon whose default capture device is the monitor of the null sink
# "bench_tone"; what a program plays goes to a null sink of its own, as a DJ's monitor goes to
# speakers. start_pulse EXTRA: EXTRA holds the lines that feed the tone sink. Sound passes between
# the daemon and the programs in shared memory, as on a desktop: over the socket, every program would
# pay for copies in the kernel in proportion to the streams it keeps open.
start_pulse() {
  start_private_pulse "$work/pulse" "load-module module-null-sink sink_name=bench_tone sink_properties='device.description=\"Bench Tone\"'
load-module module-null-sink sink_name=bench_speakers sink_properties='device.description=\"Bench Speakers\"'
set-default-sink bench_speakers
set-default-source bench_tone.monitor
$1" shm
  local up=$?
  started+=("$private_pulse_pid")
  [ "$up" -eq 0 ] || fail "PulseAudio did not start: $(cat "$work/pulse/daemon.log")"
}

# --- Icecast 2: the same private server as tests/rig/IcecastRig.h, on a free port pair.
start_icecast() {
  start_private_icecast "$work/icecast" bench || fail "Icecast did not start"
  started+=("$private_icecast_pid")
}

mount_is_up() {
  curl -sf --max-time 2 "http://127.0.0.1:$port/status-json.xsl" 2>/dev/null |
    jq -e --arg mount "$1" '[.icestats.source // [] | if type == "array" then .[] else . end
                             | .listenurl | endswith($mount)] | any' >/dev/null 2>&1
}

# Waits up to 30 s for a mount to go on air.
wait_for_mount() {
  for _ in $(seq 60); do
    mount_is_up "$1" && return 0
    sleep 0.5
  done
  return 1
}

# --- X: one virtual screen for the programs with windows.
start_x() {
  display=":$((90 + RANDOM % 100))"
  Xvfb "$display" -screen 0 2560x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  started+=("$xvfb")
  export DISPLAY=$display
  for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "Xvfb did not start on $display"
}
# --- velmaru: a fresh copy of the program folder with its settings for this run.
velmaru_window() { # pid
  xdotool search --onlyvisible --pid "$1" --name '^ベルマル$' 2>/dev/null | while read -r w; do
    width=$(xdotool getwindowgeometry "$w" 2>/dev/null | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
    [ "${width:-0}" -ge 800 ] && echo "$w"
  done | head -n 1
}

# Every live effect on, by the DJ's clicks: the effects page's ロックオン, then chorus, distortion,
# reverb, echo and tremolo latched, "使用する" for the equalizer (its bands come from settings.ini),
# and the tool page's AGC. Window coordinates of the rows and buttons as laid out by the program.
switch_every_effect_on() { # window
  local x y
  xdotool mousemove --window "$1" 240 207 click 1 # page row "ライブエフェクト"
  sleep 0.5
  for xy in "697 88" "380 88" "448 88" "516 88" "584 88" "652 88" "355 155"; do
    read -r x y <<<"$xy"
    xdotool mousemove --window "$1" "$x" "$y" click 1
    sleep 0.2
  done
  xdotool mousemove --window "$1" 240 343 click 1 # page row "ツール"
  sleep 0.5
  xdotool mousemove --window "$1" 615 327 click 1 # "AGC"
  sleep 0.2
}

# start_velmaru NAME SHOWN ENGINE: ENGINE "acm" is the in-process MP3 encoder (profile 17 is
# 44,100 Hz, 128 kbps, stereo), "acm-effects" the same with every live effect on, "lame" the LAME
# encoder run as a child process, "heaac" the AAC bridge making HE-AAC at 64 kbps, "opus" the
# in-process Ogg Opus encoder at 96 kbps (its mount gains ".ogg"). The hidden ones go on air first
# and are unmapped; the click goes to the newest window, which lies on top of any other. With
# latency_traces set to a folder, each program notes its latency trace there as NAME.trace.
start_velmaru() {
  local name=$1 shown=$2 engine=$3 mount=/$1-$round folder=$work/$1-$round window="" acm=0 lame=0
  local formats='UseMP3=1\r\nUseOgg=0\r\nUseAAC=0' equalizer='' recording=''
  case $engine in
    acm | player) acm=1 ;;
    acm-effects)
      acm=1
      # The broadcast is recorded too: the sound it sent is what a fair comparison encodes.
      mkdir -p "$folder/recording"
      equalizer="[LiveSettings]\r\nUseEq=1\r\n[LiveEq]\r\n1=-6\r\n2=-4\r\n3=-2\r\n4=2\r\n5=4\r\n6=-3\r\n7=-5\r\n8=6\r\n9=-8\r\n10=3\r\n"
      recording="WriteWave=1\r\nWriteFolder=$folder/recording\r\n"
      ;;
    lame) lame=1 ;;
    heaac) formats='UseMP3=0\r\nUseOgg=0\r\nUseAAC=1' ;;
    opus) formats='UseMP3=0\r\nUseOgg=1\r\nUseAAC=0' ;;
  esac
  mkdir -p "$folder"
  cp -r "$(dirname "$velmaru")"/{*.ini,encoder,sound,velmaru_decoder.so} "$folder/" 2>/dev/null
  cp "$velmaru" "$folder/velmaru"
  rm -f "$folder/settings.ini"
  printf '[Server]\r\nServer=127.0.0.1\r\nPort=%s\r\nType=0\r\nPassword=%s\r\n[Program]\r\nMount=%s\r\nTitle=Bench\r\n[Stream]\r\n'"$recording$formats"'\r\nMP3UseLame=%s\r\nMP3UseGogo=0\r\nMP3UseACM=%s\r\nACMIndex=17\r\n[MP3Encode]\r\nChannel=1\r\nBitrate=128\r\nSampleRate=44100\r\n[OggEncode]\r\nOggCodec=1\r\nOpusBitrate=96\r\n[AACEncode]\r\nBitrate=64\r\nType=0\r\n'"$equalizer" \
    "$port" "$(printf %s "$source_password" | base64)" "$mount" "$lame" "$acm" | iconv -f UTF-8 -t CP932 >"$folder/settings.ini"
  # Each copy has a runtime folder of its own, so each has its own receiver for velmaru-ctl.
  mkdir -p -m 0700 "$folder/run"
  (cd "$folder" && XDG_RUNTIME_DIR=$folder/run VELMARU_LATENCY_TRACE=${latency_traces:+$latency_traces/$1.trace} \
    exec ./velmaru) >"$folder/run.log" 2>&1 &
  local pid=$!
  started+=("$pid")
  for _ in $(seq 100); do
    window=$(velmaru_window "$pid")
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || fail "$name: the main window did not appear within 10 s"
  sleep 1 # let the pages dock before clicking
  # "放送開始" sits at (16,348), 129x33 in the client area, below a ~21 px menu bar: click its middle.
  xdotool mousemove --window "$window" $((16 + 64)) $((21 + 348 + 16)) click 1
  [ "$engine" = opus ] && mount=$mount.ogg
  wait_for_mount "$mount" || fail "$name: $mount not on air within 30 s ($(tail -5 "$folder/run.log"))"
  [ "$engine" = acm-effects ] && switch_every_effect_on "$window"
  [ "$engine" = player ] && play_into_broadcast "$folder"
  if [ "$shown" = no ]; then
    xdotool windowunmap --sync "$window"
    [ -z "$(velmaru_window "$pid")" ] || log "WARNING: $name: the main window is still mapped"
  fi
  on_air "$name" "$pid" "$mount"
}

# The internal player plays an MP3 of the bench's tone (1 kHz, made once) into the broadcast,
# steered through velmaru-ctl as another program would.
play_into_broadcast() { # program folder
  local ctl track=$work/tone.mp3
  ctl="$(dirname "$velmaru")/velmaru-ctl"
  [ -f "$track" ] || ffmpeg -nostdin -loglevel error -f lavfi -i "sine=frequency=1000:sample_rate=44100:duration=600" \
    -ac 2 -c:a libmp3lame -b:a 128k "$track" || fail "FFmpeg could not make the player's MP3"
  XDG_RUNTIME_DIR=$1/run "$ctl" open "$track" && XDG_RUNTIME_DIR=$1/run "$ctl" play ||
    fail "velmaru-ctl could not start the internal player"
}

# Installs a Debian package when missing and allowed; false when it is not there afterwards.
ensure_package() {
  command -v "$1" >/dev/null && return 0
  [ "$(id -u)" -eq 0 ] || return 1
  log "installing $1"
  DEBIAN_FRONTEND=noninteractive timeout 300 apt-get install -y --no-install-recommends "$1" \
    >"$work/apt-$1.log" 2>&1
  command -v "$1" >/dev/null
}

# start_darkice NAME FORMAT KBPS: DarkIce's Opus encoder takes 48 kHz only, so PulseAudio resamples
# the tone for it.
start_darkice() {
  local name=$1 format=$2 kbps=$3 folder=$work/$1 rate=44100
  [ "$format" = opus ] && rate=48000
  mkdir -p "$folder"
  cat >"$folder/darkice.cfg" <<EOF
[general]
duration = 0
bufferSecs = 1
reconnect = no
realtime = no

[input]
device = pulseaudio
paSourceName = bench_tone.monitor
sampleRate = $rate
bitsPerSample = 16
channel = 2

[icecast2-0]
bitrateMode = cbr
format = $format
bitrate = $kbps
quality = 0.8
server = 127.0.0.1
port = $port
password = $source_password
mountPoint = $name-$round
name = Bench
EOF
  darkice -c "$folder/darkice.cfg" >"$folder/run.log" 2>&1 &
  local pid=$!
  started+=("$pid")
  wait_for_mount "/$name-$round" || fail "$name: not on air within 30 s ($(tail -5 "$folder/run.log"))"
  on_air "$name" "$pid" "/$name-$round"
}

# BUTT reads ~/.buttrc; connect_at_startup makes it go on air without a click. Its audio goes
# through PortAudio's ALSA "default", which the pulse ALSA plugin sends to our PulseAudio.
