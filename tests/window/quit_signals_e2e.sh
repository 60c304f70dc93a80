#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real program under Xvfb, ended by SIGTERM, SIGHUP and SIGINT with the window alone, with
# a file dialog open and with a warning box open (a box the window manager cannot close): each
# time it quits within ten seconds, ends by that signal (the shell sees 128 + its number) and
# leaves no folder of its run in the temporary folder.
# Usage: quit_signals_e2e.sh PROGRAM
set -euo pipefail
program=$1
# shellcheck source=tests/support/xvfb_window.sh
source "$(dirname "$0")/../support/xvfb_window.sh"

for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "quit_signals_e2e: $tool is missing (scripts/install-deps.sh installs it)" >&2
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
export TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$TMPDIR" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# A script's background job starts with SIGINT ignored; the program gets every signal's
# default action, as from a terminal.
window_arguments=("--default-signal=HUP,INT,TERM" "$program")

# Opens "Charger un texte" from the text box (Tab: font, save, load; Space presses it).
open_load_dialog() {
  xdotool mousemove --window "$window" 300 150 click 1
  sleep 0.3
  xdotool key --delay 80 Tab Tab Tab space
  timeout 10 xdotool search --sync --onlyvisible --name '^Charger un texte$' >/dev/null ||
    fail "the dialog « Charger un texte » did not open"
  sleep 0.3
}

# Shows "Erreur pendant le chargement": the mask page, a click on its picture, a file that is
# not a picture. A loaded machine may give the dialog the keyboard after the name was typed:
# then the dialog is closed and opened again, a few times.
open_warning() {
  local attempt
  for attempt in 1 2 3; do
    if try_warning; then
      sleep 0.3
      return
    fi
    # The dialog, if it is still open, is closed before the next attempt.
    xdotool key Escape
    sleep 0.5
  done
  fail "no warning for a file that is not a picture"
}

try_warning() {
  xdotool mousemove --window "$window" 150 40 click 1
  sleep 0.3
  xdotool mousemove --window "$window" 250 150 click 1
  local dialog
  dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Choisissez une image' |
    head -n 1 || true)
  [ -n "$dialog" ] || fail "the picture dialog did not open"
  # Typed only once the dialog has the keyboard.
  xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  sleep 0.5
  xdotool type --delay 20 "$work/not-a-picture.bmp"
  # Enter while the completion list is still open may only close the list: press it again
  # until the dialog takes the name (a slow build takes its time to answer).
  for _ in 1 2 3; do
    sleep 0.5
    xdotool key Return
    if timeout 5 xdotool search --sync --onlyvisible --name '^Avertissement$' >/dev/null; then
      return 0
    fi
  done
  return 1
}
printf 'pas une image' >"$work/not-a-picture.bmp"

for case in alone dialog warning; do
  for name in TERM HUP INT; do
    start_window env
    [ -n "$(ls "$TMPDIR")" ] || fail "no folder of the run in the temporary folder"
    case $case in
      dialog) open_load_dialog ;;
      warning) open_warning ;;
    esac
    kill -s "$name" "$pid"
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
      fail "SIG$name ($case): the program still runs after ten seconds"
    fi
    status=0
    wait "$pid" || status=$?
    pid=
    expected=$((128 + $(kill -l "$name")))
    [ "$status" -eq "$expected" ] ||
      fail "SIG$name ($case): the program ended with status $status instead of $expected"
    left=$(ls "$TMPDIR")
    [ -z "$left" ] || fail "SIG$name ($case): the run left « $left » in the temporary folder"
  done
done
echo "quit_signals_e2e: SIGTERM, SIGHUP and SIGINT quit the window cleanly, whatever is open"
