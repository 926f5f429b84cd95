#!/usr/bin/env bash
# CPU and memory cost of a live broadcast: velmaru (main window hidden, and shown; the in-process MP3
# encoder, and LAME as a child process), DarkIce and BUTT, all at once, each sending 128 kbps stereo
# MP3 at 44.1 kHz of the same 1 kHz tone from a private PulseAudio to a private Icecast 2 on
# 127.0.0.1. In the same rounds velmaru, DarkIce and BUTT also send Ogg Opus at 96 kbps, and velmaru
# sends HE-AAC at 64 kbps alone: DarkIce is built here without an AAC encoder and BUTT's is not
# set up by this script.
#
# Usage: bench/broadcast_cpu.sh [path/to/velmaru]   (default: build/bin/velmaru next to this folder)
# BENCH_SECONDS sets the measured time per round (default 60); BENCH_ROUNDS the number of rounds
# (default 3); BENCH_PROGRAMS picks some of "velmaru-hidden velmaru-shown velmaru-lame-hidden
# velmaru-heaac-hidden velmaru-opus-hidden darkice darkice-opus butt butt-opus" (default all). The table gives each program's median round. BENCH_KEEP=1 keeps the
# work folder with every program's log.
# DarkIce and BUTT come from Debian; a missing one is installed with apt-get when running as root,
# otherwise skipped.
#
# CPU is utime+stime of the process and all its descendants over the measured window; peak memory
# is VmHWM summed over the same tree, private memory the "Anonymous:" of smaps_rollup (heap, stacks
# and other private mappings, without the shared libraries) summed at the window's end. The X server's own CPU over the window is shown apart, since
# drawing a shown window costs there too.
set -u

here=$(cd "$(dirname "$0")" && pwd)
velmaru=${1:-$here/../build/bin/velmaru}
seconds=${BENCH_SECONDS:-60}
programs=${BENCH_PROGRAMS:-velmaru-hidden velmaru-shown velmaru-lame-hidden velmaru-heaac-hidden velmaru-opus-hidden darkice darkice-opus butt butt-opus}
rounds=${BENCH_ROUNDS:-3}
source_password=bench-source-secret
ticks_per_second=$(getconf CLK_TCK)

work=$(mktemp -d /tmp/broadcast-cpu-XXXXXX)
started=() # every process we start, stopped again by cleanup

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

