#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real program under Xvfb with a window manager (openbox), whose frame is known only once
# the manager has mapped the window: from the first show, the whole window with its frame is
# centred on the work area and cannot be made smaller than 450 x 230; a window the user moved
# stays where it was put.
# Usage: frame_e2e.sh PROGRAM
set -euo pipefail
program=$1
# shellcheck source=tests/support/xvfb_window.sh
source "$(dirname "$0")/../support/xvfb_window.sh"

require_commands Xvfb xdotool openbox xprop xwininfo
run_under_xvfb "$@"

cleanup() {
  stop_window
  stop_window_manager
}
trap cleanup EXIT

start_window_manager

# The numbers of an X property, one a line ("_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 20, 5").
property_numbers() {
  xprop "$@" 2>/dev/null | sed -n 's/^[^=]*= //p' | tr -d ' ' | tr ',' '\n'
}

# Sets left, top, width and height to the client area's place and size on the screen.
read_client() {
  local info
  info=$(xwininfo -id "$window")
  left=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  top=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  width=$(sed -n 's/^ *Width: *//p' <<<"$info")
  height=$(sed -n 's/^ *Height: *//p' <<<"$info")
}

# Prints "|a - b|".
distance() {
  local d=$(($1 - $2))
  echo "${d#-}"
}

start_window "$program"

# The frame's extents: left, right, top, bottom.
for _ in $(seq 50); do
  mapfile -t extents < <(property_numbers -id "$window" _NET_FRAME_EXTENTS)
  [ "${#extents[@]}" -eq 4 ] && break
  sleep 0.1
done
[ "${#extents[@]}" -eq 4 ] || fail "openbox gave the window no frame extents"
sleep 0.5
frame_width=$((extents[0] + extents[1]))
frame_height=$((extents[2] + extents[3]))
[ $((frame_width + frame_height)) -gt 0 ] || fail "the window has no frame"
mapfile -t area < <(property_numbers -root _NET_WORKAREA)

# First position: the outer frame centred on the work area.
read_client
outer_left=$((left - extents[0]))
outer_top=$((top - extents[2]))
outer_width=$((width + frame_width))
outer_height=$((height + frame_height))
centred_left=$((area[0] + (area[2] - outer_width) / 2))
centred_top=$((area[1] + (area[3] - outer_height) / 2))
if [ "$(distance "$outer_left" "$centred_left")" -gt 1 ] ||
  [ "$(distance "$outer_top" "$centred_top")" -gt 1 ]; then
  fail "the frame ${outer_width}x${outer_height} is at $outer_left,$outer_top instead of" \
    "$centred_left,$centred_top (work area ${area[2]}x${area[3]})"
fi

# Smallest size: the whole window with its frame stops at 450 x 230.
xdotool windowsize "$window" 100 100
sleep 1
read_client
outer_width=$((width + frame_width))
outer_height=$((height + frame_height))
if [ "$outer_width" -ne 450 ] || [ "$outer_height" -ne 230 ]; then
  fail "made as small as it goes, the frame is ${outer_width}x${outer_height} instead of 450x230"
fi

# A window moved by the user is not centred again.
xdotool windowmove "$window" 100 120
sleep 1
read_client
moved_left=$left
moved_top=$top
sleep 1
read_client
[ "$left,$top" = "$moved_left,$moved_top" ] ||
  fail "the moved window went from $moved_left,$moved_top to $left,$top"
if [ "$(distance "$((left - extents[0]))" "$centred_left")" -le 1 ]; then
  fail "the moved window went back to the centre"
fi
kill -0 "$pid" 2>/dev/null || fail "the program ended"
stop_window
wait "$pid" 2>/dev/null || true
pid=

# Twice as large (a high scale factor on a small screen), the window would be larger than the
# work area: it opens shrunk to fit it, its frame whole on the screen and centred on it, even
# though the window manager drops the requests made while it is taking the window in.
QT_SCALE_FACTOR=2 start_window "$program"
# The frame whole in the work area; a loaded machine gives the window manager's answers late.
frame_fits() {
  [ $((left - extents[0])) -ge "${area[0]}" ] && [ $((top - extents[2])) -ge "${area[1]}" ] &&
    [ $((left + width + extents[1])) -le $((area[0] + area[2])) ] &&
    [ $((top + height + extents[3])) -le $((area[1] + area[3])) ]
}
# Centred within 2 pixels: the scale rounds the frame's logical margins.
frame_centred() {
  local outer_width=$((width + frame_width)) outer_height=$((height + frame_height))
  [ "$(distance "$((left - extents[0]))" "$((area[0] + (area[2] - outer_width) / 2))")" -le 2 ] &&
    [ "$(distance "$((top - extents[2]))" "$((area[1] + (area[3] - outer_height) / 2))")" -le 2 ]
}
for _ in $(seq 20); do
  sleep 0.5
  read_client
  frame_fits && frame_centred && break
done
if ! frame_fits; then
  fail "at scale 2 the window ${width}x${height} at $left,$top leaves the work area" \
    "${area[2]}x${area[3]}"
fi
frame_centred ||
  fail "at scale 2 the frame $((width + frame_width))x$((height + frame_height)) at" \
    "$((left - extents[0])),$((top - extents[2])) is not centred on the work area" \
    "${area[2]}x${area[3]}"
echo "frame_e2e: frame ${extents[*]} counted in the first position and in the smallest size;" \
  "a window larger than the screen fits it, centred"
