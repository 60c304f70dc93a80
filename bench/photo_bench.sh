#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Photos decoded a scanline at a time beside Qt's whole decode and beside the decoders' floor:
# time (best of the runs) and peak resident memory above the program's start, for JPEG
# (baseline and progressive), PNG photos and GIFs of growing sizes, and jp2a's whole process on
# the same photo when it is installed. "floor" decodes to grey (a JPEG's
# luma alone), "floor-rgb" to the colours Qt's bits are made from; a PNG has one floor, its rows
# as stored; a two-colour GIF's floor reads the file's bytes, nothing else.
# Usage: bench/photo_bench.sh PHOTO_BENCH [RUNS] [SIDES...]
# (PHOTO_BENCH is the photo_bench program, built in Release.)
set -euo pipefail

bench=${1:?"usage: $0 PHOTO_BENCH [RUNS] [SIDES...]"}
runs=${2:-3}
shift $(($# < 2 ? $# : 2))
sides=("$@")
[ ${#sides[@]} -gt 0 ] || sides=(2000 8000 12000)
bench=$(realpath "$bench")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# measure MODE FILE: the best time and the largest peak over the runs, or the refusal.
measure() {
  local best= peak=0 line ms kib
  for _ in $(seq "$runs"); do
    if ! line=$("$bench" "$1" "$2"); then
      echo "$line"
      return
    fi
    ms=$(awk '{ print $2 }' <<<"$line")
    kib=$(awk '{ print $4 }' <<<"$line")
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    if [ "$kib" -gt "$peak" ]; then peak=$kib; fi
  done
  printf '%s %s ms %s MiB\n' "$1" "$best" "$(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')"
}

printf '%-22s %-42s %s\n' picture measure "time / floor, / floor-rgb"
for side in "${sides[@]}"; do
  for kind in jpeg png progressive gif; do
    file="$work/photo-$kind-$side.${kind/progressive/jpg}"
    "$bench" make "$kind" "$side" "$side" "$file"
    floor_ms=
    rgb_ms=
    for mode in floor floor-rgb streamed qt; do
      if { [ "$kind" = png ] || [ "$kind" = gif ]; } && [ "$mode" = floor-rgb ]; then continue; fi
      result=$(measure "$mode" "$file")
      ms=$(awk '$3 == "ms" { print $2 }' <<<"$result")
      if [ "$mode" = floor ]; then floor_ms=$ms; fi
      if [ "$mode" = floor-rgb ] || { [ "$kind" != jpeg ] && [ "$kind" != progressive ] &&
        [ "$mode" = floor ]; }; then
        rgb_ms=$ms
      fi
      ratios=
      if [ -n "$ms" ] && [ -n "$floor_ms" ] && [ -n "$rgb_ms" ]; then
        ratios=$(awk -v a="$ms" -v b="$floor_ms" -v c="$rgb_ms" \
          'BEGIN { if (b > 0 && c > 0) printf "%.2f, %.2f", a / b, a / c }')
      fi
      printf '%-22s %-42s %s\n' "$kind $side²" "$result" "$ratios"
    done
    # A peer that converts photos to text, when installed: its whole process, best of the runs.
    if command -v jp2a >/dev/null && [ "$kind" != gif ]; then
      best=
      for _ in $(seq "$runs"); do
        start=$(date +%s%N)
        jp2a --width=80 --height=25 "$file" >/dev/null 2>&1 || true
        ms=$((($(date +%s%N) - start) / 1000000))
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
      done
      printf '%-22s %-42s\n' "$kind $side²" "jp2a, whole process: $best ms"
    fi
    rm -f "$file"
  done
done
