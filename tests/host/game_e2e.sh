#!/bin/bash
# game_e2e.sh -- game.exe end to end, from a copy of the built data folder in a fresh Wine prefix
# under its own Xvfb: the start-up log and the main menu's world on screen, PrintScreen, the hint
# and F1's help and statistics, Alt+Enter
# there and back, closing with the shutdown in order and nothing left running, a fatal error at
# start-up, the options -gfx-low and -720, the shader cache's warm start, a silent start without
# a sound server and the sound of entering the world with one, and the launcher's Start.
# Usage: game_e2e.sh DATA_FOLDER WORKDIR
set -u
bin=$(readlink -f "$1")
mkdir -p "$2" && work=$(cd "$2" && pwd)
here=$(dirname "$(readlink -f "$0")")
screen="/usr/bin/python3 $here/game_screen.py"
. "$here/../deps/bass/pulse.sh"

. "$here/../e2e_session.sh"
# A screen of its own, large enough for a 1280x720 client with its frame.
e2e_session "$work" 1600x900
rm -rf "$work/data"
# The data folder as a player has it, with an empty shader cache.
mkdir -p "$work/data"
cp -a "$bin/." "$work/data/"
rm -rf "$work/data/cache" "$work/data/shots" && mkdir "$work/data/cache"
data=$work/data

# start NAME ARGS...: game.exe with its log in NAME.log; waits for the window and the end of
# start-up; sets W X Y WIDTH HEIGHT, and splash when the loading screen was seen while it started.
# The screen is only grabbed while it starts (the loading screen shows for well under a second) and
# looked at afterwards.
start() {
  local name=$1 w shots=0 i; shift
  log=$work/$name.log
  (cd "$work" && exec wine "$data/game.exe" "$@" >"$log" 2>&1) &
  pid=$!
  W= splash=
  for _ in $(seq 300); do
    w=$(xdotool search --name '^Velmora 0.15 DEMO$' 2>/dev/null | head -1)
    grep -q "total start-up time" "$log" && W=$w
    [ -n "$W" ] && break
    if [ -n "$w" ] && import -window root "$work/$name-loading-$shots.png" 2>/dev/null; then
      shots=$((shots + 1))
      continue
    fi
    kill -0 "$pid" 2>/dev/null || fail "$name: game.exe exited during start-up"
    sleep 0.1
  done
  [ -n "$W" ] || fail "$name: no window after start-up"
  eval "$(xdotool getwindowgeometry --shell "$W")"
  for ((i = 0; i < shots; i++)); do
    $screen splash "$work/$name-loading-$i.png" "$X" "$Y" "$WIDTH" "$HEIGHT" >/dev/null && { splash=seen; break; }
  done
}

# The log's lines in this order (each a fixed string).
in_order() {
  local at=0 line n
  for line in "$@"; do
    n=$(grep -nF -- "$line" "$log" | awk -F: -v at="$at" '$1 > at { print $1; exit }')
    [ -n "$n" ] || fail "log line '$line' missing or out of order"
    at=$n
  done
}

# The picture of the world once frames come, retried while the first frames arrive and the
# window settles (without a window manager Wine gives a maximised window its default size back).
expect_world() {
  for _ in $(seq 50); do
    eval "$(xdotool getwindowgeometry --shell "$W")"
    shoot "$1" && $screen world "$work/$1.png" "$X" "$Y" "$WIDTH" "$HEIGHT" >"$work/$1.txt" && return 0
    sleep 0.2
  done
  cat "$work/$1.txt"
  fail "$1: no world on screen"
}

close_game() {
  xdotool key --window "$W" alt+F4
  for _ in $(seq 150); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid"; rc=$?; pid=; return 0; }
    sleep 0.1
  done
  fail "game.exe did not exit"
}

startup_ms() { sed -n 's/^total start-up time: \([0-9]*\) ms.*/\1/p' "$log" | head -1; }

# 1. A cold start at 1280x720: the start-up log, then the main menu's world.
start cold -720
echo "window ${WIDTH}x${HEIGHT} at ($X, $Y)"
[ "$WIDTH" = 1280 ] && [ "$HEIGHT" = 720 ] || fail "-720 gave a ${WIDTH}x${HEIGHT} client"
in_order "app path: '" "init d3d ok (1280x720)" "Graphics quality: high" "game_rnd_seed=" "game_rnd_seed=" \
  "generated world in" "total start-up time: " "free video memory: "
