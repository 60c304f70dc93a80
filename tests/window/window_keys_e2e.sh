#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real program under Xvfb, started with Qt options on its command line and an English
# locale, driven by real key events: Alt+letters that press no button type nothing, and the
# dialogs' captions are the program's own texts, with nothing added.
# Usage: window_keys_e2e.sh PROGRAM GRAB_SCREEN OUTPUT_FOLDER
set -euo pipefail
program=$1
grab=$2
out=$3
# shellcheck source=tests/support/xvfb_window.sh
source "$(dirname "$0")/../support/xvfb_window.sh"

run_under_xvfb "$@"
mkdir -p "$out"
export LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8

# Reads what the focused box holds, through the clipboard.
focused_text() {
  xdotool key --delay 50 ctrl+a ctrl+c
  sleep 0.3
  timeout 5 xclip -o -selection clipboard 2>/dev/null || true
}

trap stop_window EXIT
window_arguments=(-reverse -stylesheet /nonexistent.qss)
start_window "$program"

# Empty the usable characters (Tab from the text box: font, save, load, then the characters),
# so that Convert stays disabled, then type a text.
xdotool mousemove --window "$window" 300 150 click 1
sleep 0.3
xdotool key --delay 80 Tab Tab Tab Tab ctrl+a BackSpace
xdotool key --delay 80 shift+Tab shift+Tab shift+Tab shift+Tab
xdotool type --delay 30 'Test'
xdotool key --delay 80 alt+s alt+r alt+c alt+c alt+x
sleep 0.3
kill -0 "$pid" 2>/dev/null || fail "the program ended after the Alt keys"
text=$(focused_text)
[ "$text" = "Test" ] || fail "the text box holds « $text » instead of « Test »"

# The load button (Tab from the text box: font, save, load) opens "Charger un texte".
xdotool key --delay 80 Tab Tab Tab space
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Charger un texte$' | head -n 1 || true)
if [ -z "$dialog" ]; then
  names=$(xdotool search --onlyvisible --name '.' getwindowname %@ 2>/dev/null | tr '\n' '|')
  fail "no window named exactly « Charger un texte » (windows: $names)"
fi
sleep 0.5
"$grab" "$out/open-dialog.png" || fail "no screenshot"
xdotool key Escape
sleep 0.3
[ "$(xdotool getwindowname "$window")" = "Scrivolt" ] || fail "the main window's caption changed"
kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "window_keys_e2e: Alt+letters typed nothing, captions are as they stand; dialog in $out"
