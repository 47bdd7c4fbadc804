#!/usr/bin/env bash
# Times reading a 50 MB file of 8-field records through OpenRecordFile and
# ReadRecord against `wc -l` on the same file, in one hyperfine run, and prints
# the ratio of the two means (goal: at most 3).
#
#   bench/record_read.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
bench="$build/bench/record_read_bench"
if [[ ! -x $bench ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target record_read_bench
fi
command -v hyperfine >/dev/null || { echo "hyperfine is missing (scripts/install-deps bench)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file="$work/N1A.TXT"
"$bench" --generate "$file" 50
"$bench" "$file"

hyperfine --warmup 3 --runs 20 --export-csv "$work/times.csv" \
  -n read "$bench $file" -n wc "wc -l $file"
# command,mean,stddev,median,user,system,min,max (seconds)
awk -F, '$1 == "read" { read = $2 } $1 == "wc" { wc = $2 }
  END { printf "read %.1f ms, wc -l %.1f ms, ratio %.2f\n", read * 1000, wc * 1000, read / wc }' \
  "$work/times.csv"