# "pid ticks" for each pid given, utime+stime (fields 14 and 15; comm may hold spaces).
ticks_of() {
  local pid line rest
  for pid in "$@"; do
    line=$(cat "/proc/$pid/stat" 2>/dev/null) || continue
    rest=${line##*) }
    read -r -a field <<<"$rest"
    echo "$pid $((field[11] + field[12]))"
  done
}

# The sum of one "Name:  <KiB> kB" line of a /proc/<pid>/ file over the pids given, in KiB.
kib_sum_of() {
  local file=$1 name=$2 pid total=0 kib
  shift 2
  for pid in "$@"; do
    kib=$(awk -v name="$name:" '$1 == name { print $2 }' "/proc/$pid/$file" 2>/dev/null)
    total=$((total + ${kib:-0}))
  done
  echo "$total"
}

# Peak resident memory of the pids given, in KiB.
peak_kib_of() { kib_sum_of status VmHWM "$@"; }

# Private (anonymous) memory of the pids given, in KiB.
anonymous_kib_of() { kib_sum_of smaps_rollup Anonymous "$@"; }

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

# --- PulseAudio: a private daemon whose default capture device is the monitor of a null sink that
# plays a 1 kHz tone. Left alone the sink would render 2 s at a time; a loopback of silence into it
# asks for about 50 ms, so the tone arrives steadily at the pace of a sound card's period, the same
# for every program. What a program plays goes to a null sink of its own, as a DJ's monitor goes to
# speakers.
start_pulse() {
  mkdir -p "$work/pulse"
  cat >"$work/pulse/private.pa" <<EOF
load-module module-native-protocol-unix socket=$work/pulse/native auth-anonymous=1
load-module module-null-sink sink_name=bench_tone sink_properties='device.description="Bench Tone"'
load-module module-null-sink sink_name=bench_speakers sink_properties='device.description="Bench Speakers"'
load-module module-null-source source_name=bench_silence description='Bench Silence'
set-default-sink bench_speakers
set-default-source bench_tone.monitor
load-module module-sine sink=bench_tone frequency=1000 rate=44100
load-module module-loopback source=bench_silence sink=bench_tone latency_msec=150 source_dont_move=true sink_dont_move=true
EOF
  export PULSE_SERVER="unix:$work/pulse/native"
  (cd "$work/pulse" && XDG_RUNTIME_DIR=$work/pulse HOME=$work/pulse PULSE_RUNTIME_PATH=$work/pulse \
    exec pulseaudio --daemonize=no --system=no --exit-idle-time=-1 --realtime=no \
    --high-priority=no --disable-shm=yes -n -F "$work/pulse/private.pa" >"$work/pulse/daemon.log" 2>&1) &
  started+=($!)
  for _ in $(seq 50); do
    timeout 5 pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  timeout 5 pactl info >/dev/null 2>&1 || fail "PulseAudio did not start: $(cat "$work/pulse/daemon.log")"
  sleep 2.5 # the loopback takes hold only once the sink's first 2 s are rendered
}

# --- Icecast 2: the same private server as tests/rig/IcecastRig.h, on a free port pair.
free_port_pair() {
  python3 - <<'EOF'
import socket
for _ in range(20):
    first = socket.socket(); first.bind(("127.0.0.1", 0)); port = first.getsockname()[1]
    second = socket.socket()
    try:
        second.bind(("127.0.0.1", port + 1)); print(port); break
    except OSError:
        pass
    finally:
        first.close(); second.close()
EOF
}

start_icecast() {
  local folder=$work/icecast owner=""
  mkdir -p "$folder/log"
  # Icecast refuses to run as root: it drops to the Debian package's user, who must reach the logs.
  if [ "$(id -u)" -eq 0 ]; then
    chmod 755 "$work" "$folder" "$folder/log"
    chown icecast2:icecast "$folder" "$folder/log" || fail "no icecast2:icecast user to run Icecast as"
    owner="<changeowner><user>icecast2</user><group>icecast</group></changeowner>"
  fi
  port=$(free_port_pair)
  [ -n "$port" ] || fail "no free port pair"
  cat >"$folder/icecast.xml" <<EOF
<icecast>
  <location>bench</location><admin>bench@localhost</admin>
  <hostname>127.0.0.1</hostname>
  <limits><clients>100</clients><sources>20</sources><queue-size>1048576</queue-size>
    <client-timeout>30</client-timeout><header-timeout>15</header-timeout>
    <source-timeout>10</source-timeout><burst-size>65535</burst-size></limits>
  <authentication><source-password>$source_password</source-password>
    <relay-password>$source_password</relay-password>
    <admin-user>admin</admin-user><admin-password>bench-admin-secret</admin-password></authentication>
  <listen-socket><port>$port</port><bind-address>127.0.0.1</bind-address>
    <shoutcast-mount>/live.mp3</shoutcast-mount></listen-socket>
  <paths><basedir>$folder</basedir><logdir>$folder/log</logdir><pidfile>$folder/icecast.pid</pidfile>
    <webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot></paths>
  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>3</loglevel></logging>
  <security><chroot>0</chroot>$owner</security>
</icecast>
EOF
  icecast2 -c "$folder/icecast.xml" >"$folder/server.out" 2>&1 &
  started+=($!)
  for _ in $(seq 50); do
    curl -sf --max-time 2 "http://127.0.0.1:$port/status-json.xsl" >/dev/null && return 0
    sleep 0.1
  done
  fail "Icecast did not start: $(cat "$folder/server.out" "$folder/log/error.log" 2>/dev/null)"
}

mount_is_up() {
  curl -sf --max-time 2 "http://127.0.0.1:$port/status-json.xsl" 2>/dev/null |
    jq -e --arg mount "$1" '[.icestats.source // [] | if type == "array" then .[] else . end
                             | .listenurl | endswith($mount)] | any' >/dev/null 2>&1
}

