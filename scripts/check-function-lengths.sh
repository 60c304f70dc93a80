#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails, naming them, when a function of the program (engine/, ui/, cli/, app/) is longer than
# 80 lines from its signature to its closing brace: a longer one is split into named steps.
# Usage: check-function-lengths.sh [ROOT]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
limit=80
if ! command -v ctags >/dev/null || ! ctags --version 2>/dev/null | grep -q Universal; then
  echo "check-function-lengths: Universal Ctags is missing (Debian package universal-ctags)" >&2
  exit 77
fi
cd "$root"
mapfile -t sources < <(find engine ui cli app -name '*.cpp' -o -name '*.h' | sort)
long=$(ctags --languages=C++ --c++-kinds=f --fields=+ne -o - "${sources[@]}" |
  awk -F'\t' -v limit="$limit" '{
    line = ""; end = ""
    for (i = 4; i <= NF; i++) {
      if ($i ~ /^line:/) line = substr($i, 6)
      if ($i ~ /^end:/) end = substr($i, 5)
    }
    if (end != "" && end - line + 1 > limit) printf "%s:%s: %s, %d lines\n", $2, line, $1, end - line + 1
  }')
if [ -n "$long" ]; then
  echo "check-function-lengths: functions longer than $limit lines:" >&2
  echo "$long" >&2
  exit 1
fi
echo "check-function-lengths: every function of ${#sources[@]} files is at most $limit lines"
