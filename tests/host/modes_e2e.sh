#!/bin/bash
# modes_e2e.sh -- a player's whole path through the game at one graphics quality, from a copy of
# the built data folder in a fresh Wine prefix under its own Xvfb: the launcher's Start, the main
# menu over the flying menu world, Play into a new world and walking in it, Esc and the game menu
# freezing the world, F5, Shift+F5 and F6 changing the picture, PrintScreen, the developer's new
# world (G), erosion (Ctrl+R), and the game menu's Quit with the shutdown in order and nothing left
# running. Every screenshot stays in WORKDIR.
# Usage: modes_e2e.sh low|high DATA_FOLDER WORKDIR
set -u
quality=$1
bin=$(readlink -f "$2")
mkdir -p "$3" && work=$(cd "$3" && pwd)
here=$(dirname "$(readlink -f "$0")")
py=/usr/bin/python3

. "$here/../e2e_session.sh"
e2e_session "$work" 1600x900
rm -f "$work"/*.png
rm -rf "$work/data"
mkdir -p "$work/data"
cp -a "$bin/." "$work/data/"
rm -rf "$work/data/shots"
data=$work/data
log=$work/prelude.log
fail_tag=$quality
# changed A B: the share of the client area that differs between two screenshots, in percent.
changed() { $py "$here/modes_screen.py" diff "$work/$1.png" "$work/$2.png" "$X" "$Y" "$WIDTH" "$HEIGHT" | awk '{ print $2 }' | tr -d %; }
# mean_change A B: the mean channel difference between two screenshots (0 to 255).
mean_change() { $py "$here/modes_screen.py" diff "$work/$1.png" "$work/$2.png" "$X" "$Y" "$WIDTH" "$HEIGHT" | awk '{ print $4 }'; }
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
# The menu's buttons on screen: sets BUTTONS to their centres, top to bottom.
find_buttons() {
  BUTTONS=
  for _ in $(seq 50); do
    geometry
    shoot "$1" && BUTTONS=$($py "$here/modes_screen.py" buttons "$work/$1.png" "$X" "$Y" "$WIDTH" "$HEIGHT") \
      && [ "$(echo "$BUTTONS" | wc -l)" = "$2" ] && return 0
    sleep 0.2
  done
  fail "$1: not the $2 buttons of the menu on screen (found: ${BUTTONS:-none})"
}
# menu_gone NAME: true once a screenshot shows no menu (slow frames come late).
menu_gone() {
  for _ in $(seq 15); do
    shoot "$1"
    $py "$here/modes_screen.py" buttons "$work/$1.png" "$X" "$Y" "$WIDTH" "$HEIGHT" >/dev/null || return 0
    sleep 0.3
  done
  return 1
}
button() { echo "$BUTTONS" | sed -n "${1}p" | awk '{ print $1, $2 }'; }
key() { xdotool key --window "$W" "$@"; sleep 0.6; }
# held MODIFIER KEY: the key typed while the modifier is held, as a player holds it: the update
# that sees the key go down tests whether the modifier is held at that moment, and a slow frame
# may come first.
held() {
  xdotool keydown --window "$W" "$1"
  sleep 0.5
  xdotool key --window "$W" "$2"
  sleep 0.5
  xdotool keyup --window "$W" "$1"
  sleep 0.3
}

# 1. The launcher: fullscreen, the graphics quality, Start.
e2e_start_launcher "$data" "$log"
[ -n "$L" ] || fail "no launcher window"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$L")"
point() { E2E_FONT=$data/font.tga $py "$here/../launcher/e2e_screen.py" point "$1" "$WIDTH" "$HEIGHT"; }
# Fullscreen: without a window manager a maximised window gets a small default size.
for option in fullscreen "quality-$quality"; do
  read -r ox oy < <(point "$option")
  xdotool mousemove --window "$L" "$ox" "$oy" click 1
  sleep 0.3
done
read -r sx sy < <(point start)
xdotool mousemove --window "$L" "$sx" "$sy" click 1
# The launcher logs its own start-up time first, the game its after that.
W=
for _ in $(seq 300); do
  W=$(xdotool search --name '^Velmora 0.15 DEMO$' 2>/dev/null | head -1)
  [ -n "$W" ] && [ "$(lines "total start-up time")" = 2 ] && break
  sleep 0.2
done
[ -n "$W" ] && [ "$(lines "total start-up time")" = 2 ] || fail "Start did not run game.exe"
gpid=$(xdotool getwindowpid "$W" 2>/dev/null)
grep -q "Graphics quality: $quality" "$log" || fail "game.exe did not start at the launcher's quality $quality"
echo "game.exe started: $(grep -F 'total start-up time' "$log" | tail -1)"

# 2. The main menu over the menu world, which flies by.
xdotool mousemove --window "$W" 5 5
find_buttons menu 2
geometry
$py "$here/game_screen.py" world "$work/menu.png" "$X" "$Y" "$WIDTH" "$HEIGHT" >/dev/null || fail "no world behind the main menu"
sleep 1
shoot menu-later
flight=$(changed menu menu-later)
echo "main menu in a ${WIDTH}x${HEIGHT} window, the flight changed $flight% in a second"
above "$flight" 5 || fail "the main menu's world does not fly"

# 3. Play: a new world "game", the menu gone; walking forward moves the camera.
worlds=$(lines "generated world in")
read -r px py_ < <(button 1)
xdotool mousemove --window "$W" "$px" "$py_" click 1
wait_lines "generated world in" $((worlds + 1))
xdotool mousemove --window "$W" $((WIDTH / 2)) $((HEIGHT / 2))
sleep 1.5
menu_gone play || fail "the main menu is still on screen in play"
sleep 1
shoot play-still
still=$(changed play play-still)
xdotool keydown --window "$W" w
sleep 2.5
xdotool keyup --window "$W" w
shoot play-walked
walked=$(changed play-still play-walked)
echo "play: standing still changed $still% in a second, walking $walked%"
# At high quality the moving water alone changes a fifth of the picture; walking changes well
# over that, by more than the water's own spread from one second to the next.
above "$walked" "$(awk -v s="$still" 'BEGIN { print s + 8 }')" || fail "walking did not move the camera"
# Back to where play began, with the land in view: walking on may end at a wall.
xdotool keydown --window "$W" s
sleep 2.5
xdotool keyup --window "$W" s

# 4. Esc: the game menu; the world stands still behind it.
key Escape
xdotool mousemove --window "$W" 5 5
find_buttons game-menu 4
sleep 1 # the tooltip of the button the pointer crossed goes
shoot frozen-before
sleep 1
shoot frozen
frozen=$(mean_change frozen-before frozen)
echo "game menu: the picture changed by $frozen on average in a second"
above "$frozen" 0.05 && fail "the world goes on behind the game menu"

# 5. The picture keys, each against the picture before it (the world stands still): the mean
# change of its pixels.
prev=frozen
for k in F5 shift+F5 F6; do
  case $k in shift+*) held Shift_L "${k#shift+}" ;; *) key "$k" ;; esac
  # Frames are slow in software: the picture may take a few to change. The world standing
  # still draws the same picture again to the bit, and anti-aliasing or the land's shadows may
  # change little of it: a change is any mean difference at all.
  for _ in $(seq 8); do
    shoot "key-$k"
    c=$(mean_change "$prev" "key-$k") share=$(changed "$prev" "key-$k")
    above "$c" 0.001 && break
    sleep 0.3
  done
  echo "$k changed the picture by $c on average, $share% of it by more than 24"
  moved=; above "$c" 0.001 && moved=yes
  # Land shadows are a high-quality feature: low quality draws no aperture.
  if [ "$k" = shift+F5 ] && [ "$quality" = low ]; then
    [ -n "$moved" ] && fail "Shift+F5 changed the low-quality picture"
  else
    [ -n "$moved" ] || fail "$k did not change the picture"
  fi
  prev=key-$k
done

# 6. PrintScreen: a PNG in shots/ of what the window shows (the world stands still).
key Print
wait_lines "screenshot captured to" 1
png=$(ls "$data"/shots/shot*.png 2>/dev/null | head -1)
[ -n "$png" ] || fail "no PNG in shots/"
shoot printscreen
$py "$here/game_screen.py" same "$work/printscreen.png" "$X" "$Y" "$WIDTH" "$HEIGHT" "$png" >"$work/png.txt" \
  || { cat "$work/png.txt"; fail "the PNG is not the window's picture"; }
echo "PrintScreen wrote $(basename "$png"): $(cat "$work/png.txt")"

# 7. F9: developer mode (the game menu closes); G a new world from a new seed; F9 again: play,
# the player on the new land where the first play began; Ctrl+R: erosion, the land morphing.
key F9
menu_gone developer || fail "the game menu stays in developer mode"
seeds=$(lines "game_rnd_seed=")
key g
wait_lines "generated world in" $((worlds + 2))
[ "$(lines "game_rnd_seed=")" -gt "$seeds" ] || fail "G logged no seed"
[ "$(grep -F "game_rnd_seed=" "$log" | tail -2 | sort -u | wc -l)" = 2 ] || fail "G used the seed of the world before"
key F9
sleep 1.5
shoot new-world
c=$(changed play new-world)
echo "G: a new world, $c% of the first play's picture changed"
above "$c" 20 || fail "G did not show a new world"
held Control_L r
wait_lines "erosion droplets in" 1
sleep 1.5
shoot eroded
c=$(changed new-world eroded)
echo "Ctrl+R: $(grep -F "erosion droplets in" "$log" | tail -1 | sed 's/^ *//'), $c% of the picture changed"
above "$c" 1 || fail "Ctrl+R did not change the land"

# 8. Esc, then the game menu's Quit: exit code 0, the shutdown in its order, nothing left.
xdotool mousemove --window "$W" 5 5
key Escape
find_buttons quit-menu 4
read -r qx qy < <(button 4)
xdotool mousemove --window "$W" "$qx" "$qy" click 1
for _ in $(seq 150); do [ -n "$gpid" ] && kill -0 "$gpid" 2>/dev/null || break; sleep 0.1; done
[ -n "$gpid" ] && kill -0 "$gpid" 2>/dev/null && fail "Quit did not end the game"
for _ in $(seq 50); do grep -q "closed all systems" "$log" && break; sleep 0.1; done
at=0
for line in "closing..." "closing BASS" "close d3d" "closed all systems"; do
  n=$(grep -nF -- "$line" "$log" | awk -F: -v at="$at" '$1 > at { print $1; exit }')
  [ -n "$n" ] || fail "log line '$line' missing or out of order"
  at=$n
done
pgrep -f "$data/game.exe" >/dev/null && fail "a game.exe process is left"
pgrep -f "$data/prelude.exe" >/dev/null && fail "a prelude.exe process is left"
pid=
echo "PASS ($quality)"
