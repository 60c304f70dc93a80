#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real program under Xvfb with a window manager, pasting from a clipboard and a selection
# that no program owns (as after login, or once the program that copied has quit): every paste
# of the text box and of the usable characters does nothing, and the program stays. Then pastes
# from another program's clipboard and selection keep only the characters the code page holds.
# Usage: paste_e2e.sh PROGRAM
set -euo pipefail
program=$1
# shellcheck source=tests/support/xvfb_window.sh
source "$(dirname "$0")/../support/xvfb_window.sh"

run_under_xvfb "$@"
require_commands xdotool xclip openbox xprop
export LC_ALL=C.UTF-8 LANG=C.UTF-8

start_window_manager
owner=
stop_all() {
  stop_window
  [ -z "$owner" ] || kill "$owner" 2>/dev/null || true
  stop_window_manager
}
trap stop_all EXIT

# Fails unless the program still runs.
still_running() {
  kill -0 "$pid" 2>/dev/null || fail "the program ended after $1"
}

# Reads what the focused box holds, through the clipboard (which the program then owns).
focused_text() {
  xdotool key --delay 50 ctrl+a ctrl+c
  sleep 0.3
  timeout 5 xclip -o -selection clipboard 2>/dev/null || true
}

start_window "$program"
[ -z "$(timeout 2 xclip -o -selection clipboard 2>/dev/null || true)" ] ||
  fail "the clipboard already has an owner"

# The text box, with text typed into it: the shortcuts and the middle button.
xdotool mousemove --window "$window" 300 150 click 1
sleep 0.3
xdotool type --delay 30 'Bonjour'
xdotool key ctrl+v
sleep 0.5
still_running "Ctrl+V in the text box"
xdotool key shift+Insert
sleep 0.5
still_running "Shift+Insert in the text box"
xdotool mousemove --window "$window" 300 150 click 2
sleep 0.5
still_running "the middle button in the text box"

# The usable characters (Tab from the text box: font, save, load, then the characters).
xdotool key --delay 80 Tab Tab Tab Tab
xdotool key ctrl+v
sleep 0.3
xdotool key shift+Insert
sleep 0.3
still_running "a paste into the usable characters"
chars=$(focused_text)
[ "$chars" = "NADROK" ] || fail "the usable characters hold « $chars » instead of « NADROK »"

# Back in the text box: nothing was pasted, the typed text is whole.
xdotool key --delay 80 shift+Tab shift+Tab shift+Tab shift+Tab
text=$(focused_text)
[ "$text" = "Bonjour" ] || fail "the text box holds « $text » instead of « Bonjour »"

# Another program copies a text with a character that Windows-1252 lacks.
xdotool key End
printf ' aΩb' | xclip -selection clipboard -i &
owner=$!
sleep 0.5
xdotool key ctrl+v
sleep 0.5
still_running "a paste from another program"
text=$(focused_text)
[ "$text" = "Bonjour ab" ] || fail "the text box holds « $text » instead of « Bonjour ab »"

# Another program selects a text with such a character: the middle button pastes the rest, at
# the end of the text box's text and of the usable characters.
kill "$owner" 2>/dev/null || true
printf 'xΩy' | xclip -selection primary -i &
owner=$!
sleep 0.5
xdotool mousemove --window "$window" 300 150 click 2
sleep 0.3
xdotool mousemove --window "$window" 376 290 click 2
sleep 0.3
still_running "a paste of the selection"
chars=$(focused_text)
[ "$chars" = "NADROKxy" ] || fail "the usable characters hold « $chars » instead of « NADROKxy »"
xdotool mousemove --window "$window" 300 150 click 1
text=$(focused_text)
[ "$text" = "Bonjour abxy" ] || fail "the text box holds « $text » instead of « Bonjour abxy »"
echo "paste_e2e: pastes without an owner did nothing; pastes kept the code page's characters"
