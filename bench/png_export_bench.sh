#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times the PNG export of a 1000 x 1000 art (a disc of characters) beside its floor, netpbm
# drawing the same text (pbmtext | pnmtopng), and measures each run's peak memory (resident
# set). The export alone is the PNG run less the same conversion written as text.
#
# Usage: bench/png_export_bench.sh [SCRIVOLT_CLI] [RUNS]
#   SCRIVOLT_CLI  the program to time (default: build/cli/scrivolt-cli); build it in Release
#   RUNS          runs of each command, the best one counts (default: 7)
#
# Installs netpbm, time and file (Debian packages) when they are missing; they are needed only
# here.
set -euo pipefail

cli=${1:-build/cli/scrivolt-cli}
runs=${2:-7}

# shellcheck source=bench/timing.sh
. "$(dirname "$0")/timing.sh"
prepare_cli_bench "$cli" netpbm time file

pgmramp -ellipse 4000 4000 | pamthreshold -simple -threshold=0.5 | pamtopnm > disc.pbm
convert=("$cli" --mask disc.pbm --width 1000 --height 1000)
"${convert[@]}" -o art.txt
"${convert[@]}" -o art.png
echo "Art : $(wc -l < art.txt) lignes de $(($(head -n 1 art.txt | wc -c) - 1)) caractères ;" \
  "PNG $(file -b art.png | cut -d, -f2,3 | sed 's/^ //'), $(stat -c %s art.png) octets"
echo "Meilleur de $runs passages ; mémoire : pic de mémoire résidente."

measure "scrivolt-cli, en texte" "${convert[@]}" -o art.txt
text_ms=$best_ms
measure "scrivolt-cli, en PNG" "${convert[@]}" -o art.png
png_ms=$best_ms
png_kib=$peak_kib
measure "netpbm (pbmtext | pnmtopng)" sh -c 'pbmtext < art.txt | pnmtopng > netpbm.png'
netpbm_ms=$best_ms
echo "  netpbm : $(file -b netpbm.png | cut -d, -f2,3 | sed 's/^ //')," \
  "$(stat -c %s netpbm.png) octets"
echo "  PNG / netpbm : temps x$(ratio "$png_ms" "$netpbm_ms") (objectif : 1 ou moins) ;" \
  "export seul (PNG - texte) $(((png_ms - text_ms) / 1000)) ms" \
  "= x$(ratio "$((png_ms - text_ms))" "$netpbm_ms") ; $((png_kib / 1024)) Mio en tout"
