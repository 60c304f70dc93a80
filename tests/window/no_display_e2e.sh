#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real program started with no screen to show it on (no display, or one nobody answers):
# it says so in French and ends with status 1, instead of aborting.
# Usage: no_display_e2e.sh PROGRAM
set -euo pipefail
program=$1
for display in "" ":97"; do
  status=0
  said=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$display" "$program" 2>&1) || status=$?
  if [ "$status" -ne 1 ]; then
    echo "no_display_e2e: with DISPLAY='$display' the window ended with status $status: $said" >&2
    exit 1
  fi
  grep -q "aucun écran graphique n'est disponible" <<<"$said" || {
    echo "no_display_e2e: with DISPLAY='$display' no French message: $said" >&2
    exit 1
  }
done
echo "no_display_e2e: no display and an unanswered one both end with status 1 and the message"
