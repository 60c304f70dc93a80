#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times scrivolt-cli on hostile inputs and reports each run's exit status, wall time and peak
# memory. Usage: bench/hostile_inputs.sh [BUILD_DIR]   (default: build-tests)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$root/build-tests}/cli/scrivolt-cli
[ -x "$cli" ] || { echo "scrivolt-cli introuvable : $cli (construisez d'abord)" >&2; exit 1; }
"$root/scripts/ensure-packages.sh" time
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import os, random, struct, sys
d = sys.argv[1]
def headers(w, h, bpp, entries, data, declared):
    off = 54 + 4 * entries
    return (struct.pack('<2sIHHI', b'BM', off + data, 0, 0, off)
            + struct.pack('<IiiHHIIiiII', 40, w, h, 1, bpp, 0, data, 2835, 2835, declared, 0)
            + b'\0\0\0\0' * entries)
def put(name, data):
    with open(os.path.join(d, name), 'wb') as f:
        f.write(data)
random.seed(1)
put('empty.bmp', b'')
put('random.bmp', bytes(random.getrandbits(8) for _ in range(4096)))
put('claims-60000.bmp', headers(60000, 60000, 24, 0, 0, 0) + bytes(100))
whole = headers(100, 100, 24, 0, 30000, 0) + b'\x80' * 30000
put('truncated.bmp', whole[:len(whole) // 2])
put('palette-0.bmp', headers(16, 16, 8, 0, 256, 0) + bytes(range(256)))
put('palette-300.bmp', headers(16, 16, 8, 300, 256, 300) + bytes(range(256)))
side = 16384
put('picture-16384.bmp', headers(side, side, 1, 2, side * side // 8, 2)[:54]
    + b'\0\0\0\0\xff\xff\xff\0' + b'\xf0' * (side * side // 8))
line = b'Bonjour le monde, ceci est une ligne de texte.\r\n'
put('text-50MiB.txt', line * (50 * 2**20 // len(line) + 1))
put('text-100MiB.txt', line * (100 * 2**20 // len(line) + 1))
put('line-10MiB.txt', b'x' * (10 * 2**20))
put('every-byte.txt', bytes(range(256)) * 4)
PY

printf '%-34s %6s %9s %10s\n' "entrée" "code" "secondes" "pic (Mio)"
measure() {
  local label=$1
  shift
  local status=0
  /usr/bin/time -f '%e %M' -o "$work/time" "$cli" "$@" --output "$work/art.txt" \
    >/dev/null 2>"$work/err" || status=$?
  read -r seconds kib < <(tail -n 1 "$work/time")
  printf '%-34s %6s %9s %10s\n' "$label" "$status" "$seconds" "$((kib / 1024))"
  rm -f "$work/art.txt"
}
for f in empty.bmp random.bmp claims-60000.bmp truncated.bmp palette-0.bmp palette-300.bmp \
         picture-16384.bmp; do
  measure "--mask $f" --mask "$work/$f"
done
for f in text-50MiB.txt text-100MiB.txt line-10MiB.txt every-byte.txt; do
  measure "--text-file $f" --ansi --text-file "$work/$f"
done
for w in -2147483648 0 2147483647 abc; do
  measure "--width $w" --width "$w" Bonjour
done
