#!/usr/bin/env bash
# Where the CPU of one conversion goes: perf record of the conversion of a
# workspace of bench/make_large_workspace.sh (every family at N records,
# default 10000), then the functions by their own share of the samples.
#
#   bench/profile.sh [N] [LINES]     (build first: cmake --build build)
#
# PICTURE=pdf (or png, svg) profiles drawing the borehole log of the converted
# folder in that format instead; the conversion before it is not recorded.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
n=${1:-10000}
lines=${2:-30}
bin=${VER4CONV:-$root/build/ver4conv}
[[ -x $bin ]] || { echo "build ver4conv first (cmake --build build)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$root/bench/make_large_workspace.sh" "$work/ws" "$n"
command=("$bin" --system-dir "$work/ws/system" convert --yes 'D:\data\B-1' 'D:\converted\B-1')
if [[ -n ${PICTURE:-} ]]; then
  "${command[@]}" >/dev/null 2>&1
  command=("$bin" --system-dir "$work/ws/system" log 'D:\converted\B-1' --out "$work/log.$PICTURE")
fi
perf record --quiet --call-graph dwarf -F 5000 -o "$work/perf.data" "${command[@]}" >/dev/null 2>&1
perf report -i "$work/perf.data" --no-children --stdio --sort sym 2>/dev/null |
  grep -E '^ +[0-9]+\.[0-9]+%' | head -n "$lines"
