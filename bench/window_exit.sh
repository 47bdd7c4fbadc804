#!/usr/bin/env bash
# How long the window's process lives on after 終  了 is pressed or the window
# is closed: the time from the click (or the window manager's close request) to
# the end of the process, under a virtual X display, in three situations:
#   quit          終  了 right after the start
#   after-run     終  了 after a conversion of the demo folder made in the window
#   wm-close      the close button's request through a window manager (openbox,
#                 when it is installed)
# Each is measured RUNS times; the script prints the median and the largest.
#
#   bench/window_exit.sh [RUNS]     (build first: cmake --build build; VER4CONV_GUI=BIN
#                                    measures another build of the window)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
bin=${VER4CONV_GUI:-$root/build/ver4conv-gui}
[[ -x $bin ]] || { echo "build ver4conv-gui first (cmake --build build)" >&2; exit 2; }
for tool in xvfb-run xdotool bc; do
  command -v $tool >/dev/null || { echo "needs $tool (scripts/install-deps bench)" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/once.sh" <<'EOF'
#!/usr/bin/env bash
# One measurement on the display of xvfb-run: prints the seconds from the
# request to close to the end of the process.
set -u
bin=$1 demo=$2 how=$3
title="変換プログラム"
rm -rf "$demo/run" && cp -a "$demo/master" "$demo/run"
wm=""
if [[ $how == wm-close ]]; then
  openbox >/dev/null 2>&1 & wm=$!
  sleep 0.5
fi
cd "$demo/run/data"
"$bin" --system-dir "$demo/run/system" 2>/dev/null & pid=$!
wid=""
for _ in $(seq 1 100); do
  wid=$(xdotool search --name "$title" 2>/dev/null | head -n 1)
  [[ -n $wid ]] && break
  sleep 0.05
done
[[ -n $wid ]] || { echo "no window" >&2; kill $pid; exit 1; }
sleep 0.5
if [[ $how == after-run ]]; then
  # The source folder from the list (Down, Return), the destination typed
  # (Return on the open folder moves there), Return runs, Return answers Yes,
  # and Return presses OK in the completion box.
  xdotool key Down Return; sleep 0.2
  xdotool key Return; sleep 0.2
  xdotool type 'D:\converted\B-1'; sleep 0.2
  xdotool key Return; sleep 0.5
  xdotool key Return; sleep 1
  xdotool key Return; sleep 0.5
  [[ -f $demo/run/converted/B-1/X1.txt ]] || { echo "the run did not convert" >&2; }
fi
start=$(date +%s.%N)
if [[ $how == wm-close ]]; then
  xdotool windowactivate --sync "$wid" key alt+F4
else
  # 終  了: Command2 at 5160, 5580 twips, 2055 x 555, in pixels of the client area.
  xdotool mousemove --window "$wid" 412 390 click 1
fi
while kill -0 $pid 2>/dev/null; do sleep 0.005; done
end=$(date +%s.%N)
wait $pid 2>/dev/null
[[ -n $wm ]] && kill $wm 2>/dev/null
echo "$end - $start" | bc
EOF
chmod +x "$work/once.sh"

mkdir -p "$work/demo/master"
cp -a "$root/demo/system" "$root/demo/pattern" "$root/demo/oldpattern" "$root/demo/data" \
  "$work/demo/master/"

situations=(quit after-run)
command -v openbox >/dev/null && situations+=(wm-close)
for how in "${situations[@]}"; do
  times=()
  for _ in $(seq 1 "$runs"); do
    t=$(xvfb-run -a -s "-screen 0 1280x900x24" "$work/once.sh" "$bin" "$work/demo" "$how")
    times+=("$t")
  done
  sorted=$(printf '%s\n' "${times[@]}" | sort -n)
  median=$(echo "$sorted" | sed -n "$(((runs + 1) / 2))p")
  largest=$(echo "$sorted" | tail -n 1)
  printf '%-10s median %.3f s   largest %.3f s   (%d runs)\n' "$how" "$median" "$largest" "$runs"
done
