#!/usr/bin/env bash
# Inputs that a real folder never holds, each against the command that reads
# it, with the peak memory (/usr/bin/time -v), the exit status and the first
# line of standard error of each run:
#
#   - log of a folder whose one layer is 1e9 m deep (PNG, and PDF on A4), and
#     of one whose X5.txt is made 3 GB long by a hole;
#   - convert of the demo with a KSPAT.DAT made 3 GB long but sparse (a hole
#     after its records), and patterns of that pattern-data folder;
#   - any command with drives.ini a link to /dev/zero, and a FIFO;
#   - start-up with a Dozozi32.ini of 64 MB;
#   - patterns --registered of a run report whose "format" is nested 100,000 deep.
#
#   bench/bounds.sh            (build first: cmake --build build)
#
# VER4CONV=BINARY measures another build (the one before the bounds, to
# compare). Each run is held to LIMIT_KB of address space (default 4 GiB) and
# TIMEOUT seconds (default 20), so that a build without the bounds fails
# instead of taking the machine's memory or waiting for ever.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${VER4CONV:-$root/build/ver4conv}
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
limit_kb=${LIMIT_KB:-4194304}
timeout=${TIMEOUT:-20}
work=$(mktemp -d -t ver4conv-bounds.XXXXXX)
trap 'rm -rf "$work"' EXIT

# A fresh copy of the demo workspace in $work/$1.
workspace() {
  rm -rf "${work:?}/$1"
  mkdir -p "$work/$1"
  cp -a "$root/demo/system" "$root/demo/pattern" "$root/demo/oldpattern" "$root/demo/data" \
    "$work/$1/"
}

# measure NAME COMMAND...: one run, its peak resident memory, exit status and
# the first line it wrote on standard error.
measure() {
  local name=$1
  shift
  local stats="$work/time.txt" err="$work/err.txt"
  (
    ulimit -v "$limit_kb"
    exec /usr/bin/time -v -o "$stats" timeout "$timeout" "$@" >/dev/null 2>"$err"
  )
  local status=$?
  local peak
  peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$stats" 2>/dev/null)
  local said
  said=$(grep -v '^Command ' "$err" | head -n 1 | perl -CSD -ne 'print substr($_, 0, 60)')
  [[ $status == 124 ]] && said="(stopped after ${timeout} s) $said"
  printf '%-34s %9s KB  exit %3s  %s\n' "$name" "${peak:-?}" "$status" "$said"
}

echo "binary: $bin   (address space limit ${limit_kb} KB, ${timeout} s)"

# The borehole log of a layer 1e9 m deep.
workspace log
mkdir -p "$work/log/deep"
printf '1,1000000000,1001,deep\r\n' >"$work/log/deep/X1.txt"
measure "log 1e9 m (PNG)" "$bin" --system-dir "$work/log/system" log "$work/log/deep" \
  --out "$work/log/deep.png"
measure "log 1e9 m (PDF, A4)" "$bin" --system-dir "$work/log/system" log "$work/log/deep" \
  --out "$work/log/deep.pdf"

# The same folder with an X5.txt made 3 GB long by a hole.
printf '1,1.00,0,10,0\r\n' >"$work/log/deep/X5.txt"
printf '1,12,1001,shallow\r\n' >"$work/log/deep/X1.txt"
truncate -s 3G "$work/log/deep/X5.txt"
measure "log, sparse X5.txt of 3 GB" "$bin" --system-dir "$work/log/system" log "$work/log/deep" \
  --out "$work/log/sparse.png"

# A sparse KSPAT.DAT of 3 GB: its records, then a hole.
workspace sparse
truncate -s 3G "$work/sparse/pattern/KSPAT.DAT"
echo "KSPAT.DAT: $(du -k "$work/sparse/pattern/KSPAT.DAT" | cut -f1) KB on disk," \
  "$(stat -c %s "$work/sparse/pattern/KSPAT.DAT") bytes long"
measure "convert, sparse KSPAT.DAT" "$bin" --system-dir "$work/sparse/system" convert --yes \
  'D:\data\B-1' 'D:\converted\B-1'
echo "  KSPAT.DAT after: $(du -k "$work/sparse/pattern/KSPAT.DAT" | cut -f1) KB on disk"
measure "patterns, sparse KSPAT.DAT" "$bin" --system-dir "$work/sparse/system" patterns \
  --out "$work/sparse/patterns.png"

# drives.ini that never ends, and one that never opens.
workspace zero
ln -sf /dev/zero "$work/zero/system/drives.ini"
measure "drives.ini -> /dev/zero" "$bin" --system-dir "$work/zero/system" patterns \
  --out "$work/zero/patterns.png"
workspace fifo
rm -f "$work/fifo/system/drives.ini"
mkfifo "$work/fifo/system/drives.ini"
measure "drives.ini a FIFO" "$bin" --system-dir "$work/fifo/system" patterns \
  --out "$work/fifo/patterns.png"

# A settings file of 64 MB.
workspace large_ini
head -c $((64 * 1024 * 1024)) /dev/zero | tr '\0' ' ' >>"$work/large_ini/system/Dozozi32.ini"
measure "Dozozi32.ini of 64 MB" "$bin" --system-dir "$work/large_ini/system" convert --yes \
  'D:\data\B-1' 'D:\converted\B-1'

# A run report nested 100,000 deep.
workspace report
perl -e 'print q({"report": "ver4conv run report", "folders": [], "format": ),
  "[" x 100000, "]" x 100000, "}"' >"$work/report/deep.json"
measure "report nested 100,000 deep" "$bin" --system-dir "$work/report/system" patterns \
  --registered "$work/report/deep.json" --out "$work/report/registered.png"

# For comparison: the demo's own conversion and log.
workspace demo
measure "convert, the demo" "$bin" --system-dir "$work/demo/system" convert --yes \
  'D:\data\B-1' 'D:\converted\B-1'
measure "log, the demo" "$bin" --system-dir "$work/demo/system" log 'D:\converted\B-1' \
  --out "$work/demo/log.png"
