# Sourced by the benchmark scripts. time_runs COMMAND...: runs the command $runs times in the
# current folder, its output to out.txt and its errors to err.txt; sets best_ms (the fastest
# run, in microseconds) and peak_kib (the largest resident peak over the runs).
time_runs() {
  best_ms=
  peak_kib=0
  for ((i = 0; i < runs; i++)); do
    local start end ms kib
    start=$(date +%s%N)
    /usr/bin/time -f %M -o mem.txt "$@" > out.txt 2> err.txt
    end=$(date +%s%N)
    ms=$(((end - start) / 1000))
    kib=$(tail -n 1 mem.txt)
    if [ -z "$best_ms" ] || [ "$ms" -lt "$best_ms" ]; then best_ms=$ms; fi
    if [ "$kib" -gt "$peak_kib" ]; then peak_kib=$kib; fi
  done
}
