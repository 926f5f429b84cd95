#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Whole program against a stand-in for the maker's web server. The start-up check gets a version file
# with a 1 MB message: it is ignored as too large, no notice appears and the window keeps answering,
# so the check asked again from the help menu reaches the server. That one gets a valid file whose
# message has hundreds of long lines: its notice stays on the screen whole, buttons and all, short
# enough for a laptop screen, and Cancel closes it. The program then ends through the menu.
set -u
. "$(dirname "$0")/lib.sh"
program=$1
copy_program_folder

screen_height=1024 # of lib.sh's virtual screen
max_height=700     # what a 768-pixel laptop screen leaves beside its panel and the title bar

python3 - "$folder" <<'PYTHON'
import sys
folder = sys.argv[1]
with open(folder + "/huge.ver", "wb") as f:
    f.write(b"Version=9.40\r\nMSG=" + b"a line of the huge message\\n" * 40000 + b"\r\n")
with open(folder + "/long.ver", "wb") as f:
    f.write(("Version=9.50\r\nMSG=" + ("新しいバージョンのお知らせの長い行です。" * 3 + "\\n") * 400 + "\r\n").encode("cp932"))
PYTHON
[ "$(stat -c %s "$folder/huge.ver")" -gt 1000000 ] || fail "the huge version file is not 1 MB"

python3 "$(dirname "$0")/version_file_server.py" "$folder/maker.log" "$folder/huge.ver" "$folder/long.ver" &
server=$!
for _ in $(seq 50); do grep -q '^port' "$folder/maker.log" 2>/dev/null && break; sleep 0.1; done
maker_port=$(sed -n 's/^port //p' "$folder/maker.log")
[ -n "$maker_port" ] || fail "the maker's stand-in server did not start"
answered() { grep -qx "answered $1" "$folder/maker.log"; }

# The maker's web host of the program folder's Services.ini (the microblog has a WebHost too).
sed -i "/^\[Maker\]/,/^\[/ s/^WebHost=.*/WebHost=127.0.0.1:$maker_port/" "$folder/Services.ini"
grep -q "^WebHost=127.0.0.1:$maker_port" "$folder/Services.ini" || fail "Services.ini names no maker host"
rm -f "$folder/settings.ini" # the start-up check is on by default

start_display
start_program
for _ in $(seq 100); do answered 1 && break; sleep 0.1; done
answered 1 || fail "the start-up check did not ask for the version file"

# ヘルプ(H) > バージョンアップの確認(C). A check still running ignores the menu, so ask until the
# server sees the request. A notice of the huge file would still be on the screen after the second
# one is cancelled, and fail the check there.
for _ in $(seq 5); do
  atspi press "menu item" "バージョンアップの確認(C)..." || fail "the help menu cannot be pressed"
  for _ in $(seq 20); do answered 2 && break; sleep 0.1; done
  answered 2 && break
done
answered 2 || fail "the window did not answer the help menu after the huge version file"

notice=$(atspi message) || fail "no notice of the newer version appeared"
grep -qF "新しいバージョンのお知らせの長い行です。" <<<"$notice" || fail "the notice does not carry the version file's message"
# The notice and every button of it lie on the screen, and the notice fits a laptop screen.
read -r _ top _ height < <(atspi extents alert お知らせ) || fail "the notice has no place on the screen"
echo "the notice is $height pixels tall at y $top"
if [ "$top" -lt 0 ] || [ $((top + height)) -gt "$screen_height" ] || [ "$height" -gt "$max_height" ]; then
  fail "the notice is taller than $max_height pixels or off the screen: y $top, $height pixels tall"
fi
for button in Yes No Cancel; do
  read -r _ y _ h < <(atspi --in お知らせ extents "push button" "$button") || fail "the notice has no button $button"
  if [ "$y" -lt 0 ] || [ $((y + h)) -gt "$screen_height" ]; then fail "the button $button is off the screen"; fi
done

# Cancel, which Escape also stands for, closes the notice.
atspi --in お知らせ press "push button" Cancel || fail "Cancel cannot be pressed"
atspi gone alert お知らせ || fail "Cancel did not close the notice"
exit_by_menu
echo "PASS: the huge version file was ignored and the long notice fits on the screen"
