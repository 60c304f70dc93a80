#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs each cost benchmark beside its floor and prints the ratio of each to its floor: the text
# box's load and save (setPlainText and QSaveFile alone), the rasteriser at 1000 and 4000 pixels
# (the same text at 200 pixels, in-process and as whole runs), a text of 4 million lines (its peak memory above start-up), a
# 16000 x 16000 one-bit mask (cat of the file), a 12000 x 12000 PBM (its peak memory beside
# the picture at one bit), a word (--help, the start-up alone), a million
# distinct text lines (Qt's measure of each line), 1000 small safe saves (a loop of write, fsync
# and rename), the PNG export of a 1000 x 1000 art (netpbm) and the window's start-up to its
# first paint (a bare Qt window's, window_startup.sh).
#
# Usage: bench/ratios.sh [BUILD_DIR] [RUNS]
#   BUILD_DIR  a build with the benchmarks (default: build); build it in Release to measure
#   RUNS       runs of each whole-process command, the best one counts (default: 7)
set -euo pipefail

build=$(realpath "${1:-build}")
runs=${2:-7}
cli=$build/cli/scrivolt-cli

# shellcheck source=bench/timing.sh
. "$(dirname "$0")/timing.sh"
prepare_cli_bench "$cli" time python3

# median NAME: the median real time, in milliseconds, of one benchmark of the JSON in out.json.
median() {
  python3 - "$1" << 'PY'
import json, sys
for b in json.load(open("out.json"))["benchmarks"]:
    if b.get("aggregate_name") == "median" and b["run_name"] == sys.argv[1]:
        print(f"{b['real_time']:.1f}")
PY
}

google_bench() {
  "$build/bench/$1" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_format=json > out.json 2> /dev/null
}

echo "Zone de texte (médianes, rapport au plancher) :"
google_bench text_file_bench
for size in 8 64; do
  load=$(median "BM_LoadIntoTextBox/$size/real_time")
  floor=$(median "BM_SetPlainTextAlone/$size/real_time")
  echo "  chargement $size Mio : $load ms / $floor ms = $(ratio "$load" "$floor")"
  save=$(median "BM_SaveTextBox/$size/real_time")
  floor=$(median "BM_WriteBytesAlone/$size/real_time")
  echo "  sauvegarde $size Mio : $save ms / $floor ms = $(ratio "$save" "$floor")"
done

echo "Rastérisation de 1 000 lignes vers 80 x 25 (rapport à 200 px) :"
google_bench text_raster_bench
floor=$(median "BM_TextToArt/200/real_time")
for size in 11 1000 4000; do
  t=$(median "BM_TextToArt/$size/real_time")
  echo "  $size px : $t ms / $floor ms = $(ratio "$t" "$floor")"
done
echo "1 000 000 lignes distinctes (rapport à la mesure de Qt de chaque ligne) :"
for words in 1 3; do
  t=$(median "BM_DistinctLines/$words/real_time")
  floor=$(median "BM_QtMeasureOfEachLine/$words/real_time")
  echo "  $words mot(s) par ligne : $t ms / $floor ms = $(ratio "$t" "$floor")"
done
save=$(median "BM_SmallSafeSaves/real_time")
floor=$(median "BM_WriteSyncRename/real_time")
echo "1 000 petites sauvegardes sûres : $save ms / write, fsync, rename $floor ms = $(ratio "$save" "$floor")"

echo "Processus entiers (meilleur de $runs) :"
time_runs "$cli" --help
start_ms=$best_ms
start_kib=$peak_kib
awk 'BEGIN { for (i = 1; i <= 1000; i++) print i " le chat dort sur la table de la cuisine" }' \
  > numbered.txt
time_runs "$cli" --font "DejaVu Sans" --size 200 --text-file numbered.txt
floor=$best_ms
time_runs "$cli" --font "DejaVu Sans" --size 4000 --text-file numbered.txt
echo "  1 000 lignes à 4000 px : $((best_ms / 1000)) ms, à 200 px $((floor / 1000)) ms" \
  "= $(ratio "$best_ms" "$floor")"
