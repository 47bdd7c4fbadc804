#!/usr/bin/env bash
# verify against convert on the large folder of bench/make_large_folder.sh, in
# one hyperfine run: the conversion of the folder (registering its soil
# descriptions, as the first conversion of an archive does) and the check of
# the folder it converted. Then the peak memory of each (/usr/bin/time -v).
#
#   bench/verify.sh [N] [RUNS]     (build first: cmake --build build)
#
# VER4CONV=BINARY measures another build. TMPDIR chooses the file system.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
n=${1:-700}
runs=${2:-5}
bin=${VER4CONV:-$root/build/ver4conv}
[[ -x $bin ]] || { echo "build ver4conv first (cmake --build build)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$root/bench/make_large_folder.sh" "$work/first" "$n" >/dev/null
# The workspace of the check: the folder converted once.
cp -a "$work/first" "$work/converted"
"$bin" --system-dir "$work/converted/system" convert --yes 'D:\data\B-1' 'D:\converted\B-1' \
  >/dev/null 2>&1
"$bin" --system-dir "$work/converted/system" verify 'D:\data\B-1' 'D:\converted\B-1' \
  >"$work/verify.txt" || { tail -5 "$work/verify.txt"; exit 1; }
tail -1 "$work/verify.txt"

fresh() { echo "rm -rf '$work/ws' && cp -a '$work/$1' '$work/ws'"; }
hyperfine --warmup 1 --runs "$runs" --export-markdown "$work/result.md" \
  --prepare "$(fresh first)" -n "convert" \
  "'$bin' --system-dir '$work/ws/system' convert --yes 'D:\\data\\B-1' 'D:\\converted\\B-1' >/dev/null 2>&1" \
  --prepare "$(fresh converted)" -n "verify" \
  "'$bin' --system-dir '$work/ws/system' verify 'D:\\data\\B-1' 'D:\\converted\\B-1' >/dev/null"
cat "$work/result.md"

eval "$(fresh first)"
echo "peak memory, convert: $(/usr/bin/time -v "$bin" --system-dir "$work/ws/system" convert --yes \
  'D:\data\B-1' 'D:\converted\B-1' 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {print $2 " KB"}')"
echo "peak memory, verify: $(/usr/bin/time -v "$bin" --system-dir "$work/converted/system" verify \
  'D:\data\B-1' 'D:\converted\B-1' 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {print $2 " KB"}')"
