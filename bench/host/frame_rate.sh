#!/bin/bash
# frame_rate.sh -- frames per second under Wine at 1280x720, in one run: game.exe in the main menu,
# and a frame that only clears and presents (empty_frame.exe), each counted by Wine's own
# per-second frame rate of the device (the "fps" debug channel).
# Usage: bench/host/frame_rate.sh [BUILD_TREE] [SECONDS]   (default build/win64, 10 s each)
set -u
tree=$(readlink -f "${1:-build/win64}") seconds=${2:-10}
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; WINEPREFIX=$tree/wine wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$work/display") WINEPREFIX=$tree/wine WINEDLLOVERRIDES=d3dcompiler_43=n

# mean_fps LOG: the mean of the per-second rates after the first two.
mean_fps() { grep -o 'approx [0-9.]*fps' "$1" | sed 's/approx //; s/fps//' | tail -n +3 | awk '{ s += $1; n++ } END { if (n) printf "%.1f", s / n; else print "none" }'; }

WINEDEBUG=-all,fps wine "$tree/bin/game.exe" -720 >"$work/game.log" 2>&1 &
game=$!
sleep $((seconds + 3))
W=$(xdotool search --name '^Velmora 0.15 DEMO$' | head -1)
[ -n "$W" ] && xdotool key --window "$W" alt+F4
wait $game
WINEDEBUG=-all,fps wine "$tree/bench/host/empty_frame.exe" $((seconds + 3)) >"$work/empty.log" 2>&1
game_fps=$(mean_fps "$work/game.log") empty_fps=$(mean_fps "$work/empty.log")
echo "main menu at 1280x720: $game_fps fps; empty frame: $empty_fps fps"
awk -v g="$game_fps" -v e="$empty_fps" 'BEGIN { if (g > 0 && e > 0) printf "the main menu costs %.2f times an empty frame\n", e / g }'