awk 'BEGIN { for (i = 0; i < 4000000; i++) print "a" }' > lines.txt
time_runs "$cli" --text-file lines.txt
echo "  4 000 000 lignes : $((best_ms / 1000)) ms, $(((peak_kib - start_kib) / 1024)) Mio au-delà du démarrage"
python3 - << 'PY'
import struct
side = 16000
row_bytes = (side + 31) // 32 * 4
row = bytes(((x // 50) % 2) * 255 for x in range(row_bytes))
data = b"".join(row if (y // 400) % 2 else bytes(255 - b for b in row) for y in range(side))
head = struct.pack("<2sIHHI", b"BM", 62 + len(data), 0, 0, 62)
info = struct.pack("<IiiHHIIiiII", 40, side, side, 1, 1, 0, len(data), 2835, 2835, 2, 2)
open("mask.bmp", "wb").write(head + info + bytes([255, 255, 255, 0, 0, 0, 0, 0]) + data)
PY
time_runs sh -c 'cat mask.bmp > /dev/null'
cat_ms=$best_ms
time_runs sh -c true
cat_work=$((cat_ms - best_ms))
time_runs "$cli" --mask mask.bmp
mask_work=$((best_ms - start_ms))
echo "  masque 16000² : $((mask_work / 1000)) ms au-delà du démarrage, cat $((cat_work / 1000)) ms" \
  "= $(ratio "$mask_work" "$cat_work"), $(((peak_kib - start_kib) / 1024)) Mio au-delà du démarrage"
# A 12000 x 12000 PBM, read whole by Qt's reader: its peak memory beside the picture at one bit.
python3 - << 'PY'
side = 12000
row_bytes = (side + 7) // 8
row = bytes(255 if x < row_bytes // 2 else 0 for x in range(row_bytes))
open("mask.pbm", "wb").write(b"P4\n%d %d\n" % (side, side) + row * side)
PY
time_runs "$cli" --mask mask.pbm --width 80 --height 25
pbm_kib=$((12000 * 1500 / 1024))
echo "  PBM 12000² : $((best_ms / 1000)) ms, $(((peak_kib - start_kib) / 1024)) Mio au-delà du" \
  "démarrage, l'image à un bit $((pbm_kib / 1024)) Mio = $(ratio "$((peak_kib - start_kib))" "$pbm_kib")"
time_runs "$cli" Bonjour
echo "  « Bonjour » : $((best_ms / 1000)) ms, --help $((start_ms / 1000)) ms" \
  "= $(ratio "$best_ms" "$start_ms")"
# The PNG export of a 1000 x 1000 art beside netpbm drawing the same text (pbmtext | pnmtopng).
if command -v pbmtext > /dev/null; then
  pgmramp -ellipse 4000 4000 | pamthreshold -simple -threshold=0.5 | pamtopnm > disc.pbm
  "$cli" --mask disc.pbm --width 1000 --height 1000 -o art.txt
  time_runs "$cli" --mask disc.pbm --width 1000 --height 1000 -o art.png
  png_ms=$best_ms
  png_kib=$peak_kib
  time_runs sh -c 'pbmtext < art.txt | pnmtopng > netpbm.png'
  echo "  PNG d'un art 1000 x 1000 : $((png_ms / 1000)) ms, netpbm $((best_ms / 1000)) ms" \
    "= $(ratio "$png_ms" "$best_ms"), $(((png_kib - start_kib) / 1024)) Mio au-delà du démarrage"
else
  echo "  PNG d'un art 1000 x 1000 : netpbm manque (bench/png_export_bench.sh l'installe)"
fi
# This script has moved into its work folder: the sources are the build's.
"$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")/bench/window_startup.sh" \
  "$build" 41