cold=$(startup_ms)
[ -n "$splash" ] || fail "no loading screen before the first frame"
# No sound server here: the start goes on silent.
grep -q "BASS init OK" "$log" && fail "a sound device without a sound server"
expect_world menu
echo "main menu: $(cat "$work/menu.txt")"

# 2. PrintScreen: a PNG of the window's size in the new folder shots/ showing the world (the main
# menu's camera flies; modes_e2e.sh compares the PNG with the window in the still game menu).
xdotool key --window "$W" Print
for _ in $(seq 50); do grep -q "screenshot captured to" "$log" && break; sleep 0.1; done
grep -q "screenshot captured to" "$log" || fail "no screenshot taken"
shoot printscreen
png=$(ls "$data"/shots/shot*.png 2>/dev/null | head -1)
[ -n "$png" ] || fail "no PNG in shots/"
$screen world "$png" 0 0 "$WIDTH" "$HEIGHT" >"$work/png.txt" || { cat "$work/png.txt"; fail "the PNG is not a picture of the world at the window's size"; }
xdotool key --window "$W" Print
for _ in $(seq 50); do [ "$(ls "$data"/shots | wc -l)" = 2 ] && break; sleep 0.1; done
[ "$(ls "$data"/shots | wc -l)" = 2 ] || fail "a second screenshot in the same second overwrote the first"

# F1: the help and the statistics over the hint's frame; F1 again hides them.
shoot hint
xdotool key --window "$W" F1
sleep 1
shoot stats
$screen overlay "$work/hint.png" "$X" "$Y" "$WIDTH" "$HEIGHT" "$work/stats.png" || fail "F1 showed no statistics"
xdotool key --window "$W" F1

# 3. Alt+Enter: fullscreen over the whole screen, then back to the window where it was.
xdotool key --window "$W" alt+Return
for _ in $(seq 50); do grep -q "resized d3d to 1600x900 fullscreen" "$log" && break; sleep 0.1; done
grep -q "resized d3d to 1600x900 fullscreen" "$log" || fail "Alt+Enter did not go fullscreen"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$W")"
[ "$WIDTH" = 1600 ] && [ "$HEIGHT" = 900 ] || fail "fullscreen window ${WIDTH}x${HEIGHT}"
expect_world fullscreen
xdotool key --window "$W" alt+Return
for _ in $(seq 50); do grep -q "resized d3d to 1280x720 windowed" "$log" && break; sleep 0.1; done
grep -q "resized d3d to 1280x720 windowed" "$log" || fail "Alt+Enter did not come back to the window"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$W")"
[ "$WIDTH" = 1280 ] && [ "$HEIGHT" = 720 ] || fail "back in a ${WIDTH}x${HEIGHT} window"
expect_world windowed-again

# 4. Closing the window: exit code 0, the shutdown in its order, nothing left running.
gpid=$(xdotool getwindowpid "$W" 2>/dev/null)
close_game
[ "$rc" = 0 ] || fail "closed game exited with $rc"
in_order "closing..." "closing BASS" "close d3d" "closed all systems"
[ -z "$gpid" ] || ! kill -0 "$gpid" 2>/dev/null || fail "game.exe still running"
pgrep -f "$data/game.exe" >/dev/null && fail "a game.exe process is left"

# 5. A warm start: every shader from the first start's cache. Then low quality: the shaders both
# qualities share come from the cache; only low quality's own forward shaders are compiled.
start warm -720
grep -q "instruction slots used" "$log" && fail "the warm start compiled shaders"
warm=$(startup_ms)
close_game
echo "start-up time: cold $cold ms, warm $warm ms"
start low -gfx-low
in_order "Graphics quality: low" "total start-up time: "
compiled=$(sed -n 's/^\([a-z_]*\.sh\) ([vp]sh): .*instruction slots used.*/\1/p' "$log" | sort -u | tr '\n' ' ')
[ "$compiled" = "calc_norm_low.sh inst.sh inst_house.sh inst_spline.sh land.sh map_light_low.sh water.sh " ] || fail "the low start compiled $compiled"
expect_world low
close_game