# Bytes Icecast has taken in on a mount so far, to confirm each program really sends 128 kbps.
bytes_read() {
  curl -sf --max-time 2 -u admin:bench-admin-secret "http://127.0.0.1:$port/admin/stats" 2>/dev/null |
    tr -d '\n' | sed -n "s|.*<source mount=\"$1\">||p" | sed 's|</source>.*||' |
    sed -n 's|.*<total_bytes_read>\([0-9]*\)</total_bytes_read>.*|\1|p'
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

# --- Measurement: every program of a round runs at once and is measured over the same window, so
# that a slow spell of the machine falls on all of them alike. CPU and peak memory are those of each
# program's process tree; the X server's CPU over the window is shared by the programs shown.
results=()
round_names=()
round_pids=()
round_mounts=()
on_air() { # name pid mount
  round_names+=("$1")
  round_pids+=("$2")
  round_mounts+=("$3")
}

measure_round() {
  local index name pid value x_before x_after comm
  local -A before=() bytes_before=()
  for index in "${!round_names[@]}"; do
    while read -r pid value; do before[$pid]=$value; done < <(ticks_of $(tree_of "${round_pids[index]}"))
    bytes_before[$index]=$(bytes_read "${round_mounts[index]}")
  done
  x_before=$(ticks_of "$xvfb" | cut -d' ' -f2)
  log "measuring ${round_names[*]} for $seconds s"
  sleep "$seconds"
  x_after=$(ticks_of "$xvfb" | cut -d' ' -f2)
  for index in "${!round_names[@]}"; do
    name=${round_names[index]}
    kill -0 "${round_pids[index]}" 2>/dev/null || fail "$name ended during the measurement"
    mount_is_up "${round_mounts[index]}" || log "WARNING: $name went off air during the measurement"
    local tree=($(tree_of "${round_pids[index]}")) cpu=0 bytes_after
    # A descendant that appeared meanwhile counts whole; one that ended is lost (it is rare here).
    while read -r pid value; do
      cpu=$((cpu + value - ${before[$pid]:-0}))
      comm=$(cat "/proc/$pid/comm" 2>/dev/null)
      log "  $name: ${comm:-?} ($pid) $(echo "scale=3; ($value - ${before[$pid]:-0}) * 60 / ($ticks_per_second * $seconds)" | bc) CPU s/min"
    done < <(ticks_of "${tree[@]}")
    bytes_after=$(bytes_read "${round_mounts[index]}")
    results+=("$name $cpu $(peak_kib_of "${tree[@]}") $(anonymous_kib_of "${tree[@]}") $((x_after - x_before)) ${#tree[@]} $(((${bytes_after:-0} - ${bytes_before[$index]:-0}) * 8 / 1000 / seconds))")
  done
  for pid in "${round_pids[@]}"; do stop_tree "$pid"; done
  round_names=() round_pids=() round_mounts=()
}

# --- velmaru: a fresh copy of the program folder with its settings for this run.
velmaru_window() { # pid
  xdotool search --onlyvisible --pid "$1" --name '^ベルマル$' 2>/dev/null | while read -r w; do
    width=$(xdotool getwindowgeometry "$w" 2>/dev/null | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
    [ "${width:-0}" -ge 800 ] && echo "$w"
  done | head -n 1
}

# start_velmaru NAME SHOWN ENGINE: ENGINE "acm" is the in-process MP3 encoder (profile 17 is
# 44,100 Hz, 128 kbps, stereo), "lame" the LAME encoder run as a child process, "heaac" the AAC
# bridge making HE-AAC at 64 kbps, "opus" opusenc at 96 kbps (its mount gains ".ogg"). The hidden ones go on
# air first and are unmapped, so that the click always finds the window it is meant for.
start_velmaru() {
  local name=$1 shown=$2 engine=$3 mount=/$1-$round folder=$work/$1-$round window="" acm=0 lame=0
  local formats='UseMP3=1\r\nUseOgg=0\r\nUseAAC=0'
  case $engine in
    acm) acm=1 ;;
    lame) lame=1 ;;
    heaac) formats='UseMP3=0\r\nUseOgg=0\r\nUseAAC=1' ;;
    opus) formats='UseMP3=0\r\nUseOgg=1\r\nUseAAC=0' ;;
  esac
  mkdir -p "$folder"
  cp -r "$(dirname "$velmaru")"/{*.ini,encoder,sound} "$folder/" 2>/dev/null
  cp "$velmaru" "$folder/velmaru"
  rm -f "$folder/settings.ini"
  printf '[Server]\r\nServer=127.0.0.1\r\nPort=%s\r\nType=0\r\nPassword=%s\r\n[Program]\r\nMount=%s\r\nTitle=Bench\r\n[Stream]\r\n'"$formats"'\r\nMP3UseLame=%s\r\nMP3UseGogo=0\r\nMP3UseACM=%s\r\nACMIndex=17\r\n[MP3Encode]\r\nChannel=1\r\nBitrate=128\r\nSampleRate=44100\r\n[OggEncode]\r\nOggCodec=1\r\nOpusBitrate=96\r\n[AACEncode]\r\nBitrate=64\r\nType=0\r\n' \
    "$port" "$(printf %s "$source_password" | base64)" "$mount" "$lame" "$acm" | iconv -f UTF-8 -t CP932 >"$folder/settings.ini"
  (cd "$folder" && exec ./velmaru) >"$folder/run.log" 2>&1 &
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
  if [ "$shown" = no ]; then
    xdotool windowunmap --sync "$window"
    [ -z "$(velmaru_window "$pid")" ] || log "WARNING: $name: the main window is still mapped"
  fi
  on_air "$name" "$pid" "$mount"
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
# start_butt NAME CODEC KBPS
start_butt() {
  local name=$1 codec=$2 kbps=$3 folder=$work/$1
  mkdir -p "$folder"
  cat >"$folder/.buttrc" <<EOF
[main]
server = bench
icy =
num_of_srv = 1
num_of_icy = 0
srv_ent = bench
icy_ent =
song_update = 0
gain = 1.0
check_for_update = 0
connect_at_startup = 1

[audio]
device = default
samplerate = 44100
bitrate = $kbps
channel = 2
codec = $codec
resample_mode = 1
buffer_ms = 50

[record]
samplerate = 44100
bitrate = 192
channel = 2
codec = mp3
folder = $folder/

[gui]
remember_pos = 0
start_minimized = 0

[mp3_codec_stream]
enc_quality = 3
stereo_mode = 0
bitrate_mode = 0

[bench]
address = 127.0.0.1
port = $port
password = $source_password
type = 1
tls = 0
mount = $name-$round
usr = source
EOF
  (cd "$folder" && HOME=$folder exec butt -x -c "$folder/.buttrc") >"$folder/run.log" 2>&1 &
  local pid=$!
  started+=("$pid")
  if ! wait_for_mount "/$name-$round"; then
    log "SKIP $name: not on air within 30 s ($(grep -v '^ALSA lib\|^Jack\|jack' "$folder/run.log" | tail -5))"
    stop_tree "$pid"
    return
  fi
  # Beside velmaru's window rather than over it.
  xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | while read -r w; do
    xdotool windowmove "$w" 1400 0 2>/dev/null
  done
  on_air "$name" "$pid" "/$name-$round"
}

