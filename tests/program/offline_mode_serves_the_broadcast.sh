#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Whole program in the offline test mode: with オフラインモード down, 放送開始 sends the broadcast to the
# program's own receiver instead of the server, and a listener (FFmpeg) of http://127.0.0.1:28998/
# hears the captured 1 kHz tone. 放送終了 closes the offline servers. The configured server, a
# loopback listener here, must never be contacted.
set -u
. "$(dirname "$0")/lib.sh"
program=$1
copy_program_folder

stream_port=28998
# shellcheck disable=SC2016 # the inner shell expands its own argument
listening() { timeout 1 bash -c 'exec 3<>"/dev/tcp/127.0.0.1/$1"' _ "$1" 2>/dev/null; }

start_tone_pulse

start_stand_in_server # the server of the settings, never to be contacted

rm -f "$folder/settings.ini"
printf '[Server]\r\nServer=127.0.0.1\r\nPort=%s\r\nType=0\r\n[Program]\r\nMount=/offline\r\n[Stream]\r\nUseMP3=1\r\nUseOgg=0\r\nUseAAC=0\r\nMP3UseLame=0\r\nMP3UseGogo=0\r\nMP3UseACM=1\r\nACMIndex=17\r\n' \
  "$port" >"$folder/settings.ini"

start_display
start_program
atspi press "check box" オフラインモード || fail "オフラインモード cannot be pressed"
atspi has "check box" オフラインモード checked || fail "オフラインモード did not go down"
atspi press "push button" 放送開始 || fail "放送開始 cannot be pressed"
for _ in $(seq 100); do listening "$stream_port" && break; sleep 0.1; done
listening "$stream_port" || fail "nothing serves the stream on 127.0.0.1:$stream_port"
sleep 2 # the receiver keeps about a second between receiving and serving
timeout 20 ffmpeg -nostdin -loglevel error -i "http://127.0.0.1:$stream_port/" -t 3 -f s16le -ac 1 -ar 44100 \
  "$folder/listener.raw" || fail "FFmpeg could not listen to the offline stream"
levels=$(python3 "$(dirname "$0")/tone_level.py" "$folder/listener.raw" 44100 1000 1500)
echo "the listener heard (Hz dBFS): $(echo "$levels" | tr '\n' ' ')"
tone=$(echo "$levels" | awk '$1 == 1000 { print $2 }')
other=$(echo "$levels" | awk '$1 == 1500 { print $2 }')
awk -v tone="$tone" -v other="$other" 'BEGIN { exit !(tone > -40 && tone - other > 30) }' ||
  fail "the listener did not hear the captured tone"
grep -q connected "$folder/server.log" && fail "the configured server was contacted in the offline mode"

atspi press "push button" 放送終了 || fail "放送終了 cannot be pressed"
for _ in $(seq 50); do listening "$stream_port" || break; sleep 0.1; done
listening "$stream_port" && fail "the offline stream is still served after 放送終了"
exit_by_menu