# fatal_start NAME FILE: game.exe without the data file FILE: one error box, then the whole closing
# sequence and exit 100. Under load Wine's server can kill a process that has ended on the Windows
# side but is slow to go (SIGKILL, 137) before its exit code reaches us: then once more.
fatal_start() {
  mv "$data/$2" "$data/$2.away"
  log=$work/$1.log
  local box= try
  for try in 1 2 3; do
    (cd "$work" && exec wine "$data/game.exe" >"$log" 2>&1) &
    pid=$!
    box=
    for _ in $(seq 300); do
      box=$(xdotool search --name '^Velmora 0.15 DEMO - FATAL ERROR$' 2>/dev/null | head -1)
      [ -n "$box" ] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.2
    done
    [ -n "$box" ] || fail "$1: no error box"
    sleep 0.5
    [ "$(xdotool search --name 'FATAL ERROR' 2>/dev/null | wc -l)" = 1 ] || fail "$1: more than one error box"
    xdotool key --window "$box" Return
    for _ in $(seq 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && fail "$1: game.exe did not exit after the error box"
    wait "$pid"; rc=$?; pid=
    [ "$rc" = 137 ] && grep -q "closed all systems" "$log" && [ $try -lt 3 ] && { echo "$1: killed while it ended; once more"; continue; }
    break
  done
  [ "$rc" = 100 ] || fail "$1: fatal start-up exited with $rc"
  mv "$data/$2.away" "$data/$2"
}

# 6. Fatal errors at start-up: no sky script, in the game systems; no font.tga, before them (the
# game systems' closing copes with nothing started). The quality is the registry's "LOW", matched
# without regard to case.
key='HKCU\Software\Korvath Games\Velmora'
wine reg add "$key" /v gfx_quality /t REG_SZ /d LOW /f >/dev/null 2>&1 || fail "no registry"
fatal_start fatal sky.nut
in_order "Graphics quality: low" "ERROR: error in sky script" "closing..." "closing BASS" "close d3d" \
  "closed all systems"
fatal_start nofont font.tga
in_order "init d3d ok" "ERROR: can't load font.tga" "closing..." "close d3d" "closed all systems"
grep -q "Graphics quality" "$log" && fail "nofont: the game systems started without a font"

# 7. Entering the world plays "enter_world" on a sound server; the command line's quality over
# the registry's.
pulse_start "$work/pulse" || fail "no sound server"
pulse_record "$work/enter.wav"
start sound -360 -gfx-high
grep -q "Graphics quality: high" "$log" || fail "-gfx-high did not override the registry"
sleep 1
close_game
pulse_record_stop
grep -q "BASS init OK, 3d mode" "$log" || fail "no sound device with a server"
level=$(sox "$work/enter.wav" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }')
echo "sound of the start: RMS amplitude $level"
awk -v v="$level" 'BEGIN { exit !(v > 0.01) }' || fail "nothing heard when entering the world"
pulse_stop

# 8. The launcher's Start runs this game.exe.
log=$work/prelude.log
e2e_start_launcher "$data" "$log"
[ -n "$L" ] || fail "no launcher window"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$L")"
read -r sx sy < <(E2E_FONT="$data/font.tga" /usr/bin/python3 "$here/../launcher/e2e_screen.py" point start "$WIDTH" "$HEIGHT")
xdotool mousemove --window "$L" "$sx" "$sy" click 1
W=
for _ in $(seq 300); do
  W=$(xdotool search --name '^Velmora 0.15 DEMO$' 2>/dev/null | head -1)
  [ -n "$W" ] && grep -q "total start-up time" "$log" && break
  sleep 0.2
done
[ -n "$W" ] && grep -q "total start-up time" "$log" || fail "Start did not run game.exe"
eval "$(xdotool getwindowgeometry --shell "$W")"
expect_world launched
pid=$(xdotool getwindowpid "$W")
xdotool key --window "$W" alt+F4
for _ in $(seq 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the launched game did not exit"
pid=
echo "PASS"
