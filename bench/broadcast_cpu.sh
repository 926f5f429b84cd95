#!/usr/bin/env bash
# CPU and memory cost of a live broadcast: velmaru (main window hidden, and shown; the in-process MP3
# encoder, and LAME as a child process), DarkIce and BUTT, all at once, each sending 128 kbps stereo
# MP3 at 44.1 kHz of the same 1 kHz tone from a private PulseAudio to a private Icecast 2 on
# 127.0.0.1. In the same rounds velmaru, DarkIce and BUTT also send Ogg Opus at 96 kbps, and velmaru
# sends HE-AAC at 64 kbps alone: DarkIce is built here without an AAC encoder and BUTT's is not
# set up by this script.
#
# Usage: bench/broadcast_cpu.sh [path/to/velmaru]   (default: build/bin/velmaru next to this folder)
# BENCH_SOURCE=music plays a broadband clip instead of the tone (see start_music).
# BENCH_SECONDS sets the measured time per round (default 60); BENCH_ROUNDS the number of rounds
# (default 3); BENCH_PROGRAMS picks some of "velmaru-hidden velmaru-effects-hidden velmaru-shown velmaru-lame-hidden
# velmaru-heaac-hidden velmaru-opus-hidden velmaru-player-hidden darkice darkice-opus butt butt-opus" (default all).
# velmaru-player-hidden is velmaru-hidden with the internal player playing an MP3 of the same tone
# into the broadcast as well. The table gives each program's median round. BENCH_KEEP=1 keeps the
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
programs=${BENCH_PROGRAMS:-velmaru-hidden velmaru-effects-hidden velmaru-shown velmaru-lame-hidden velmaru-heaac-hidden velmaru-opus-hidden velmaru-player-hidden darkice darkice-opus butt butt-opus}
rounds=${BENCH_ROUNDS:-3}
source_password=bench-source-secret
ticks_per_second=$(getconf CLK_TCK)
work=$(mktemp -d /tmp/broadcast-cpu-XXXXXX)

# shellcheck source=bench/broadcast_rig.sh
. "$here/broadcast_rig.sh"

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

# --- The tone: module-sine plays 1 kHz into the tone sink. Left alone the sink would render 2 s at a
# time; a loopback of silence into it asks for about 50 ms, so the tone arrives steadily at the pace
# of a sound card's period, the same for every program.
start_tone() {
  start_pulse "load-module module-null-source source_name=bench_silence description='Bench Silence'
load-module module-sine sink=bench_tone frequency=1000 rate=44100
load-module module-loopback source=bench_silence sink=bench_tone latency_msec=150 source_dont_move=true sink_dont_move=true"
  sleep 2.5 # the loopback takes hold only once the sink's first 2 s are rendered
}

# --- BENCH_SOURCE=music: a pure tone is the cheapest thing an MP3 encoder can meet, and an effect
# that adds harmonics makes the encoder's work grow. For rows that change the sound, every program
# gets a broadband signal instead: a 20 s clip of three swelling chord tones over pink noise, made
# once by ffmpeg and played into the tone sink in a loop at its own pace. After the rounds, DarkIce
# gets one more round on the sound velmaru sent with every effect on (its own recording), so that
# both encode the same sound.
clip_player=""
play_clip() { # file [ffmpeg input options...]
  local file=$1
  shift
  [ -n "$clip_player" ] && stop_tree "$clip_player"
  ffmpeg -loglevel error -re -stream_loop -1 "$@" -i "$file" -f pulse -device bench_tone bench-music \
    >>"$work/music.log" 2>&1 &
  clip_player=$!
  started+=("$clip_player")
  sleep 1
}

start_music() {
  start_pulse ""
  ffmpeg -loglevel error -f lavfi -i "aevalsrc=0.2*sin(2*PI*220*t)*(0.6+0.4*sin(2*PI*0.5*t))+0.15*sin(2*PI*277*t)+0.12*sin(2*PI*330*t)*(0.5+0.5*sin(2*PI*3*t))|0.18*sin(2*PI*220*t)+0.15*sin(2*PI*330*t)+0.1*sin(2*PI*440*t)*(0.6+0.4*sin(2*PI*0.7*t)):s=44100:d=20" \
    -f lavfi -i "anoisesrc=color=pink:amplitude=0.15:d=20:r=44100" \
    -filter_complex "[1]aformat=channel_layouts=mono,pan=stereo|c0=c0|c1=c0[n];[0][n]amix=inputs=2:normalize=0" \
    -ar 44100 -ac 2 "$work/music.wav" || fail "ffmpeg could not make the music clip"
  play_clip "$work/music.wav"
}

