#!/usr/bin/env bash
# The conversion of the large folder of bench/make_large_folder.sh, in one
# hyperfine run, against the yardstick: `cp -r` of the source folder plus `cat`
# of the pattern-data folder. Measured twice: the first conversion (every new
# soil description registered) and the same folder converted a second time
# (the pattern-data folder as the first left it: nothing left to register).
# Then the system calls of each (strace -c -f) and the peak memory.
#
#   bench/large_folder.sh [N] [RUNS]     (build first: cmake --build build)
#
# Every timed run takes a workspace made and synced before the timing; the
# durable copy (cp -r, then sync -f) stands beside the plain one, and
# bench/yardsticks.sh adds the floor program.
# VER4CONV=BINARY measures another build; BEFORE=BINARY adds the two
# conversions by that build to the same hyperfine run, for a before and after
# in one set of ratios. TMPDIR=/dev/shm keeps the disk's fsync latency out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
n=${1:-700}
runs=${2:-5}
bin=${VER4CONV:-$root/build/ver4conv}
[[ -x $bin ]] || { echo "build ver4conv first (cmake --build build)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=bench/workspaces.sh
source "$root/bench/workspaces.sh"

"$root/bench/make_large_folder.sh" "$work/first" "$n" >/dev/null
convert() { # WORKSPACE DESTINATION [BINARY]
  echo "'${3:-$bin}' --system-dir '$1/system' convert --yes 'D:\\data\\B-1' '$2' >/dev/null 2>&1"
}
# The workspace of the second conversion: the first one's pattern-data folder.
cp -a "$work/first" "$work/second"
eval "$(convert "$work/second" 'D:\converted\B-1')"
rm -rf "$work/second/converted"
du -sh "$work/first/data/B-1" | awk '{print "source folder: " $1}'
ls "$work/first/data/B-1" | wc -l | awk '{print "files: " $1}'
echo "pattern-data folder: $(wc -l <"$work/first/pattern/KISHITU.TXT") KISHITU.TXT rows," \
  "$(wc -l <"$work/first/pattern/XKISHITU.TXT") XKISHITU.TXT rows;" \
  "registered by the first conversion: $(($(wc -l <"$work/second/pattern/XKISHITU.TXT") - \
  $(wc -l <"$work/first/pattern/XKISHITU.TXT")))"

# Every timed command starts from a copy of its workspace made and synced
# before the timing (bench/workspaces.sh); the one it used is moved aside.
pool_size=$((runs + 1))
for name in copy durable conv1 before1; do make_pool "$name" "$work/first" "$pool_size"; done
for name in conv2 before2; do make_pool "$name" "$work/second" "$pool_size"; done
commands=(
  --prepare "$(take copy)" -n "cp -r + cat" "$(plain_copy "$work/ws/data/B-1" "$work/ws/copy" "$work/ws/pattern")"
  --prepare "$(take durable)" -n "cp -r + sync -f + cat"
  "$(durable_copy "$work/ws/data/B-1" "$work/ws/copy" "$work/ws/pattern")"
  --prepare "$(take conv1)" -n "convert (registering)" "$(convert "$work/ws" 'D:\converted\B-1')"
  --prepare "$(take conv2)" -n "convert (second time)" "$(convert "$work/ws" 'D:\converted\B-1')"
)
if [[ -n ${BEFORE:-} ]]; then
  commands+=(
    --prepare "$(take before1)" -n "before: convert (registering)"
    "$(convert "$work/ws" 'D:\converted\B-1' "$BEFORE")"
    --prepare "$(take before2)" -n "before: convert (second time)"
    "$(convert "$work/ws" 'D:\converted\B-1' "$BEFORE")"
  )
fi
hyperfine --warmup 1 --runs "$runs" --export-markdown "$work/result.md" "${commands[@]}"
cat "$work/result.md"

# System calls of one run of each conversion.
fresh() { rm -rf "$work/ws" && cp -a "$work/$1" "$work/ws" && sync; }
for which in first second; do
  fresh "$which"
  echo "system calls, $which conversion:"
  strace -c -f -o "$work/strace.txt" "$bin" --system-dir "$work/ws/system" \
    convert --yes 'D:\data\B-1' 'D:\converted\B-1' >/dev/null 2>&1
  awk '$NF ~ /^(newfstatat|getdents64|openat|fsync|fdatasync|syncfs|rename|renameat2|link|linkat|unlink|mkdir|total)$/ {
         printf "  %-12s %8s\n", $NF, $4 }' "$work/strace.txt"
done

for which in first second; do
  fresh "$which"
  echo "peak memory, $which conversion:"
  /usr/bin/time -v "$bin" --system-dir "$work/ws/system" convert --yes 'D:\data\B-1' \
    'D:\converted\B-1' 2>&1 >/dev/null | grep -E "Maximum resident"
done
