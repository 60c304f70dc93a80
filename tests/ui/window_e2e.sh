#!/usr/bin/env bash
# The real program under Xvfb: types a text, presses Alt+C, checks that the window still runs
# and that the result page shows the art (copied out of the result box through the clipboard),
# then saves a screenshot of the result page.
# Usage: window_e2e.sh PROGRAM GRAB_SCREEN OUTPUT_FOLDER
set -euo pipefail
program=$1
grab=$2
out=$3

if [ -z "${SCRIVOLT_E2E_DISPLAY:-}" ]; then
  export SCRIVOLT_E2E_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
export QT_QPA_PLATFORM=xcb
mkdir -p "$out"

"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

fail() {
  echo "window_e2e: $*" >&2
  exit 1
}

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Scrivolt$' | head -n 1)
[ -n "$window" ] || fail "the window did not appear"
xdotool windowfocus --sync "$window"
sleep 0.5
# The focus starts on the outer tab strip; two tabs lead into the text box.
xdotool key --delay 50 Tab Tab
xdotool type --delay 30 'Bonjour'
xdotool key alt+c
sleep 1.5
kill -0 "$pid" 2>/dev/null || fail "the program ended after Alt+C"

# The focus is now in the result box: select and copy everything it shows.
xdotool key --delay 50 ctrl+a ctrl+c
sleep 0.5
art=$(timeout 5 xclip -o -selection clipboard || true)
rows=$(printf '%s\n' "$art" | grep -c '[NADROK]' || true)
[ "$rows" -gt 0 ] || fail "the result box shows no art"
lines=$(printf '%s' "$art" | tr -d '\r' | awk 'END { print NR }')
[ "$lines" -eq 25 ] || fail "the result box shows $lines lines instead of 25"
bad=$(printf '%s' "$art" | tr -d '\r' | grep -cv '^[NADROK ]\{80\}$' || true)
[ "$bad" -eq 0 ] || fail "$bad lines are not 80 usable characters or spaces"

"$grab" "$out/window-result.png" || fail "no screenshot"
kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "window_e2e: the result page shows $lines lines of art; screenshot in $out/window-result.png"
