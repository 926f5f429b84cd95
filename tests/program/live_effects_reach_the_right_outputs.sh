#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Whole program with a sound server: a 1 kHz tone is captured and broadcast (with the broadcast
# recorded as WAV) to a stand-in server on loopback. The DJ then switches the live equalizer on
# (its 1 kHz band at +12 dB comes from settings.ini) and the tool page's oscillator (440 Hz). The
# recording of the broadcast must show the tone 12 dB louder after the switch and no 440 Hz; the
# DJ's output device must carry the oscillator's 440 Hz.
set -u
. "$(dirname "$0")/lib.sh"
program=$1
copy_program_folder

# The tone at about -24 dBFS: room for +12 dB.
start_tone_pulse
tone_input=$(pactl list short sink-inputs | awk '{ print $1; exit }')
pactl set-sink-input-volume "$tone_input" 40%

start_stand_in_server

mkdir -p "$folder/recordings"
rm -f "$folder/settings.ini"
printf '[Server]\r\nServer=127.0.0.1\r\nPort=%s\r\nType=0\r\n[Program]\r\nMount=/effects\r\n[Stream]\r\nUseMP3=1\r\nUseOgg=0\r\nUseAAC=0\r\nMP3UseLame=0\r\nMP3UseGogo=0\r\nMP3UseACM=1\r\nACMIndex=17\r\nWriteWave=1\r\nWriteFolder=%s\r\n[LiveEq]\r\n6=12\r\n' \
  "$port" "$folder/recordings" >"$folder/settings.ini"

start_display
start_program
atspi press "push button" 放送開始 || fail "放送開始 cannot be pressed"
for _ in $(seq 100); do grep -q connected "$folder/server.log" && break; sleep 0.1; done
grep -q connected "$folder/server.log" || fail "the program did not connect to the stand-in server"

# Waits until the WAV recording holds at least $1 seconds (44.1 kHz, 16-bit stereo), so each step
# follows the sound actually recorded rather than the wall clock.
recorded_seconds() {
  local file size
  file=$(ls "$folder"/recordings/*.wav 2>/dev/null | head -n 1)
  size=$(stat -c %s "$file" 2>/dev/null || echo 44)
  echo $(((size - 44) / (44100 * 4)))
}
wait_recorded() {
  for _ in $(seq 200); do [ "$(recorded_seconds)" -ge "$1" ] && return 0; sleep 0.1; done
  fail "the recording did not reach $1 s"
}
wait_recorded 3 # the tone as captured
atspi page ライブエフェクト || fail "the live effects page cannot be chosen"
atspi press "check box" 使用する || fail "使用する cannot be pressed"
atspi has "check box" 使用する checked || fail "the equalizer did not switch on"
equalized_from=$(recorded_seconds)
wait_recorded $((equalized_from + 1)) # the equalized tone as captured
atspi page ツール || fail "the tool page cannot be chosen"
atspi press "check box" "オシレータ ON/OFF" || fail "オシレータ ON/OFF cannot be pressed"
atspi has "check box" "オシレータ ON/OFF" checked || fail "the oscillator did not switch on"
timeout 2 parec --device=speakers.monitor --rate=44100 --channels=2 --format=s16le --raw >"$folder/speakers.raw"
wait_recorded $((equalized_from + 4)) # the last 2.5 s of the recording follow the switch
atspi press "push button" 放送終了 || fail "放送終了 cannot be pressed"
atspi has "push button" 放送開始 enabled || fail "the broadcast did not end"
exit_by_menu

PYTHONPATH="$(dirname "$0")" python3 - "$folder/recordings" "$folder/speakers.raw" <<'PY' || exit 1
import glob, struct, sys, wave
from tone_level import level_db

def left(frames):
    return [v for v in struct.unpack("<%dh" % (len(frames) // 2), frames)[0::2]]

recordings = glob.glob(sys.argv[1] + "/*.wav")
if not recordings:
    sys.exit("FAIL: no WAV recording of the broadcast")
with wave.open(recordings[0]) as w:
    rate = w.getframerate()
    samples = left(w.readframes(w.getnframes()))
if len(samples) < 7 * rate:
    sys.exit("FAIL: the recording is only %.1f s long" % (len(samples) / rate))
before = samples[int(0.5 * rate):int(2.5 * rate)]
after = samples[-int(2.0 * rate) - int(0.5 * rate):-int(0.5 * rate)]
gain = level_db(after, rate, 1000) - level_db(before, rate, 1000)
leak = level_db(after, rate, 440) - level_db(after, rate, 1000)
print("1 kHz: %.1f dBFS before, %.1f dBFS with the equalizer (%+.1f dB); 440 Hz in the broadcast %.1f dB below the tone"
      % (level_db(before, rate, 1000), level_db(after, rate, 1000), gain, -leak))
if abs(gain - 12.0) > 1.5:
    sys.exit("FAIL: the equalizer changed the captured tone by %+.1f dB instead of +12 dB" % gain)
if leak > -50.0:
    sys.exit("FAIL: the oscillator's tone reached the broadcast")

with open(sys.argv[2], "rb") as f:
    speakers = left(f.read())
if len(speakers) < rate:
    sys.exit("FAIL: nothing was recorded from the output device")
tone = level_db(speakers[-rate:], rate, 440)
print("440 Hz on the output device: %.1f dBFS" % tone)
if tone < -40.0:
    sys.exit("FAIL: the oscillator's tone did not reach the output device")
PY
echo "PASS: the equalizer shaped the broadcast and the oscillator played only on the output device"
