#!/usr/bin/env bash
# Makes a workspace like demo/ whose borehole folder holds every old file
# family at N records each (default 10000): the demo's tables and settings,
# and data files grown from the demo's own records, depths ascending.
#
#   bench/make_large_workspace.sh OUT_DIR [N]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: make_large_workspace.sh OUT_DIR [N]}
n=${2:-10000}
rm -rf "$out"
mkdir -p "$out"
cp -a "$root/demo/system" "$root/demo/pattern" "$root/demo/oldpattern" "$out/"
mkdir -p "$out/data/B-1"
src=$root/demo/data/B-1
dst=$out/data/B-1

# grow FILE DEPTH_FIELD...: N records cycling through the demo file's records,
# field 1 renumbered, each named depth field set to an ascending depth.
grow() {
  local file=$1
  shift
  LC_ALL=C awk -v n="$n" -v fields="$*" '
    BEGIN { FS = ","; OFS = ","; split(fields, df, " ") }
    { sub(/\r$/, ""); if (length($0) > 0) lines[++count] = $0 }
    END {
      for (i = 1; i <= n; i++) {
        $0 = lines[(i - 1) % count + 1]
        $1 = i
        for (k in df) {
          # the second depth of a pair (bottom) stays 0.30 below the top
          $(df[k]) = sprintf("%7.2f", (i - 1) * 0.5 + (k - 1) * 0.3)
        }
        printf "%s\r\n", $0
      }
    }' "$src/$file" >"$dst/$file"
}

for f in N1A.TXT N4.TXT N11.TXT N3.TXT N3_1.txt N12.TXT G101.TXT N13.TXT N5.TXT \
  G30.TXT G31.TXT G32.TXT G33.TXT G34.TXT G35.TXT G41.TXT G41A.txt G41B.txt \
  MITUDO.TXT G72.TXT G9033.TXT; do
  grow "$f" 2
done
grow N6.txt 4 5
grow G40.txt 4 5
grow N7.txt 4 5
for f in G9051.txt G90511.txt G9053.txt G9054.txt G9055.txt; do
  grow "$f" 3
done
for f in "$src"/*; do
  name=$(basename "$f")
  [[ -e $dst/$name ]] || cp -a "$f" "$dst/$name"
done
