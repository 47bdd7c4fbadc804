#!/usr/bin/env bash
# Drawing against converting: the borehole log of the large generated folder
# (N records in every family, default 10000 layers) as PDF (A4 pages at
# 1:100), PNG and SVG, and a sheet of 1000 hatch patterns, each against the
# conversion of the same folder, in one hyperfine run; then the peak memory of
# each (/usr/bin/time -v).
#
#   bench/pictures.sh [N]     (build first: cmake --build build)
#
# VER4CONV=BINARY measures another build; BEFORE=BINARY adds the drawings by
# that build to the same hyperfine run, for a before and after in one set of
# ratios.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/large_workspace_setup.sh
source "$root/bench/large_workspace_setup.sh"

# The converted folder that the log is drawn from.
cp -a "$work/master" "$work/drawn"
"$bin" --system-dir "$work/drawn/system" convert --yes 'D:\data\B-1' 'D:\converted\B-1' >/dev/null
echo "layers: $(wc -l <"$work/drawn/converted/B-1/X1.txt"), N values: $(wc -l <"$work/drawn/converted/B-1/X5.txt")"

# A pattern-data folder of 1000 patterns of 2 to 13 lines, each named by a
# record of KISHITU.TXT (the demo's names in turn, with the number after them).
mkdir -p "$work/patterns"
perl -e '
  my ($dir, $names) = @ARGV;
  open(my $in, "<:raw", $names) or die; my @names;
  while (<$in>) { s/\r?\n$//; my @f = split /,/; push @names, $f[1] if @f > 1 }
  open(my $c, ">:raw", "$dir/KSPCNTL.DAT") or die;
  open(my $d, ">:raw", "$dir/KSPAT.DAT") or die;
  open(my $k, ">:raw", "$dir/KISHITU.TXT") or die;
  my $at = 1;
  for my $p (1 .. 1000) {
    my $lines = 2 + $p % 12;
    my @records = ([1, 0, 0, $lines, 1]);
    for my $i (0 .. $lines - 1) {
      my $v = ($i * 64 / $lines + $p) % 64;
      push @records, $i % 3 ? [0, $v, 64, $v + 32 * ($i % 2), 0] : [$v, 0, $v, 96, 0];
    }
    print $d pack("s<5", @$_) for @records;
    print $c pack("l<l<s<", $at, $at + $#records, $p), " " x 24;
    $at += @records;
    printf $k "%04d,%s%d,    ,    ,0,%04d\r\n", $p, $names[$p % @names], $p, $p;
  }
' "$work/patterns" "$root/demo/pattern/KISHITU.TXT"

prepare="rm -rf '$work/ws' && cp -a '$work/master' '$work/ws'"
# The drawings by build $2, named with suffix $1.
drawings() {
  local suffix=$1 draw="'$2' --system-dir '$work/drawn/system'" log="log 'D:\\converted\\B-1'"
  local patterns="patterns --folder '$work/patterns'" quiet="2>/dev/null >/dev/null"
  commands+=(-n "log PDF$suffix" "$draw $log --out '$work/log.pdf' $quiet"
    -n "log PNG$suffix" "$draw $log --out '$work/log.png' $quiet"
    -n "log SVG$suffix" "$draw $log --out '$work/log.svg' $quiet"
    -n "patterns PDF$suffix" "$draw $patterns --out '$work/p.pdf' $quiet"
    -n "patterns PNG$suffix" "$draw $patterns --out '$work/p.png' $quiet")
}
commands=(-n "convert"
  "'$bin' --system-dir '$work/ws/system' convert --yes 'D:\\data\\B-1' 'D:\\converted\\B-1' >/dev/null")
drawings "" "$bin"
[[ -n ${BEFORE:-} ]] && drawings " (before)" "$BEFORE"
hyperfine --warmup 1 --runs 5 --export-markdown "$work/result.md" --prepare "$prepare" "${commands[@]}"
cat "$work/result.md"

echo
echo "peak memory (maximum resident set size) and output size:"
peak() {  # name, then the command
  local name=$1
  shift
  local kb
  kb=$(/usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p')
  printf '  %-14s %8s kB\n' "$name" "$kb"
}
rm -rf "$work/ws" && cp -a "$work/master" "$work/ws"
peak convert "$bin" --system-dir "$work/ws/system" convert --yes 'D:\data\B-1' 'D:\converted\B-1'
for format in pdf png svg; do
  peak "log $format" "$bin" --system-dir "$work/drawn/system" log 'D:\converted\B-1' \
    --out "$work/log.$format"
done
for format in pdf png svg; do
  peak "patterns $format" "$bin" --system-dir "$work/drawn/system" patterns \
    --folder "$work/patterns" --out "$work/p.$format"
done
for f in "$work"/log.* "$work"/p.*; do printf "  %-10s %10d bytes\n" "$(basename "$f")" "$(stat -c %s "$f")"; done
command -v pdfinfo >/dev/null && echo "  log PDF pages: $(pdfinfo "$work/log.pdf" | sed -n 's/^Pages: *//p')," \
  "patterns PDF pages: $(pdfinfo "$work/p.pdf" | sed -n 's/^Pages: *//p')"
