#!/usr/bin/env bash
# The whole copy of an archive: the archive of bench/make_archive.sh (FOLDERS
# borehole folders in nested groups) with what an office keeps beside them:
# one folder of photos in each borehole folder (a file of PHOTO_KB) and a
# report in each site folder. In one hyperfine run: `cp -r` of the archive
# (the yardstick), the batch of the whole archive (the default) and the batch
# of the borehole folders alone (--only-boreholes). Then the peak memory of the
# batch with --index at 1,000 and at INDEX_FOLDERS folders (/usr/bin/time -v),
# and of verify --tree --index over the tree that batch converted.
#
#   bench/archive.sh [FOLDERS] [RUNS] [INDEX_FOLDERS]   (build first)
#
# TMPDIR chooses the file system.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folders=${1:-1000}
runs=${2:-3}
index_folders=${3:-10000}
photo_kb=${PHOTO_KB:-200}
bin=${VER4CONV:-$root/build/ver4conv}
[[ -x $bin ]] || { echo "build ver4conv first (cmake --build build)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The archive with its other entries.
make_archive() { # OUT FOLDERS
  "$root/bench/make_archive.sh" "$1" "$2"
  head -c $((photo_kb * 1024)) /dev/urandom >"$1/photo.jpg"
  while IFS= read -r rel; do
    mkdir -p "$1/data/archive/$rel/photos"
    cp "$1/photo.jpg" "$1/data/archive/$rel/photos/p1.jpg"
  done <"$1/folders.txt"
  find "$1/data/archive" -mindepth 2 -maxdepth 2 -type d | while IFS= read -r site; do
    printf 'site report of %s\r\n' "${site##*/}" >"$site/report.txt"
  done
  rm -f "$1/photo.jpg"
}

make_archive "$work/master" "$folders"
du -sh "$work/master/data/archive" | awk '{print "archive: " $1}'
find "$work/master/data/archive" -type f | wc -l | awk '{print "files: " $1}'
find "$work/master/data/archive" -mindepth 1 | wc -l | awk '{print "entries: " $1}'

prepare="rm -rf '$work/ws' && cp -a '$work/master' '$work/ws' && sync"
batch="'$bin' --system-dir '$work/ws/system' batch --yes"
roots="'D:\\data\\archive' 'D:\\data\\converted'"
hyperfine --runs "$runs" --prepare "$prepare" --export-markdown "$work/result.md" \
  -n "cp -r" "cp -r '$work/ws/data/archive' '$work/ws/copy'" \
  -n "batch (whole archive)" "$batch $roots >/dev/null 2>&1 || [ \$? -eq 1 ]" \
  -n "batch --only-boreholes" "$batch --only-boreholes $roots >/dev/null 2>&1 || [ \$? -eq 1 ]"
cat "$work/result.md"

# Peak memory of the batch with --index, at 1,000 folders and at index_folders.
peak() { # WORKSPACE
  /usr/bin/time -v "$bin" --system-dir "$1/system" batch --yes --index "$1/index.csv" \
    'D:\data\archive' 'D:\data\converted' 2>&1 >/dev/null |
    awk -F': ' '/Maximum resident/ {print $2 " KB"}'
}
for n in 1000 "$index_folders"; do
  rm -rf "$work/ws"
  if [[ $n == "$folders" ]]; then
    cp -a "$work/master" "$work/ws"
  else
    make_archive "$work/ws" "$n"
  fi
  echo "peak memory, --index, $n folders: $(peak "$work/ws") ($(($(wc -l <"$work/ws/index.csv") - 1)) rows)"
  verified=$(/usr/bin/time -v "$bin" --system-dir "$work/ws/system" verify --tree \
    --index "$work/ws/verified.csv" 'D:\data\archive' 'D:\data\converted' 2>&1 >/dev/null |
    awk -F': ' '/Maximum resident/ {print $2 " KB"}' || true)
  echo "peak memory, verify --tree --index, $n folders: $verified" \
    "($(($(wc -l <"$work/ws/verified.csv") - 1)) rows)"
done
