#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times whole runs of scrivolt-cli drawing texts of 1,000 and 100,000 lines at 11 and 200
# pixels to grids of 80 x 25 and 400 x 200, with each run's peak memory (resident set), beside
# figlet and toilet rendering the same 1,000-line text.
#
# Usage: bench/text_bench.sh [SCRIVOLT_CLI] [RUNS]
#   SCRIVOLT_CLI  the program to time (default: build/cli/scrivolt-cli); build it in Release
#   RUNS          runs of each command, the best one counts (default: 3)
#
# Installs figlet, toilet and time (Debian packages) when they are missing; they are needed
# only here, not to build or test the program.
set -euo pipefail

cli=${1:-build/cli/scrivolt-cli}
runs=${2:-3}

# shellcheck source=bench/timing.sh
. "$(dirname "$0")/timing.sh"
prepare_cli_bench "$cli" figlet toilet time

# Lines of words of varied lengths (about 20 to 60 characters), numbered so that no two are
# alike, with a few empty lines and accented letters; CR LF breaks, as the window saves.
make_text() {
  awk -v n="$1" 'BEGIN {
    split("le chat dort sur la table de la cuisine pendant que Zoé écrit une lettre " \
          "à son frère qui habite loin au bord de la mer", words, " ")
    count = length(words)
    for (i = 1; i <= n; i++) {
      if (i % 17 == 0) { printf "\r\n"; continue }
      line = sprintf("%d", i)
      len = 3 + (i * 7) % 9
      for (j = 0; j < len; j++) line = line " " words[1 + (i * 13 + j * 5) % count]
      printf "%s\r\n", line
    }
  }' | iconv -f UTF-8 -t WINDOWS-1252
}
make_text 1000 > text-1000.txt
make_text 100000 > text-100000.txt
# figlet and toilet read UTF-8, with LF breaks.
iconv -f WINDOWS-1252 -t UTF-8 text-1000.txt | tr -d '\r' > text-1000-utf8.txt

echo "Textes : 1 000 lignes ($(stat -c %s text-1000.txt) octets)," \
  "100 000 lignes ($(stat -c %s text-100000.txt) octets)"
echo "Meilleur de $runs passages ; mémoire : pic de mémoire résidente (time -v)."
echo

echo "Outils de référence, texte de 1 000 lignes :"
measure "figlet" sh -c "figlet < text-1000-utf8.txt"
measure "toilet -f mono12" sh -c "toilet -f mono12 < text-1000-utf8.txt"
toilet_ms=$best_ms
echo

for lines in 1000 100000; do
  for size in 11 200; do
    echo "scrivolt-cli, $lines lignes à $size pixels :"
    for grid in 80x25 400x200; do
      w=${grid%x*}
      h=${grid#*x}
      measure "grille ${w} x ${h}" "$cli" --ansi --text-file "text-$lines.txt" --size "$size" \
        --width "$w" --height "$h"
      if [ "$lines" = 1000 ] && [ "$size" = 200 ] && [ "$grid" = 400x200 ]; then
        goal_ms=$best_ms
      fi
      if [ "$lines" = 100000 ] && [ "$size" = 200 ]; then
        goal_kib=$peak_kib
      fi
    done
  done
  echo
done

echo "Objectifs :"
echo "  1 000 lignes à 200 pixels en 400 x 200 : toilet -f mono12 / scrivolt-cli :" \
  "temps x$(ratio "$toilet_ms" "$goal_ms") (objectif : 1 ou plus)"
echo "  100 000 lignes à 200 pixels : pic de mémoire" \
  "$(awk -v k="$goal_kib" 'BEGIN { printf "%.1f", k / 1024 }') Mio (objectif : moins de 200)"
