#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real program under Xvfb: types a text, converts it (Alt+C), presses the copy button, reads
# the clipboard from another program and compares it byte for byte with what scrivolt-cli
# prints for the same text and settings. The window's first conversion starts from pick state
# 0, as the command line does by default.
# Usage: copy_e2e.sh PROGRAM CLI
set -euo pipefail
program=$1
cli=$2
# shellcheck source=tests/support/xvfb_window.sh
source "$(dirname "$0")/../support/xvfb_window.sh"

for tool in Xvfb xdotool xclip; do
  if ! command -v "$tool" >/dev/null; then
    echo "copy_e2e: $tool is missing (scripts/install-deps.sh installs it)" >&2
    exit 77
  fi
done
run_under_xvfb "$@"

work=$(mktemp -d)
cleanup() {
  stop_window
  rm -rf "$work"
}
trap cleanup EXIT

text='Scrivolt, 2026 !'
"$cli" --crlf -- "$text" >"$work/expected" || fail "scrivolt-cli failed"

start_window "$program"

# Into the text box (it fills the text page below the buttons), then the text.
xdotool mousemove --window "$window" 200 150 click 1
sleep 0.2
xdotool type --delay 30 "$text"
xdotool key alt+c
sleep 1.5
kill -0 "$pid" 2>/dev/null || fail "the program ended after Alt+C"

# Something else on the clipboard first, so that only the copy button can put the art there.
printf 'autre chose' | xclip -i -selection clipboard
sleep 0.3
# The copy button sits at the result box's upper right corner: the result page starts at
# (4, 24) in the window and the button at (538, 7) on the page, 21 pixels square.
xdotool mousemove --window "$window" 552 41 click 1
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the program ended after the copy"
timeout 5 xclip -o -selection clipboard >"$work/copied" || fail "the clipboard cannot be read"

if ! cmp -s "$work/expected" "$work/copied"; then
  echo "copy_e2e: the clipboard differs from scrivolt-cli --crlf:" >&2
  cmp "$work/expected" "$work/copied" >&2 || true
  echo "--- expected (first lines)" >&2
  head -n 3 "$work/expected" | od -c | head -n 8 >&2
  echo "--- copied (first lines)" >&2
  head -n 3 "$work/copied" | od -c | head -n 8 >&2
  exit 1
fi
echo "copy_e2e: the clipboard holds the $(wc -c <"$work/copied") bytes scrivolt-cli prints"
