# Sourced by the benchmarks: workspaces made before the timing and never
# deleted between runs. Deleting tens of thousands of files just before a
# timed run makes the file system's next creations slow (on an ext4 without a
# journal they step past every recently freed inode), and a copy that is not
# yet written back is paid for by whatever syncs next; so every copy is made
# first, then synced, and a used workspace is only moved aside (all of $work is
# removed at exit).
#
# With work set to the benchmark's temporary folder:
#   make_pool NAME MASTER COUNT   COUNT copies of MASTER, then sync
#   take NAME                     prints the command (a hyperfine --prepare)
#                                 that moves $work/ws aside and the next copy
#                                 of pool NAME to $work/ws
make_pool() { # NAME MASTER COUNT
  mkdir -p "$work/pool/$1" "$work/used"
  local i
  for ((i = 1; i <= $3; i++)); do cp -a "$2" "$work/pool/$1/$i"; done
  sync
}
take() { # NAME
  printf '%s' "if [ -e '$work/ws' ]; then mv '$work/ws' \"\$(mktemp -d -p '$work/used')/ws\"; fi &&" \
    " next=\$(ls -d '$work/pool/$1'/* | head -n 1) && mv \"\$next\" '$work/ws'"
}
# The durable yardstick of a tree: `cp -r`, then `sync -f` of its file system,
# and a read of the pattern-data folder; and the plain one without the sync.
durable_copy() { # FROM TO PATTERN
  echo "cp -r '$1' '$2' && sync -f '$2' && cat '$3'/* >/dev/null"
}
plain_copy() { # FROM TO PATTERN
  echo "cp -r '$1' '$2' && cat '$3'/* >/dev/null"
}
# The floor program (bench/floor.c), built once into $work.
build_floor() {
  cc -O2 -o "$work/floor" "$root/bench/floor.c"
  floor_bin=$work/floor
}
# The tables of pattern-data folder AFTER that differ from BEFORE, as -t
# options of the floor program.
changed_tables() { # BEFORE AFTER
  local f
  for f in "$2"/*; do
    [[ -f $f ]] || continue
    cmp -s "$f" "$1/${f##*/}" || printf -- '-t %s ' "${f##*/}"
  done
}
