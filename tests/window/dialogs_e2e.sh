#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real program's dialogs under Xvfb with a window manager (openbox), driven by real events:
# a file dialog closed by Enter on a typed name (its completion list open) leaves the next click
# and the next key to the window, and the font dialog refuses a face that is not installed and
# stays open.
# Usage: dialogs_e2e.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
# shellcheck source=tests/support/xvfb_window.sh
source "$(dirname "$0")/../support/xvfb_window.sh"

require_commands Xvfb xdotool openbox xprop
run_under_xvfb "$@"

work=$(mktemp -d)
cleanup() {
  stop_window
  stop_window_manager
  rm -rf "$work"
}
trap cleanup EXIT

start_window_manager

printf 'charg\xe9\r\n' >"$work/texte.txt"
cd "$work"

# Clicks the load button of the text page: above the text box's top right corner, anchored
# to the window's right side (77 pixels from it in the window's own coordinates).
click_load_button() {
  local width
  width=$(xdotool getwindowgeometry --shell "$window" | sed -n 's/^WIDTH=//p')
  xdotool mousemove --window "$window" $((width - 77)) 68 click 1
}

# How many windows named exactly $1 are shown.
shown_count() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l
}

# Waits up to $2 seconds for a window named exactly $1; true when it is shown.
appears() {
  timeout "$2" xdotool search --sync --onlyvisible --name "^$1\$" >/dev/null 2>&1
}

# Waits up to 3 seconds for no window named exactly $1.
disappears() {
  for _ in $(seq 30); do
    [ "$(shown_count "$1")" -eq 0 ] && return 0
    sleep 0.1
  done
  return 1
}

# Opens "Charger un texte" with a click on the load button, types the file's name so that the
# completion list opens, and closes the dialog with Enter, which loads the text.
load_by_typed_name() {
  # The window may still be settling under the manager: the first click is tried again.
  local opened=
  for _ in 1 2 3; do
    click_load_button
    if appears 'Charger un texte' 3; then
      opened=1
      break
    fi
  done
  [ -n "$opened" ] || fail "a click on the load button opened no dialog"
  sleep 0.5
  xdotool type --delay 30 "$work/texte.txt"
  sleep 0.7 # the completion list is open under the name
  xdotool key Return
  disappears 'Charger un texte' || fail "Enter on the typed name did not close the dialog"
  sleep 0.5
}

# A program of its own for each case: each dialog lists the folder for the first time.
for next in click key; do
  start_window "$program" 592 373
  load_by_typed_name
  if [ "$next" = click ]; then
    click_load_button
  else
    xdotool key space # the load button has kept the focus
  fi
  appears 'Charger un texte' 3 || fail "the first $next after the dialog was lost"
  xdotool key Escape
  disappears 'Charger un texte' || fail "Escape did not close the dialog"
  kill -0 "$pid" 2>/dev/null || fail "the program ended"
  stop_window
  wait "$pid" 2>/dev/null || true
  pid=
done

# The font dialog (the first button after the text box) with a name no installed face has.
start_window "$program"
xdotool mousemove --window "$window" 300 150 click 1
sleep 0.3
xdotool key Tab space
appears 'Choisir une police' 10 || fail "the font button opened no dialog"
sleep 0.5
xdotool type --delay 30 'Zzzfontxyz'
xdotool key Return
# The refusal is a box of the same title over the dialog.
for _ in $(seq 30); do
  [ "$(shown_count 'Choisir une police')" -ge 2 ] && break
  sleep 0.1
done
[ "$(shown_count 'Choisir une police')" -ge 2 ] || fail "the font dialog took the face Zzzfontxyz"
xdotool key Return
sleep 0.5
[ "$(shown_count 'Choisir une police')" -eq 1 ] || fail "the font dialog did not stay open"
xdotool key Escape
disappears 'Choisir une police' || fail "Escape did not close the font dialog"
kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "dialogs_e2e: the first click and key after a file dialog acted; Zzzfontxyz was refused"