# --- Run.
[ -x "$velmaru" ] || fail "no velmaru executable at $velmaru"
for tool in pulseaudio pactl icecast2 Xvfb xdotool xdpyinfo curl jq python3 iconv; do
  command -v "$tool" >/dev/null || fail "$tool is missing"
done
start_pulse
start_icecast
start_x
log "PulseAudio tone, Icecast on 127.0.0.1:$port, X on $DISPLAY; $seconds s per round"

wanted() { [[ " $programs " == *" $1 "* ]]; }
have_darkice=no have_butt=no
wanted_any() {
  local one
  for one; do wanted "$one" && return 0; done
  return 1
}
wanted_any darkice darkice-opus && { ensure_package darkice && have_darkice=yes || log "SKIP darkice: not installed"; }
wanted_any butt butt-opus && { ensure_package butt && have_butt=yes || log "SKIP butt: not installed"; }
for ((round = 1; round <= rounds; round++)); do
  log "round $round of $rounds"
  wanted velmaru-hidden && start_velmaru velmaru-hidden no acm
  wanted velmaru-lame-hidden && start_velmaru velmaru-lame-hidden no lame
  wanted velmaru-heaac-hidden && start_velmaru velmaru-heaac-hidden no heaac
  wanted velmaru-opus-hidden && start_velmaru velmaru-opus-hidden no opus
  wanted velmaru-shown && start_velmaru velmaru-shown yes acm
  [ "$have_darkice" = yes ] && wanted darkice && start_darkice darkice mp3 128
  [ "$have_darkice" = yes ] && wanted darkice-opus && start_darkice darkice-opus opus 96
  [ "$have_butt" = yes ] && wanted butt && start_butt butt mp3 128
  [ "$have_butt" = yes ] && wanted butt-opus && start_butt butt-opus opus 96
  sleep 2 # settle after the starts (and the unmaps)
  measure_round
