#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the README's two screenshots with the real program under Xvfb: the input page with a
# typed text (docs/screenshot-input.png), then, after Alt+C, the result page with its art
# (docs/screenshot-result.png). Each picture is the window alone.
# Usage: docs/screenshots.sh [BUILD_DIR]   (default: build-tests)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$(cd "${1:-$root/build-tests}" && pwd)/app/scrivolt
[ -x "$program" ] || { echo "scrivolt introuvable : $program (construisez d'abord)" >&2; exit 1; }
# shellcheck source=tests/support/xvfb_window.sh
source "$root/tests/support/xvfb_window.sh"

if [ -z "${SCRIVOLT_UNDER_XVFB:-}" ]; then
  # The display server, the keyboard and the grab; ImageMagick's import crops to a window.
  "$root/scripts/ensure-packages.sh" xvfb xauth xdotool imagemagick fonts-dejavu-core \
    fonts-liberation
fi
run_under_xvfb "$@"

trap stop_window EXIT
# Large enough for the result box to show the whole art of 80 x 25 characters.
start_window "$program" 660 480
# Into the text box (window coordinates), then the text.
xdotool mousemove --window "$window" 300 150 click 1
sleep 0.3
xdotool type --delay 40 'Scrivolt'
# The pointer out of the way, so that no tooltip shows.
xdotool mousemove 1000 750
sleep 1
import -window "$window" "$root/docs/screenshot-input.png" || fail "no screenshot of the input page"

xdotool key alt+c
sleep 1
# The art from its first line, without a selection.
xdotool key ctrl+Home
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the program ended after Alt+C"
import -window "$window" "$root/docs/screenshot-result.png" || fail "no screenshot of the result page"
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
echo "screenshots: docs/screenshot-input.png and docs/screenshot-result.png ($geometry)"
