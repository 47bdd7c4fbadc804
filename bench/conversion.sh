#!/usr/bin/env bash
# The whole conversion of one borehole folder holding every family at 10000
# records, against `cp -r` of the same folder, measured in one hyperfine run.
#
#   bench/conversion.sh [N]     (build first: cmake --build build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/large_workspace_setup.sh
source "$root/bench/large_workspace_setup.sh"
du -sh "$work/master/data/B-1" | awk '{print "source folder: " $1}'

# Each conversion starts from the master copy: a fresh workspace, so that the
# pattern-data folder and the destination are as they were before.
prepare="rm -rf '$work/ws' && cp -a '$work/master' '$work/ws'"
hyperfine --warmup 1 --runs 5 --export-markdown "$work/result.md" \
  --prepare "$prepare" \
  -n "cp -r" "cp -r '$work/ws/data/B-1' '$work/ws/copy'" \
  -n "ver4conv convert" \
  "'$bin' --system-dir '$work/ws/system' convert --yes 'D:\\data\\B-1' 'D:\\converted\\B-1' >/dev/null"
cat "$work/result.md"
/usr/bin/time -v "$bin" --system-dir "$work/ws/system" convert --yes 'D:\data\B-1' 'D:\conv2\B-1' \
  2>&1 >/dev/null | grep -E "Maximum resident|Elapsed"
