#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Whole program: the Advance page's インスタント掲示板 opens the board, whose server answers on port
# 4998 at once; after 初期化 a listener's post appears in the DJ's owner view; BBSクローズ closes the
# board and frees the port.
set -u
. "$(dirname "$0")/lib.sh"
program=$1
copy_program_folder

board=http://127.0.0.1:4998
answers() { curl -s --max-time 2 "$board/test.cgi" | grep -qx OK; }
answers && fail "something already answers on port 4998"

start_display
# The owner view's web page builds its accessibility tree only when asked to from the start.
export QTWEBENGINE_CHROMIUM_FLAGS=--force-renderer-accessibility
start_program
atspi page コンソール || fail "the console page (which holds the Advance page) cannot be chosen"
atspi press "push button" インスタント掲示板 || fail "インスタント掲示板 cannot be pressed"
atspi wait "push button" 初期化 || fail "the board window did not open"
for _ in $(seq 50); do answers && break; sleep 0.1; done
answers || fail "the board does not answer on port 4998"
# The first showing's address search ends (no address service is reachable here), enabling the window.
atspi has "push button" 初期化 enabled || fail "the board window stayed disabled"

atspi press "push button" 初期化 || fail "初期化 cannot be pressed"
# Before 初期化 listeners get only the form; after it, the page's head with the title.
started() { curl -s --max-time 2 "$board/" | grep -q "新しいスレッド"; }
for _ in $(seq 50); do started && break; sleep 0.1; done
started || fail "初期化 did not start the board"
curl -s --max-time 5 -o /dev/null --data-urlencode "FROM=リスナー" --data-urlencode "MESSAGE=きこえてます" \
  "$board/write.cgi" || fail "the listener's post was not answered"
page=$(curl -s --max-time 5 "$board/")
grep -q "きこえてます" <<<"$page" || fail "the listener's page does not show the post: $page"
# The owner view is a web page: its text reaches assistive technology like any other.
atspi shows "きこえてます" || fail "the post did not appear in the owner view"

atspi press "push button" BBSクローズ || fail "BBSクローズ cannot be pressed"
atspi gone "push button" 初期化 || fail "the board window did not close"
for _ in $(seq 50); do answers || break; sleep 0.1; done
answers && fail "port 4998 still answers after BBSクローズ"
exit_by_menu
echo "PASS: the board opened on port 4998, showed a listener's post to the DJ and closed"
