#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real program under Xvfb with a window manager, taking real drops from another program's
# drag: a picture dropped on the text box is refused and the typed text stays, a file dropped
# on the usable characters is refused, dropped text loses the characters the code page lacks,
# and a text file is loaded.
# Usage: drops_e2e.sh PROGRAM DRAG_SOURCE
set -euo pipefail
program=$1
drag_source=$2
# shellcheck source=tests/support/xvfb_window.sh
source "$(dirname "$0")/../support/xvfb_window.sh"

run_under_xvfb "$@"
require_commands xdotool xclip openbox xprop
export LC_ALL=C.UTF-8 LANG=C.UTF-8
scratch=$(mktemp -d)

start_window_manager
stop_all() {
  stop_window
  stop_window_manager
  rm -rf "$scratch"
}
trap stop_all EXIT

# Where the text box and the usable characters lie in the window.
text_box=(300 150)
usable_characters=(256 290)

# Drags a file (--file PATH) or a text (--text TEXT) from the other program's window onto the
# point X Y of the main window and prints what the target did: "taken" or "refused".
drag_onto() {
  : >"$scratch/outcome"
  "$drag_source" "$1" "$2" >"$scratch/outcome" &
  local source_pid=$!
  local source_window
  source_window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Source de glisser$' |
    head -n 1 || true)
  [ -n "$source_window" ] || fail "the drag source did not appear"
  xdotool mousemove --window "$source_window" 60 60 mousedown 1
  sleep 0.3
  xdotool mousemove --window "$source_window" 70 70
  sleep 0.2
  xdotool mousemove --window "$window" "$3" "$4"
  sleep 0.3
  xdotool mousemove --window "$window" "$(($3 + 4))" "$(($4 + 2))"
  sleep 0.5
  xdotool mouseup 1
  local waited=0
  until [ -s "$scratch/outcome" ]; do
    [ "$waited" -lt 100 ] || fail "the drag did not end"
    sleep 0.1
    waited=$((waited + 1))
  done
  # The target has fetched what it needs once the drop was handled.
  sleep 0.5
  kill "$source_pid" 2>/dev/null || true
  wait "$source_pid" 2>/dev/null || true
  cat "$scratch/outcome"
}

# Reads what the box at X Y holds, through the clipboard.
text_at() {
  xdotool mousemove --window "$window" "$1" "$2" click 1
  sleep 0.2
  xdotool key --delay 50 ctrl+a ctrl+c
  sleep 0.3
  timeout 5 xclip -o -selection clipboard 2>/dev/null || true
}

printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0\x90wS\xde\0\0\0\x0cIDATx\x9cc\xf8\xff\xff?\0\x05\xfe\x02\xfe\xa7\x35\x81\x84\0\0\0\0IEND\xaeB`\x82' \
  >"$scratch/picture.txt"
printf 'Texte du fichier' >"$scratch/texte.txt"

start_window "$program"
xdotool mousemove --window "$window" "${text_box[@]}" click 1
sleep 0.3
xdotool type --delay 30 'Bonjour'

outcome=$(drag_onto --file "$scratch/picture.txt" "${text_box[@]}")
[ "$outcome" = "refused" ] || fail "the picture dropped on the text box was « $outcome »"
text=$(text_at "${text_box[@]}")
[ "$text" = "Bonjour" ] || fail "after the picture's drop the text box holds « $text »"

outcome=$(drag_onto --file "$scratch/picture.txt" "${usable_characters[@]}")
[ "$outcome" = "refused" ] || fail "the file dropped on the usable characters was « $outcome »"
text=$(text_at "${usable_characters[@]}")
[ "$text" = "NADROK" ] || fail "after the file's drop the usable characters hold « $text »"

# Dropped text keeps the characters the code page holds, at the end of the text.
outcome=$(drag_onto --text ' aΩb' "${text_box[@]}")
[ "$outcome" = "taken" ] || fail "the text dropped on the text box was « $outcome »"
text=$(text_at "${text_box[@]}")
[ "$text" = "Bonjour ab" ] || fail "after the text's drop the text box holds « $text »"

outcome=$(drag_onto --file "$scratch/texte.txt" "${text_box[@]}")
[ "$outcome" = "taken" ] || fail "the text file dropped on the text box was « $outcome »"
text=$(text_at "${text_box[@]}")
[ "$text" = "Texte du fichier" ] || fail "after the text file's drop the text box holds « $text »"
kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "drops_e2e: the picture and the file on the usable characters were refused, text dropped and loaded"
