#!/usr/bin/env bash
# Makes a workspace like demo/ holding an archive of borehole folders in nested
# groups, as a team migrating to version 4 would have it unpacked: projects of
# ten sites, sites of ten boreholes (FOLDERS in all, default 1000), every old
# file family in each folder at tens to hundreds of records (20 to 400, five
# sizes in turn), layers drawn from about 370 soil descriptions so that the
# archive registers new ones all along, every 25th folder already converted
# (it holds a non-empty X1.txt), and the pattern-data folder of
# bench/make_large_folder.sh (about 3,000 KISHITU.TXT rows).
#
#   bench/make_archive.sh OUT_DIR [FOLDERS]
#
# OUT_DIR/data/archive is the archive, OUT_DIR/folders.txt lists its borehole
# folders below it in the order a batch takes them (one a line, "/" between
# levels), OUT_DIR/system the system directory (D: is OUT_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: make_archive.sh OUT_DIR [FOLDERS]}
folders=${2:-1000}
sizes=(20 60 120 250 400)

rm -rf "$out"
"$root/bench/make_large_folder.sh" "$out" 20 >/dev/null
rm -rf "$out/data/B-1"
templates=$out/templates
for size in "${sizes[@]}"; do
  "$root/bench/make_large_workspace.sh" "$templates/ws-$size" "$size" >/dev/null
done

archive=$out/data/archive
mkdir -p "$archive"
: >"$out/folders.txt"
for ((i = 0; i < folders; i++)); do
  rel=$(printf "P%02d/S%02d/B-%03d" $((i / 100 + 1)) $((i / 10 % 10 + 1)) $((i % 10 + 1)))
  mkdir -p "$archive/$(dirname "$rel")"
  cp -r "$templates/ws-${sizes[i % ${#sizes[@]}]}/data/B-1" "$archive/$rel"
  echo "$rel" >>"$out/folders.txt"
done
rm -rf "$templates"

# Layers of each folder (as many as its other files have records): soils made of
# the old tables' codes (admixture 0-4, soil quality 0-5, base soil 1-9; every
# seventh an alternation of two base soils), each folder starting elsewhere in
# the list, so that new descriptions keep turning up through the archive.
LC_ALL=C awk -v archive="$archive" -v list="$out/folders.txt" -v nsizes="${#sizes[@]}" \
  -v sizes="${sizes[*]}" '
  BEGIN {
    split(sizes, size, " ")
    for (k = 1; k <= 9; k++)
      for (s = 0; s <= 5; s++)
        for (m = 0; m <= 4; m++) soils[++count] = m "," s "," k ",0,0,0"
    for (k = 1; k <= 9; k++)
      for (k2 = 1; k2 <= 9; k2++)
        if (k != k2) soils[++count] = "0,0," k ",0,0," k2
    f = 0
    while ((getline rel < list) > 0) {
      n = size[f % nsizes + 1]
      file = archive "/" rel "/N1A.TXT"
      for (i = 1; i <= n; i++) {
        c = (i % 7 == 0) ? 271 + (f * 3 + i / 7) % (count - 270) : (f * 11 + i - 1) % 270 + 1
        printf "%d,%7.2f,%s\r\n", i, i * 0.5, soils[c] > file
      }
      close(file)
      if (f % 25 == 24) printf "  1,   0.50,0001,converted\r\n" > (archive "/" rel "/X1.txt")
      f++
    }
  }'
