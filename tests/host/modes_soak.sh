#!/bin/bash
# modes_soak.sh -- the long run of the game (make soak; not part of make test), from a copy of the
# built data folder in a fresh Wine prefix under its own Xvfb, at 1280x720 and high quality: in the
# main menu, CYCLES rounds of hot reloads of a shader, sky.nut, sound/sound.nut, gen/main.nut and
# the game-logic library (builds A and B swapped in turn as entity_new.dll), every tenth round one
# of the shader, the sound script and the world script deliberately broken (the error bar must
# show it) and then mended (the bar must clear); then PLAY_SECONDS of play mode walking and
# turning; then the game menu's Quit. The process's resident memory is sampled throughout and
# printed as a table.
# Usage: modes_soak.sh DATA_FOLDER ENTITY_B_DLL WORKDIR [CYCLES [PLAY_SECONDS]]   (100, 600)
set -u
bin=$(readlink -f "$1") entity_b=$(readlink -f "$2")
mkdir -p "$3" && work=$(cd "$3" && pwd)
cycles=${4:-100} play_seconds=${5:-600}
here=$(dirname "$(readlink -f "$0")")
py=/usr/bin/python3

. "$here/../e2e_session.sh"
e2e_session "$work" 1600x900
rm -f "$work"/*.png
rm -rf "$work/data"
mkdir -p "$work/data" "$work/originals"
cp -a "$bin/." "$work/data/"
data=$work/data
cp "$data/entity.dll" "$work/originals/entity_a.dll"
cp "$entity_b" "$work/originals/entity_b.dll"
shader=postfx_main.sh
for f in $shader sky.nut sound/sound.nut gen/main.nut; do cp "$data/$f" "$work/originals/$(basename "$f")"; done
log=$work/game.log
wait_seconds=60
rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$gpid/status"; }
memory=
sample() { memory="$memory$1 $(rss_kb)\n"; }
error_bar() { geometry; shoot "$1"; $py "$here/modes_screen.py" errorbar "$work/$1.png" "$X" "$Y" "$WIDTH" "$HEIGHT" >/dev/null; }
# restore FILE [COMMENT]: the original file, with a comment line that makes it new.
restore() {
  cp "$work/originals/$(basename "$1")" "$data/$1"
  [ -n "${2:-}" ] && echo "// $2" >>"$data/$1"
}

(cd "$work" && exec wine "$data/game.exe" -720 >"$log" 2>&1) &
W=
for _ in $(seq 300); do
  grep -q "total start-up time" "$log" && W=$(xdotool search --name '^Velmora 0.15 DEMO$' 2>/dev/null | head -1)
  [ -n "$W" ] && break
  sleep 0.2
done
[ -n "$W" ] || fail "no window after start-up"
gpid=$(xdotool getwindowpid "$W")
xdotool mousemove --window "$W" 5 5
sleep 3
sample "start (main menu)"
start=$(date +%s)

# One round: every file changed at once, the next once-a-second check reloads them all.
worlds=$(lines "generated world in") shaders=$(lines "reloaded shader '$shader'") libs=$(lines "entity reload ok")
broken=0
for i in $(seq "$cycles"); do
  if [ $((i % 10)) = 0 ]; then
    # One file broken, the error bar showing it, then mended and the bar gone.
    case $(( (i / 10) % 3 )) in
      0) f=$shader; bad="float4 psh( : COLOR0 {" said="FAILED to compile HLSL shader '$shader'" ;;
      1) f=sound/sound.nut; bad="events <- {" said="Error in sound script" ;;
      2) f=gen/main.nut; bad="function generate_world(name) {" said="Error in world gen script" ;;
    esac
    errors=$(lines "$said")
    sleep 1
    restore "$f"
    echo "$bad" >>"$data/$f"
    wait_lines "$said" $((errors + 1))
    sleep 1.5
    error_bar "broken-$i" || fail "round $i: no error bar for the broken $f"
    echo "round $i, $f broken: $(grep -F "$said" "$log" | tail -1 | cut -c1-120)"
    [ "$f" = gen/main.nut ] && worlds=$((worlds + 1))
    sleep 1
    restore "$f" "mended in round $i"
    [ "$f" = gen/main.nut ] && { worlds=$((worlds + 1)); wait_lines "generated world in" $worlds; }
    [ "$f" = $shader ] && { shaders=$((shaders + 1)); wait_lines "reloaded shader '$shader'" $shaders; }
    sleep 2.5
    error_bar "mended-$i" && fail "round $i: the error bar stays after $f was mended"
    broken=$((broken + 1))
    continue
  fi
  # File times are whole seconds: a file written again within the second of its last write
  # would not count as changed.
  sleep 1
  for f in $shader sky.nut sound/sound.nut gen/main.nut; do restore "$f" "round $i"; done
  [ $((i % 2)) = 1 ] && cp "$work/originals/entity_b.dll" "$data/entity_new.dll" \
    || cp "$work/originals/entity_a.dll" "$data/entity_new.dll"
  shaders=$((shaders + 1)) worlds=$((worlds + 1)) libs=$((libs + 1))
  wait_lines "reloaded shader '$shader'" $shaders
  wait_lines "entity reload ok" $libs
  wait_lines "generated world in" $worlds
  kill -0 "$gpid" 2>/dev/null || fail "game.exe ended in round $i"
  [ $((i % 25)) = 0 ] && sample "after $i rounds"
done
reload_time=$(( $(date +%s) - start ))
sleep 2
sample "after the reloads"
error_bar after-reloads && fail "an error bar after the reloads"

# Play: walking and turning, memory sampled every 30 s.
BUTTONS=
for _ in $(seq 50); do
  geometry
  shoot menu && BUTTONS=$($py "$here/modes_screen.py" buttons "$work/menu.png" "$X" "$Y" "$WIDTH" "$HEIGHT") \
    && [ "$(echo "$BUTTONS" | wc -l)" = 2 ] && break
  sleep 0.2
done
read -r px py_ < <(echo "$BUTTONS" | sed -n 1p)
[ -n "${py_:-}" ] || fail "no Play button"
xdotool mousemove --window "$W" "$px" "$py_" click 1
worlds=$((worlds + 1))
wait_lines "generated world in" $worlds
sleep 2
sample "play start"
end=$(( $(date +%s) + play_seconds )) next=$(( $(date +%s) + 30 ))
while [ "$(date +%s)" -lt "$end" ]; do
  xdotool keydown --window "$W" w
  xdotool mousemove --window "$W" $((WIDTH / 2 + 40)) $((HEIGHT / 2))
  sleep 2
  xdotool keyup --window "$W" w
  sleep 1
  kill -0 "$gpid" 2>/dev/null || fail "game.exe ended in play"
  if [ "$(date +%s)" -ge "$next" ]; then
    sample "play +$(( play_seconds - (end - $(date +%s)) ))s"
    next=$((next + 30))
  fi
done
sample "play end"
shoot play-end

# The game menu's Quit.
xdotool mousemove --window "$W" 5 5
xdotool key --window "$W" Escape
BUTTONS=
for _ in $(seq 50); do
  geometry
  shoot quit-menu && BUTTONS=$($py "$here/modes_screen.py" buttons "$work/quit-menu.png" "$X" "$Y" "$WIDTH" "$HEIGHT") \
    && [ "$(echo "$BUTTONS" | wc -l)" = 4 ] && break
  sleep 0.2
done
read -r qx qy < <(echo "$BUTTONS" | sed -n 4p)
xdotool mousemove --window "$W" "$qx" "$qy" click 1
for _ in $(seq 300); do kill -0 "$gpid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$gpid" 2>/dev/null && fail "Quit did not end the game"
gpid=
grep -q "closed all systems" "$log" || fail "no closing sequence"

echo "soak: $cycles rounds of reloads ($broken with a broken file) in $reload_time s, then $play_seconds s of play"
echo "resident memory of game.exe (MB):"
printf "$memory" | awk '{ kb = $NF; $NF = ""; printf "  %-24s %7.1f\n", $0, kb / 1024 }'
printf "$memory" | awk 'NR == 1 { first = $NF } { last = $NF; if ($NF > most) most = $NF }
  END { printf "  growth start to end: %+.1f MB, highest %.1f MB\n", (last - first) / 1024, most / 1024 }'
echo "PASS"
