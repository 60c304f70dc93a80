#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real program under Xvfb: types a text, presses Alt+C, checks that the window still runs
# and that the result page shows the art (copied out of the result box through the clipboard),
# then saves a screenshot of the result page.
# Usage: window_e2e.sh PROGRAM GRAB_SCREEN OUTPUT_FOLDER
set -euo pipefail
program=$1
grab=$2
out=$3
# shellcheck source=tests/support/xvfb_window.sh
source "$(dirname "$0")/../support/xvfb_window.sh"

run_under_xvfb "$@"
mkdir -p "$out"

trap stop_window EXIT
start_window "$program"
# Into the text box (window coordinates), then the text and Alt+C.
xdotool mousemove --window "$window" 300 150 click 1
sleep 0.3
xdotool type --delay 30 'Bonjour'
xdotool key alt+c

# The focus moves to the result box: select and copy everything it shows, until it shows the
# whole art (or ten seconds have passed).
art=
lines=0
for _ in $(seq 1 30); do
  sleep 0.3
  kill -0 "$pid" 2>/dev/null || fail "the program ended after Alt+C"
  xdotool key --delay 50 ctrl+a ctrl+c
  art=$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)
  lines=$(printf '%s' "$art" | tr -d '\r' | awk 'END { print NR }')
  [ "$lines" -eq 25 ] && break
done
[ "$lines" -eq 25 ] || fail "the result box shows $lines lines instead of 25"
rows=$(printf '%s\n' "$art" | grep -c '[NADROK]' || true)
[ "$rows" -gt 0 ] || fail "the result box shows no art"
bad=$(printf '%s' "$art" | tr -d '\r' | grep -cv '^[NADROK ]\{80\}$' || true)
[ "$bad" -eq 0 ] || fail "$bad lines are not 80 usable characters or spaces"

xdotool key ctrl+Home  # the art without its selection
sleep 0.3
"$grab" "$out/window-result.png" || fail "no screenshot"
kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "window_e2e: the result page shows $lines lines of art; screenshot in $out/window-result.png"
