#!/usr/bin/env bash
# The batch conversion of a realistic archive (bench/make_archive.sh: FOLDERS
# borehole folders in nested groups, every family, a pattern-data folder of
# about 3,000 KISHITU.TXT rows), in one hyperfine run against:
#   - `cp -r` of the same archive (the yardstick);
#   - the batch on one thread (`--jobs 1`) beside its default (one thread per
#     processor);
#   - one `convert` process per folder, in the batch's order.
# Then the peak memory of the batch at 100 folders and at FOLDERS folders.
#
#   bench/batch.sh [FOLDERS] [RUNS]     (build first: cmake --build build)
#
# TMPDIR chooses the file system (TMPDIR=/dev/shm keeps the disk's sync
# latency out). SERIAL=0 leaves out the separate convert processes, which
# take the longest. Every timed run takes a workspace made and synced before
# the timing (bench/workspaces.sh); bench/yardsticks.sh gives the same figures
# against the durable copy and the floor program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folders=${1:-1000}
runs=${2:-3}
bin=${VER4CONV:-$root/build/ver4conv}
[[ -x $bin ]] || { echo "build ver4conv first (cmake --build build)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=bench/workspaces.sh
source "$root/bench/workspaces.sh"

"$root/bench/make_archive.sh" "$work/master" "$folders"
du -sh "$work/master/data/archive" | awk '{print "archive: " $1}'
find "$work/master/data/archive" -type f | wc -l | awk '{print "files: " $1}'
echo "pattern-data folder: $(wc -l <"$work/master/pattern/KISHITU.TXT") KISHITU.TXT rows"

# The separate conversions, one process per folder in the batch's order.
{
  echo "set -e"
  while IFS= read -r rel; do
    drive=${rel//\//\\}
    echo "'$bin' --system-dir '$work/ws/system' convert --yes 'D:\\data\\archive\\$drive'" \
      "'D:\\data\\converted\\$drive' >/dev/null 2>&1 || [ \$? -eq 1 ]"
  done <"$work/master/folders.txt"
} >"$work/serial.sh"

# Every timed command starts from a copy of the workspace made before the
# timing, and the one it used is only moved aside.
pool_size=$((runs + 1))
for name in copy durable batch one serial peak; do make_pool "$name" "$work/master" "$pool_size"; done
batch="'$bin' --system-dir '$work/ws/system' batch --yes 'D:\\data\\archive' 'D:\\data\\converted'"
batch_one="'$bin' --system-dir '$work/ws/system' batch --jobs 1 --yes 'D:\\data\\archive'"
batch_one+=" 'D:\\data\\converted'"
commands=(
  --prepare "$(take copy)" -n "cp -r" "cp -r '$work/ws/data/archive' '$work/ws/copy'"
  --prepare "$(take durable)" -n "cp -r + sync -f"
  "$(durable_copy "$work/ws/data/archive" "$work/ws/copy" "$work/ws/pattern")"
  --prepare "$(take batch)" -n "batch" "$batch >/dev/null 2>&1 || [ \$? -eq 1 ]"
  --prepare "$(take one)" -n "batch --jobs 1" "$batch_one >/dev/null 2>&1 || [ \$? -eq 1 ]"
)
if [[ ${SERIAL:-1} != 0 ]]; then
  commands+=(--prepare "$(take serial)" -n "$folders convert processes" "bash '$work/serial.sh'")
fi
hyperfine --runs "$runs" --export-markdown "$work/result.md" "${commands[@]}"
cat "$work/result.md"

# Peak memory: the same batch over the first 100 folders and over all of them.
peak() { # WORKSPACE SOURCE_ROOT
  /usr/bin/time -v "$bin" --system-dir "$1/system" batch --yes "$2" 'D:\data\converted' \
    2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {print $2 " KB"}'
}
eval "$(take peak)"
echo "peak memory, $folders folders: $(peak "$work/ws" 'D:\data\archive')"
"$root/bench/make_archive.sh" "$work/small" 100 >/dev/null
echo "peak memory, 100 folders: $(peak "$work/small" 'D:\data\archive')"
