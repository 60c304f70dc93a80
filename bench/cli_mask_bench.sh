#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times whole runs of scrivolt-cli on an 8000 x 8000 one-bit picture, beside jp2a on the same
# picture as PNG and a netpbm pipeline on it as PBM, to grids of 80 x 25 and 400 x 200, and
# measures each run's peak memory (resident set); then a 16000 x 16000 one-bit BMP to 80 x 25
# beside its floor, a C loop that reads the file and ANDs every byte (needs a C compiler, cc).
#
# Usage: bench/cli_mask_bench.sh [SCRIVOLT_CLI] [RUNS]
#   SCRIVOLT_CLI  the program to time (default: build/cli/scrivolt-cli); build it in Release
#   RUNS          runs of each command, the best one counts (default: 10)
#
# Installs jp2a, netpbm and time (Debian packages) when they are missing; they are needed only
# here, not to build or test the program.
set -euo pipefail

cli=${1:-build/cli/scrivolt-cli}
runs=${2:-10}
side=8000

# shellcheck source=bench/timing.sh
. "$(dirname "$0")/timing.sh"
prepare_cli_bench "$cli" jp2a netpbm time

# A disc with a square hole, crossed by a line two pixels thin: two colours only.
pgmramp -ellipse "$side" "$side" | pamthreshold -simple -threshold=0.5 | pamtopnm > disc.pbm
pbmmake -black $((side / 4)) $((side / 4)) > hole.pbm
pbmmake -black "$side" 2 > line.pbm
pamcomp -xoff=$((side * 3 / 8)) -yoff=$((side * 3 / 8)) hole.pbm disc.pbm |
  pamcomp -yoff=$((side / 5)) line.pbm - | pamditherbw -threshold | pamtopnm > picture.pbm
ppmtobmp -bpp=1 picture.pbm > picture.bmp 2> /dev/null
pnmtopng picture.pbm > picture.png 2> /dev/null
# The three files hold the same pixels.
for copy in picture.bmp picture.png; do
  pamditherbw -threshold < <(anytopnm "$copy" 2> /dev/null) | pamtopnm | cmp -s - picture.pbm ||
    echo "attention : $copy ne redonne pas les pixels de picture.pbm" >&2
done
tiny="$work/tiny.bmp"
pbmmake -white 1 1 | ppmtobmp -bpp=1 > "$tiny" 2> /dev/null

bmp_bytes=$(stat -c %s picture.bmp)
mask_mib=$(awk -v s="$side" 'BEGIN { printf "%.2f", s * s / 8 / 1048576 }')
echo "Image : ${side} x ${side} pixels, un bit par pixel (${mask_mib} Mio) ;" \
  "BMP ${bmp_bytes} octets, PNG $(stat -c %s picture.png) octets," \
  "PBM $(stat -c %s picture.pbm) octets"
echo "Meilleur de $runs passages ; mémoire : pic de mémoire résidente (time -v)."
echo

# What a run costs before any picture: starting the process and loading its libraries.
echo "Démarrage :"
measure "scrivolt-cli, image de 1 pixel" "$cli" --mask "$tiny" --width 80 --height 25
base_kib=$peak_kib
cli_start_ms=$best_ms
measure "jp2a --version" jp2a --version
jp2a_start_ms=$best_ms
echo

# ratio_beyond_start A_MS A_START_MS B_MS B_START_MS: (A - A_START) / (B - B_START)
ratio_beyond_start() {
  awk -v a="$1" -v as="$2" -v b="$3" -v bs="$4" 'BEGIN { printf "%.1f", (a - as) / (b - bs) }'
}

for grid in 80x25 400x200; do
  w=${grid%x*}
  h=${grid#*x}
  echo "Grille ${w} x ${h} :"
  measure "scrivolt-cli, BMP" "$cli" --mask picture.bmp --width "$w" --height "$h"
  cli_ms=$best_ms
  cli_kib=$peak_kib
  measure "scrivolt-cli, PNG" "$cli" --mask picture.png --width "$w" --height "$h"
  measure "jp2a, PNG" jp2a --size="${w}x${h}" picture.png
  jp2a_ms=$best_ms
  jp2a_kib=$peak_kib
  measure "netpbm, PBM (pamscale | pbmtoascii)" \
    sh -c "pamscale -xsize=$w -ysize=$((2 * h)) picture.pbm | pamditherbw -threshold | pamtopnm |
           pbmtoascii -1x2"
  netpbm_ms=$best_ms
  above_mib=$(awk -v k="$cli_kib" -v b="$base_kib" 'BEGIN { printf "%.1f", (k - b) / 1024 }')
  echo "  jp2a / scrivolt-cli : temps x$(ratio "$jp2a_ms" "$cli_ms")" \
    "(objectif : 10 ou plus), mémoire x$(ratio "$jp2a_kib" "$cli_kib") ;" \
    "au-delà du démarrage de chacun : temps" \
    "x$(ratio_beyond_start "$jp2a_ms" "$jp2a_start_ms" "$cli_ms" "$cli_start_ms")"
  echo "  netpbm / scrivolt-cli : temps x$(ratio "$netpbm_ms" "$cli_ms")"
  echo "  mémoire de scrivolt-cli au-delà du coût fixe : ${above_mib} Mio," \
    "soit x$(ratio "$above_mib" "$mask_mib") la taille du masque (objectif : 1,5 au plus)"
  echo
done

# A 16000 x 16000 one-bit BMP to 80 x 25, above the start-up (--help), beside its floor: a C loop
# that reads the file and ANDs every byte. The three commands take turns, the medians count.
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
cat > and_floor.c << 'C'
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
int main(int argc, char** argv) {
    static unsigned char buffer[1 << 20];
    int fd = argc > 1 ? open(argv[1], O_RDONLY) : -1;
    if (fd < 0) return 1;
    unsigned char all = 0xFF;
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        for (ssize_t i = 0; i < got; ++i) all &= buffer[i];
    printf("%u\n", all);
    return close(fd);
}
C
cc -O3 -o and_floor and_floor.c
# elapsed_us COMMAND...: the microseconds of one run, its output dropped.
elapsed_us() {
  local start
  start=$(date +%s%N)
  "$@" > /dev/null 2>&1
  echo $((($(date +%s%N) - start) / 1000))
}
median_us() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
: > help.txt
: > mask.txt
: > floor.txt
for ((i = 0; i < 3 * runs; i++)); do
  elapsed_us "$cli" --help >> help.txt
  elapsed_us "$cli" --mask mask.bmp --width 80 --height 25 >> mask.txt
  elapsed_us ./and_floor mask.bmp >> floor.txt
done
help_us=$(median_us < help.txt)
mask_us=$(median_us < mask.txt)
floor_us=$(median_us < floor.txt)
echo "Masque BMP 16000 x 16000 vers 80 x 25 (médianes de $((3 * runs)) passages alternés) :"
echo "  scrivolt-cli $((mask_us / 1000)) ms, --help $((help_us / 1000)) ms ;" \
  "lecture et ET de chaque octet en C $((floor_us / 1000)) ms"
echo "  au-delà du démarrage / plancher : x$(ratio "$((mask_us - help_us))" "$floor_us")" \
  "(objectif : 1,5 au plus)"
