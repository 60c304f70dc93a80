#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real program under Xvfb with a window manager (openbox): Alt+C then Escape, typed 15 ms
# apart twenty times, act in the order typed. Each conversion draws as many random picks, so
# the art tells how many conversions ran before it: it equals scrivolt-cli's art from the
# generator state that many conversions leave. The twenty pairs must give twenty conversions
# and end on the input page, where one more Alt+C converts a twenty-first time.
# Usage: typed_ahead_e2e.sh PROGRAM CLI
set -euo pipefail
program=$1
cli=$2
# shellcheck source=tests/support/xvfb_window.sh
source "$(dirname "$0")/../support/xvfb_window.sh"

require_commands Xvfb xdotool xclip openbox xprop
run_under_xvfb "$@"

work=$(mktemp -d)
cleanup() {
  stop_window
  stop_window_manager
  rm -rf "$work"
}
trap cleanup EXIT

start_window_manager

text='Test'
pairs=20

# Reads what the focused box holds, through the clipboard, without its CRs.
focused_text() {
  xdotool key --delay 50 ctrl+a ctrl+c
  sleep 0.3
  timeout 5 xclip -o -selection clipboard 2>/dev/null | tr -d '\r' || true
}

# Prints the generator state that STATE leaves after COUNT random picks.
state_after_picks() {
  local state=$1 i
  for ((i = 0; i < $2; ++i)); do
    state=$(((state * 134775813 + 1) & 0xFFFFFFFF))
  done
  echo "$state"
}

# Prints how many conversions ran before the one that drew ART (a file), from the window's
# state at start (0), searching up to 60; prints nothing when no count gives that art.
conversions_before() {
  local count state=0
  for ((count = 0; count <= 60; ++count)); do
    "$cli" --seed "$state" -- "$text" | tr -d '\r' >"$work/candidate"
    if cmp -s "$work/candidate" "$1"; then
      echo "$count"
      return
    fi
    state=$(state_after_picks "$state" "$picks_per_conversion")
  done
}

"$cli" -- "$text" >"$work/first" || fail "scrivolt-cli failed"
picks_per_conversion=$(tr -d ' \r\n' <"$work/first" | wc -c)
[ "$picks_per_conversion" -gt 0 ] || fail "the art of « $text » has no picked character"

start_window "$program"
# Into the text box (it fills the text page below the buttons), then the text.
xdotool mousemove --window "$window" 300 150 click 1
sleep 0.3
xdotool type --delay 30 "$text"
sleep 0.3

keys=()
for ((i = 0; i < pairs; ++i)); do
  keys+=(alt+c Escape)
done
xdotool key --delay 15 "${keys[@]}"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the program ended after the typed keys"

# Back on the input page, Retry put the focus into the text box.
shown=$(focused_text)
if [ "$shown" != "$text" ]; then
  printf '%s\n' "$shown" >"$work/art"
  ran=$(conversions_before "$work/art")
  if [ -n "$ran" ]; then
    fail "$pairs pairs gave $((ran + 1)) conversions and left the result page shown"
  fi
  fail "after $pairs pairs the focused box holds « ${shown:0:40} » instead of « $text »"
fi

# One more Alt+C converts: its art is the one drawn after the twenty conversions.
xdotool key alt+c
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the program ended after the last Alt+C"
shown=$(focused_text)
[ "$shown" != "$text" ] || fail "the last Alt+C was swallowed: the input page is still shown"
printf '%s\n' "$shown" >"$work/art"
ran=$(conversions_before "$work/art")
[ -n "$ran" ] || fail "the result box shows art that no count of conversions gives"
[ "$ran" -eq "$pairs" ] || fail "$pairs pairs gave $ran conversions instead of $pairs"
echo "typed_ahead_e2e: $pairs pairs of Alt+C and Escape gave $ran conversions, in order"