# Bytes Icecast has taken in on a mount so far, to confirm each program really sends 128 kbps.
bytes_read() {
  curl -sf --max-time 2 -u admin:bench-admin-secret "http://127.0.0.1:$port/admin/stats" 2>/dev/null |
    tr -d '\n' | sed -n "s|.*<source mount=\"$1\">||p" | sed 's|</source>.*||' |
    sed -n 's|.*<total_bytes_read>\([0-9]*\)</total_bytes_read>.*|\1|p'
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
  local index name pid value x_before x_after comm tree
  local -A before=() bytes_before=()
  for index in "${!round_names[@]}"; do
    mapfile -t tree < <(tree_of "${round_pids[index]}")
    while read -r pid value; do before[$pid]=$value; done < <(ticks_of "${tree[@]}")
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
    local cpu=0 bytes_after
    mapfile -t tree < <(tree_of "${round_pids[index]}")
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
if [ "${BENCH_SOURCE:-tone}" = music ]; then start_music; else start_tone; fi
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
if wanted_any darkice darkice-opus; then
  if ensure_package darkice; then have_darkice=yes; else log "SKIP darkice: not installed"; fi
fi
if wanted_any butt butt-opus; then
  if ensure_package butt; then have_butt=yes; else log "SKIP butt: not installed"; fi
fi
# start_named NAME starts that program of the bench, if wanted and installed.
start_named() {
  wanted "$1" || return 0
  case $1 in
    velmaru-hidden) start_velmaru "$1" no acm ;;
    velmaru-effects-hidden) start_velmaru "$1" no acm-effects ;;
    velmaru-lame-hidden) start_velmaru "$1" no lame ;;
    velmaru-heaac-hidden) start_velmaru "$1" no heaac ;;
    velmaru-opus-hidden) start_velmaru "$1" no opus ;;
    velmaru-shown) start_velmaru "$1" yes acm ;;
    velmaru-player-hidden) start_velmaru "$1" no player ;;
    darkice) [ "$have_darkice" = no ] || start_darkice "$1" mp3 128 ;;
    darkice-opus) [ "$have_darkice" = no ] || start_darkice "$1" opus 96 ;;
    butt) [ "$have_butt" = no ] || start_butt "$1" mp3 128 ;;
    butt-opus) [ "$have_butt" = no ] || start_butt "$1" opus 96 ;;
  esac
}
# The program started first in a round was measured at up to 40 % more CPU than a copy of itself
# started after it, so each round starts the programs in another order: the list turned by a part
# of its length per round. The shown velmaru still starts after every hidden one, as a hidden
# window cannot be clicked on air while the shown window covers it.
mapfile -t start_order < <(tr ' ' '\n' <<<"$programs" | grep -vx velmaru-shown | grep .)
for ((round = 1; round <= rounds; round++)); do
  log "round $round of $rounds"
  turn=$(((round - 1) * ${#start_order[@]} / rounds))
  turned=()
  for ((i = 0; i < ${#start_order[@]}; i++)); do
    turned+=("${start_order[(i + turn) % ${#start_order[@]}]}")
  done
  last_hidden=-1
  for i in "${!turned[@]}"; do
    [[ ${turned[i]} == velmaru-* ]] && last_hidden=$i
  done
  for i in "${!turned[@]}"; do
    start_named "${turned[i]}"
    [ "$i" -eq "$last_hidden" ] && start_named velmaru-shown
  done
  [ "$last_hidden" -eq -1 ] && start_named velmaru-shown
  sleep 2 # settle after the starts (and the unmaps)
  measure_round
done
effected=$(find "$work/velmaru-effects-hidden-$rounds/recording" -name '*.wav' -print -quit 2>/dev/null)
if [ "${BENCH_SOURCE:-tone}" = music ] && [ "$have_darkice" = yes ] && [ -n "$effected" ]; then
  # The program was stopped, not closed: the WAV header may not hold the length, so the samples
  # are read as raw 16-bit stereo (the 44 header bytes are a moment of noise).
  log "round on the effected sound ($effected)"
  play_clip "$effected" -f s16le -ar 44100 -ac 2
  round=effected
  start_darkice darkice-effected mp3 128
  sleep 2
  measure_round
fi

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
ratio velmaru-effects-hidden darkice
ratio velmaru-effects-hidden darkice-effected
ratio velmaru-lame-hidden darkice
ratio velmaru-player-hidden darkice
ratio velmaru-shown butt
ratio velmaru-opus-hidden darkice-opus
ratio velmaru-opus-hidden butt-opus
if [ -n "${cpu_per_minute[velmaru-heaac-hidden]:-}" ]; then
  echo "velmaru-heaac-hidden has no counterpart: DarkIce here has no AAC encoder, BUTT's is not set up."
fi
