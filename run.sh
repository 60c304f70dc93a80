#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds Scrivolt and starts its window.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DSCRIVOLT_BUILD_TESTS=OFF -DSCRIVOLT_BUILD_BENCHMARKS=OFF
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Aucun écran graphique n'est disponible : lancez « xvfb-run ./run.sh » sur une machine sans affichage." >&2
  exit 1
fi
exec "$root/build/app/scrivolt" "$@"