done

# --- Table, each program's median round: CPU seconds per minute of broadcast, peak RSS, private
# memory, X server CPU per minute, processes in the tree and the rate Icecast received over the window.
declare -A cpu_per_minute=()
printf '\n%-20s %14s %14s %12s %16s %6s %9s\n' name cpu_s_per_min peak_rss_mib anon_mib xvfb_cpu_s_per_min \
  procs sent_kbps
while read -r name cpu peak anonymous xcpu procs kbps; do
  cpu_per_minute[$name]=$(echo "scale=3; $cpu * 60 / ($ticks_per_second * $seconds)" | bc)
  printf '%-20s %14.3f %14.1f %12.1f %16.3f %6s %9s\n' "$name" "${cpu_per_minute[$name]}" \
    "$(echo "scale=1; $peak / 1024" | bc)" "$(echo "scale=1; $anonymous / 1024" | bc)" "$(echo "scale=3; $xcpu * 60 / ($ticks_per_second * $seconds)" | bc)" \
    "$procs" "$kbps"
done < <(printf '%s\n' "${results[@]}" | sort -k1,1 -k2,2n | awk '
  { rows[$1] = rows[$1] "\n" $0; count[$1]++ }
  END {
    for (name in rows) {
      n = split(substr(rows[name], 2), lines, "\n")
      print lines[int((n + 1) / 2)]
    }
  }' | sort)
ratio() {
  local top=${cpu_per_minute[$1]:-} bottom=${cpu_per_minute[$2]:-}
  if [ -z "$top" ] || [ -z "$bottom" ] || [ "$(echo "$bottom == 0" | bc)" -eq 1 ]; then
    printf '%-36s %s\n' "$1/$2 CPU:" "n/a"
  else
    printf '%-36s %.2f\n' "$1/$2 CPU:" "$(echo "scale=4; $top / $bottom" | bc)"
  fi
}
echo
ratio velmaru-hidden darkice
ratio velmaru-lame-hidden darkice
ratio velmaru-shown butt
ratio velmaru-opus-hidden darkice-opus
ratio velmaru-opus-hidden butt-opus
if [ -n "${cpu_per_minute[velmaru-heaac-hidden]:-}" ]; then
  echo "velmaru-heaac-hidden has no counterpart: DarkIce here has no AAC encoder, BUTT's is not set up."
fi
