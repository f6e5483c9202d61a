#!/bin/bash
# modes_figures.sh -- the game's figures under Wine at 1280x720, in one run from a copy of the
# built data folder with an empty shader cache in a fresh prefix under its own Xvfb: the shader
# table's entries at high quality (each compiled on the cold start), start-up to the first frame
# of the main menu with a warm cache, and frames per second in play at low and at high quality
# against a frame that only clears and presents (empty_frame.exe), each counted by Wine's own
# per-second frame rate of the device (the "fps" debug channel).
# Usage: modes_figures.sh [BUILD_TREE] [SECONDS]   (default build/win64, 10 s per measurement)
set -u
tree=$(readlink -f "${1:-build/win64}") seconds=${2:-10}
here=$(dirname "$(readlink -f "$0")")
py=/usr/bin/python3
work=$tree/figures
mkdir -p "$work"
. "$here/../e2e_session.sh"
e2e_session "$work" 1600x900
rm -rf "$work/data"
mkdir -p "$work/data"
cp -a "$tree/bin/." "$work/data/"
rm -rf "$work/data/cache" && mkdir "$work/data/cache"
data=$work/data

fail() { echo "FAIL: $*"; exit 1; }
# mean_fps LOG: the mean of the per-second rates after the first two.
mean_fps() { grep -o 'approx [0-9.]*fps' "$1" | sed 's/approx //; s/fps//' | tail -n +3 | awk '{ s += $1; n++ } END { if (n) printf "%.1f", s / n; else print "none" }'; }
now_ms() { date +%s%3N; }

# run NAME ARGS...: game.exe at 1280x720 with its log in NAME.log until the end of start-up; sets
# W, gpid and FIRST_MS (launch to the first picture of the world on screen, polled).
run() {
  local name=$1; shift
  log=$work/$name.log
  local t0; t0=$(now_ms)
  (cd "$work" && WINEDEBUG=-all,fps exec wine "$data/game.exe" -720 "$@" >"$log" 2>&1) &
  W=
  for _ in $(seq 600); do
    [ -z "$W" ] && W=$(xdotool search --name '^Velmora 0.15 DEMO$' 2>/dev/null | head -1)
    if [ -n "$W" ] && grep -q "total start-up time" "$log"; then
      eval "$(xdotool getwindowgeometry --shell "$W")"
      import -window root "$work/$name.png" 2>/dev/null &&
        $py "$here/game_screen.py" world "$work/$name.png" "$X" "$Y" "$WIDTH" "$HEIGHT" >/dev/null && break
    fi
    sleep 0.05
  done
  FIRST_MS=$(( $(now_ms) - t0 ))
  [ -n "$W" ] || fail "$name: no window"
  gpid=$(xdotool getwindowpid "$W")
}
close() {
  xdotool key --window "$W" alt+F4
  for _ in $(seq 150); do kill -0 "$gpid" 2>/dev/null || break; sleep 0.1; done
  gpid=
}
startup_ms() { sed -n 's/^total start-up time: \([0-9]*\) ms.*/\1/p' "$log" | head -1; }
# play_fps: Play from the main menu, then the mean rate over the measured seconds.
play_fps() {
  local buttons=
  for _ in $(seq 50); do
    import -window root "$work/menu.png" 2>/dev/null
    buttons=$($py "$here/modes_screen.py" buttons "$work/menu.png" "$X" "$Y" "$WIDTH" "$HEIGHT") \
      && [ "$(echo "$buttons" | wc -l)" = 2 ] && break
    sleep 0.2
  done
  read -r px py_ _ < <(echo "$buttons" | sed -n 1p)
  [ -n "${py_:-}" ] || fail "no Play button"
  local from; from=$(wc -l <"$log")
  xdotool mousemove --window "$W" "$px" "$py_" click 1
  sleep 2
  xdotool mousemove --window "$W" $((WIDTH / 2)) $((HEIGHT / 2))
  local mark; mark=$(wc -l <"$log")
  sleep $((seconds + 2))
  tail -n +"$mark" "$log" >"$log.play"
  mean_fps "$log.play"
}

run cold-high
entries=$(grep -c '^[A-Za-z0-9_]*\.sh (vsh): ' "$log")
cold_ms=$(startup_ms)
close
run warm-high
warm_ms=$(startup_ms) warm_first=$FIRST_MS
high_fps=$(play_fps)
close
run low -gfx-low
low_fps=$(play_fps)
close
WINEDEBUG=-all,fps wine "$tree/bench/host/empty_frame.exe" $((seconds + 3)) >"$work/empty.log" 2>&1
empty_fps=$(mean_fps "$work/empty.log")

echo "| figure | value |"
echo "|---|---|"
echo "| shader-table entries at high quality (compiled on the cold start) | $entries |"
echo "| cold start at high, start-up time in the log | $cold_ms ms |"
echo "| warm start at high, start-up time in the log | $warm_ms ms |"
echo "| warm start at high, launch to the first main-menu world on screen | $warm_first ms |"
echo "| play at high, 1280x720 | $high_fps fps |"
echo "| play at low, 1280x720 | $low_fps fps |"
echo "| empty frame, 1280x720 | $empty_fps fps |"
awk -v h="$high_fps" -v l="$low_fps" -v e="$empty_fps" 'BEGIN { if (h > 0 && l > 0 && e > 0)
  printf "| frame cost against the empty frame | high %.1fx, low %.1fx |\n", e / h, e / l }'
