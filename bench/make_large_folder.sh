#!/usr/bin/env bash
# Makes a workspace like demo/ whose borehole folder is a large real-world one:
# every old file family at N records (default 700), layers that name about 200
# soil descriptions the pattern-data folder does not hold yet (each one is
# registered: a code, a composite pattern, a line of both soil tables), and a
# pattern-data folder grown to about 2,800 KISHITU.TXT rows, 1,000 XKISHITU.TXT
# rows and as many KS patterns.
#
#   bench/make_large_folder.sh OUT_DIR [N]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: make_large_folder.sh OUT_DIR [N]}
n=${2:-700}
"$root/bench/make_large_workspace.sh" "$out" "$n"
data=$out/data/B-1
pattern=$out/pattern

# Layers: N records cycling through soils made of the old tables' codes
# (admixture 0-4, soil quality 0-5, base soil 1-9; every seventh an alternation
# of two base soils), depths ascending.
LC_ALL=C awk -v n="$n" '
  BEGIN {
    for (k = 1; k <= 9; k++)
      for (s = 0; s <= 5; s++)
        for (m = 0; m <= 4; m++) soils[++count] = m "," s "," k ",0,0,0"
    for (k = 1; k <= 9; k++)
      for (k2 = 1; k2 <= 9; k2++)
        if (k != k2) soils[++count] = "0,0," k ",0,0," k2
    for (i = 1; i <= n; i++) {
      # about 200 different soils in all: 170 single soils and 30 alternations
      c = (i % 7 == 0) ? 271 + (i / 7) % 30 : (i - 1) % 170 + 1
      printf "%d,%7.2f,%s\r\n", i, i * 0.5, soils[c]
    }
  }' >"$data/N1A.TXT"

# Soil tables: the demo rows first, then rows that no layer names. KISHITU.TXT
# has base soils 10-999, the registered descriptions 1001-1984 (those of
# XKISHITU.TXT) and descriptions from 4002 on; XKISHITU.TXT has 1001-1984.
utf8_to_cp932() { iconv -f UTF-8 -t CP932; }
{
  cat "$root/demo/pattern/KISHITU.TXT"
  LC_ALL=C awk 'BEGIN {
    for (c = 10; c <= 999; c++) printf "%04d,基本土%04d,    ,    ,0,%04d\r\n", c, c, (c % 9) + 1
    for (c = 1001; c <= 1984; c++) printf "%04d,登録土%04d,    ,    ,    ,%04d\r\n", c, c, c
    for (c = 4002; c <= 4790; c++) printf "%04d,追加土%04d,    ,    ,    ,4002\r\n", c, c
  }' | utf8_to_cp932
} >"$pattern/KISHITU.TXT"
{
  head -n 1 "$root/demo/pattern/XKISHITU.TXT"
  LC_ALL=C awk 'BEGIN {
    for (c = 1001; c <= 1984; c++) printf "%04d,登録土%04d,    ,    ,    ,%04d\r\n", c, c, c
  }' | utf8_to_cp932
  tail -n +2 "$root/demo/pattern/XKISHITU.TXT"
} >"$pattern/XKISHITU.TXT"

# KS patterns 1-9, 1000-1984, 4001 and 4002, each one group of a header and
# two lines: 34-byte control records, 10-byte data records.
perl -e '
  my @numbers = (1 .. 9, 1000 .. 1984, 4001, 4002);
  my ($control, $data, $record) = ("", "", 1);
  for my $n (@numbers) {
    $control .= pack("l<l<s<", $record, $record + 2, $n) . (" " x 24);
    $data .= pack("s<5", 1, 0, 0, 2, 1) . pack("s<5", 0, 0, 64, 64, 0) . pack("s<5", 0, 64, 64, 0, 0);
    $record += 3;
  }
  open(my $c, ">:raw", $ARGV[0]) or die; print $c $control;
  open(my $d, ">:raw", $ARGV[1]) or die; print $d $data;
' "$pattern/KSPCNTL.DAT" "$pattern/KSPAT.DAT"
