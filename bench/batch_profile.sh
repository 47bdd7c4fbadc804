#!/usr/bin/env bash
# Where the time of a batch goes: perf record (with call graphs) of the batch
# over an archive of bench/make_archive.sh (FOLDERS folders, default 300), then
# the functions by the share of the samples spent in them and below them, and
# the same for the steps a group runs in folder order (the title sheets and
# the layer step with its registrations) with their share of all samples:
# with the default --jobs these steps, one folder after the other, bound the
# batch's time.
#
#   bench/batch_profile.sh [FOLDERS] [JOBS] [LINES]   (build first: cmake --build build)
#
# TMPDIR chooses the file system (TMPDIR=/dev/shm keeps the disk out).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folders=${1:-300}
jobs=${2:-$(nproc)}
lines=${3:-40}
bin=${VER4CONV:-$root/build/ver4conv}
[[ -x $bin ]] || { echo "build ver4conv first (cmake --build build)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$root/bench/make_archive.sh" "$work/ws" "$folders" >/dev/null
command=("$bin" --system-dir "$work/ws/system" batch --jobs "$jobs" --yes 'D:\data\archive'
  'D:\data\converted')
# One run without perf for the time and the peak memory, then the recorded one.
rm -rf "$work/fresh" && cp -a "$work/ws" "$work/fresh"
/usr/bin/time -f "wall %e s, user %U s, system %S s, peak %M KB" \
  "$bin" --system-dir "$work/fresh/system" batch --jobs "$jobs" --yes 'D:\data\archive' \
  'D:\data\converted' >/dev/null 2>"$work/time.txt" || true
tail -n 1 "$work/time.txt"
perf record --quiet --call-graph dwarf,32768 -F 2000 -o "$work/perf.data" "${command[@]}" \
  >/dev/null 2>&1 || true
echo "-- every thread, by the samples in a function and below it"
perf report -i "$work/perf.data" --children --stdio --sort sym -g none 2>/dev/null |
  grep -E '^ +[0-9]+\.[0-9]+%' | sed -n "1,${lines}p"
echo "-- the steps in folder order: of the samples below PatternDataSteps, the share below each function"
perf script -i "$work/perf.data" -F ip,sym 2>/dev/null | awk -v share="$work/share.txt" '
  function flush(   i, outer, name, seen) {
    if (n > 0) samples++
    outer = 0
    for (i = 1; i <= n; i++) if (frame[i] ~ /PatternDataSteps/) outer = i
    if (outer > 0) {
      ordered++
      split("", seen)
      for (i = 1; i < outer; i++) {
        name = frame[i]
        sub(/\(.*/, "", name)
        if (!(name in seen)) { seen[name] = 1; below[name]++ }
      }
    }
    n = 0
  }
  NF == 0 { flush(); next }
  { $1 = ""; sub(/^ /, ""); frame[++n] = $0 }
  END {
    flush()
    if (samples > 0) printf "%.1f%% of all samples\n", 100 * ordered / samples > share
    for (name in below) printf "%6.1f%%  %s\n", 100 * below[name] / ordered, name
  }' | sort -rn | sed -n "1,${lines}p"
cat "$work/share.txt"
