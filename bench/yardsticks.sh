#!/usr/bin/env bash
# The conversion's figures against two yardsticks, each part in one hyperfine
# run: the durable copy (`cp -r` of the same tree, then `sync -f` of its file
# system, and a read of the pattern-data folder), beside the plain copy
# without the sync; and the floor program (bench/floor.c: every input read
# once, every output written once, the four barriers of a run). Parts:
#   - the large folder of bench/make_large_folder.sh (about 2,800 KISHITU.TXT
#     rows, about 190 registrations), and the same folder converted a second
#     time (nothing left to register);
#   - an archive of FOLDERS folders (bench/make_archive.sh): `batch` with its
#     default jobs, `batch --jobs 1`, and one `convert` process per folder;
#   - `ver4conv --version` against the start of a static C program;
#   - the borehole log of a folder of LAYERS layers (PNG, PDF, SVG) against
#     converting that folder.
# Every timed run starts from a workspace made before the timing
# (bench/workspaces.sh). Ratios are of the mean times.
#
#   bench/yardsticks.sh [RUNS] [FOLDERS] [LAYERS]   (build first: cmake --build build)
#
# PARTS=large,archive,start,log chooses the parts. TMPDIR chooses the file system.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
folders=${2:-200}
layers=${3:-10000}
parts=${PARTS:-large,archive,start,log}
bin=${VER4CONV:-$root/build/ver4conv}
[[ -x $bin ]] || { echo "build ver4conv first (cmake --build build)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=bench/workspaces.sh
source "$root/bench/workspaces.sh"
build_floor
count=$((runs + 1)) # one warm-up run each
quiet=">/dev/null 2>&1 || [ \$? -eq 1 ]"

# The mean of command NAME in hyperfine's CSV export FILE, in seconds.
mean() { awk -F, -v name="$1" 'NR > 1 && $1 == name { print $2 }' "$2"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
ms() { awk -v a="$1" 'BEGIN { printf "%.1f ms", a * 1000 }'; }
summary=$work/summary.txt
: >"$summary"
line() { printf '%-44s %s\n' "$1" "$2" >>"$summary"; }

convert_cmd() { # WORKSPACE SOURCE DESTINATION [OPTIONS]
  echo "'$bin' --system-dir '$1/system' convert --yes ${4:-} '$2' '$3' $quiet"
}

if [[ ,$parts, == *,large,* ]]; then
  "$root/bench/make_large_folder.sh" "$work/first" >/dev/null
  # The reference runs: what the first and the second conversion write.
  cp -a "$work/first" "$work/ref1"
  eval "$(convert_cmd "$work/ref1" 'D:\data\B-1' 'D:\converted\B-1')"
  cp -a "$work/ref1" "$work/second" && rm -rf "$work/second/converted"
  cp -a "$work/second" "$work/ref2"
  eval "$(convert_cmd "$work/ref2" 'D:\data\B-1' 'D:\converted\B-1')"
  echo "large folder: $(wc -l <"$work/first/pattern/KISHITU.TXT") KISHITU.TXT rows," \
    "$(($(wc -l <"$work/ref1/pattern/XKISHITU.TXT") - $(wc -l <"$work/first/pattern/XKISHITU.TXT")))" \
    "registrations, $(du -sh "$work/first/data/B-1" | cut -f1)"
  for name in copy1 plain1 floor1 conv1; do make_pool "$name" "$work/first" "$count"; done
  for name in floor2 conv2; do make_pool "$name" "$work/second" "$count"; done
  floor1="'$floor_bin' $(changed_tables "$work/first/pattern" "$work/ref1/pattern")"
  floor1+=" '$work/ws/pattern' '$work/ref1/pattern' '$work/ws/data/B-1' '$work/ref1/converted/B-1' '$work/ws/converted/B-1'"
  floor2="'$floor_bin' $(changed_tables "$work/second/pattern" "$work/ref2/pattern")"
  floor2+=" '$work/ws/pattern' '$work/ref2/pattern' '$work/ws/data/B-1' '$work/ref2/converted/B-1' '$work/ws/converted/B-1'"
  hyperfine --warmup 1 --runs "$runs" --export-csv "$work/large.csv" \
    --prepare "$(take copy1)" -n "durable copy" "$(durable_copy "$work/ws/data/B-1" "$work/ws/copy" "$work/ws/pattern")" \
    --prepare "$(take plain1)" -n "plain copy" "$(plain_copy "$work/ws/data/B-1" "$work/ws/copy" "$work/ws/pattern")" \
    --prepare "$(take floor1)" -n "floor (registering)" "$floor1" \
    --prepare "$(take conv1)" -n "convert (registering)" "$(convert_cmd "$work/ws" 'D:\data\B-1' 'D:\converted\B-1')" \
    --prepare "$(take floor2)" -n "floor (second time)" "$floor2" \
    --prepare "$(take conv2)" -n "convert (second time)" "$(convert_cmd "$work/ws" 'D:\data\B-1' 'D:\converted\B-1')"
  f=$work/large.csv
  line "large folder, registering" "$(ratio "$(mean "convert (registering)" "$f")" "$(mean "durable copy" "$f")") x durable copy, $(ratio "$(mean "convert (registering)" "$f")" "$(mean "floor (registering)" "$f")") x floor ($(ms "$(mean "convert (registering)" "$f")"); floor $(ms "$(mean "floor (registering)" "$f")"), durable copy $(ms "$(mean "durable copy" "$f")"), plain copy $(ms "$(mean "plain copy" "$f")"))"
  line "large folder, second time" "$(ratio "$(mean "convert (second time)" "$f")" "$(mean "durable copy" "$f")") x durable copy, $(ratio "$(mean "convert (second time)" "$f")" "$(mean "floor (second time)" "$f")") x floor ($(ms "$(mean "convert (second time)" "$f")"); floor $(ms "$(mean "floor (second time)" "$f")"))"
  rm -rf "$work/pool" "$work/used" "$work/ws" "$work/first" "$work/second" "$work/ref1" "$work/ref2"
fi

if [[ ,$parts, == *,archive,* ]]; then
  "$root/bench/make_archive.sh" "$work/master" "$folders" >/dev/null
  cp -a "$work/master" "$work/ref"
  batch="'$bin' --system-dir '$work/ws/system' batch --yes"
  roots="'D:\\data\\archive' 'D:\\data\\converted'"
  eval "'$bin' --system-dir '$work/ref/system' batch --yes $roots $quiet"
  # The floor: every folder that the batch converted.
  floor="'$floor_bin' $(changed_tables "$work/master/pattern" "$work/ref/pattern") '$work/ws/pattern' '$work/ref/pattern'"
  while IFS= read -r rel; do
    [[ -d $work/ref/data/converted/$rel ]] || continue
    floor+=" '$work/ws/data/archive/$rel' '$work/ref/data/converted/$rel' '$work/ws/data/converted/$rel'"
  done <"$work/master/folders.txt"
  {
    echo "set -e"
    while IFS= read -r rel; do
      drive=${rel//\//\\}
      echo "$(convert_cmd "$work/ws" "D:\\data\\archive\\$drive" "D:\\data\\converted\\$drive")"
    done <"$work/master/folders.txt"
  } >"$work/serial.sh"
  echo "archive: $folders folders, $(find "$work/master/data/archive" -type f | wc -l) files," \
    "$(du -sh "$work/master/data/archive" | cut -f1)"
  for name in copy plain floor batch one serial; do make_pool "$name" "$work/master" "$count"; done
  hyperfine --warmup 1 --runs "$runs" --export-csv "$work/archive.csv" \
    --prepare "$(take copy)" -n "durable copy" "$(durable_copy "$work/ws/data/archive" "$work/ws/copy" "$work/ws/pattern")" \
    --prepare "$(take plain)" -n "plain copy" "$(plain_copy "$work/ws/data/archive" "$work/ws/copy" "$work/ws/pattern")" \
    --prepare "$(take floor)" -n "floor" "$floor" \
    --prepare "$(take batch)" -n "batch" "$batch $roots $quiet" \
    --prepare "$(take one)" -n "batch --jobs 1" "$batch --jobs 1 $roots $quiet" \
    --prepare "$(take serial)" -n "convert processes" "bash '$work/serial.sh'"
  f=$work/archive.csv
  for name in "batch" "batch --jobs 1"; do
    line "archive of $folders, $name" "$(ratio "$(mean "$name" "$f")" "$(mean "durable copy" "$f")") x durable copy, $(ratio "$(mean "$name" "$f")" "$(mean floor "$f")") x floor ($(ms "$(mean "$name" "$f")"))"
  done
  line "$folders convert processes / batch" "$(ratio "$(mean "convert processes" "$f")" "$(mean batch "$f")") x ($(ms "$(mean "convert processes" "$f")"); floor $(ms "$(mean floor "$f")"), durable copy $(ms "$(mean "durable copy" "$f")"), plain copy $(ms "$(mean "plain copy" "$f")"))"
  rm -rf "$work/pool" "$work/used" "$work/ws" "$work/master" "$work/ref"
fi

if [[ ,$parts, == *,start,* ]]; then
  echo 'int main(void) { return 0; }' >"$work/start.c"
  cc -O2 -static -o "$work/start" "$work/start.c"
  hyperfine -N --warmup 20 --runs $((runs * 100)) --export-csv "$work/start.csv" \
    -n "static C program" "$work/start" -n "ver4conv --version" "'$bin' --version"
  f=$work/start.csv
  line "ver4conv --version / static C start" "$(ratio "$(mean "ver4conv --version" "$f")" "$(mean "static C program" "$f")") x ($(ms "$(mean "ver4conv --version" "$f")") against $(ms "$(mean "static C program" "$f")"))"
fi

if [[ ,$parts, == *,log,* ]]; then
  "$root/bench/make_large_workspace.sh" "$work/master" "$layers" >/dev/null
  cp -a "$work/master" "$work/drawn"
  eval "$(convert_cmd "$work/drawn" 'D:\data\B-1' 'D:\converted\B-1')"
  make_pool conv "$work/master" "$count"
  make_pool floor "$work/master" "$count"
  floor="'$floor_bin' $(changed_tables "$work/master/pattern" "$work/drawn/pattern")"
  floor+=" '$work/ws/pattern' '$work/drawn/pattern' '$work/ws/data/B-1' '$work/drawn/converted/B-1' '$work/ws/converted/B-1'"
  draw="'$bin' --system-dir '$work/drawn/system' log 'D:\\converted\\B-1' --out"
  hyperfine --warmup 1 --runs "$runs" --export-csv "$work/log.csv" \
    --prepare "$(take floor)" -n "floor" "$floor" \
    --prepare "$(take conv)" -n "convert" "$(convert_cmd "$work/ws" 'D:\data\B-1' 'D:\converted\B-1')" \
    --prepare true -n "log PNG" "$draw '$work/log.png' $quiet" \
    --prepare true -n "log PDF" "$draw '$work/log.pdf' $quiet" \
    --prepare true -n "log SVG" "$draw '$work/log.svg' $quiet"
  f=$work/log.csv
  c=$(mean convert "$f")
  line "log of $layers layers PNG / PDF / SVG" "$(ratio "$(mean "log PNG" "$f")" "$c") / $(ratio "$(mean "log PDF" "$f")" "$c") / $(ratio "$(mean "log SVG" "$f")" "$c") x converting it ($(ms "$c"); floor $(ms "$(mean floor "$f")"))"
fi

echo
cat "$summary"
