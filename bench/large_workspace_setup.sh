# Sourced by the benchmarks that start from the workspace of
# bench/make_large_workspace.sh: with root set to the project's folder and the
# benchmark's arguments in "$@", it takes N from the first (default 10000),
# checks the build (VER4CONV=BINARY measures another), and makes the workspace
# in $work/master, in a temporary folder $work removed at exit.
n=${1:-10000}
bin=${VER4CONV:-$root/build/ver4conv}
[[ -x $bin ]] || { echo "build ver4conv first (cmake --build build)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$root/bench/make_large_workspace.sh" "$work/master" "$n"
