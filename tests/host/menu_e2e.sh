#!/bin/bash
# menu_e2e.sh -- the stand-in library's menus in the running game.exe, from a copy of the built
# data folder and the library's sources beside it, in a fresh Wine prefix under its own Xvfb: the
# main menu over the menu world, a button lit under the pointer with its tooltip, Play, Esc and
# the game menu, the options' fog checkbox and radio group, Resume, Main menu, a
# rebuild and swap of the library while the main menu is open, the menu still working after it,
# and Quit.
# Usage: menu_e2e.sh DATA_FOLDER SOURCE_FOLDER WORKDIR
set -u
bin=$(readlink -f "$1") src=$(readlink -f "$2")
mkdir -p "$3" && work=$(cd "$3" && pwd)
here=$(dirname "$(readlink -f "$0")")
screen="/usr/bin/python3 $here/menu_screen.py"

. "$here/../e2e_session.sh"
e2e_session "$work" 1600x900
rm -rf "$work/bin" "$work/compiler"
# The data folder "bin" and the library's sources "compiler" beside it, as the game looks for them.
mkdir -p "$work/bin" "$work/compiler"
cp -a "$bin/." "$work/bin/"
cp -L "$src"/* "$work/compiler/"
data=$work/bin
log=$work/game.log
wait_seconds=30
colour() { $screen colour "$work/$1.png" "$X" "$Y" "$WIDTH" "$HEIGHT" "$2" "$3"; }
brightness() { echo $(( $1 + $2 + $3 )); }
# The buttons of the menu on screen: sets BUTTONS to their centres, top to bottom.
find_buttons() {
  for _ in $(seq 50); do
    geometry
    shoot "$1" && BUTTONS=$($screen buttons "$work/$1.png" "$X" "$Y" "$WIDTH" "$HEIGHT") \
      && [ "$(echo "$BUTTONS" | wc -l)" = "$2" ] && return 0
    sleep 0.2
  done
  fail "$1: not the $2 buttons of the menu on screen (found: ${BUTTONS:-none})"
}
# hover NAME X Y FX FY: the pointer on the point, then screenshots until the fill at FX FY is lit
# (frames come slowly on a busy machine); LIT is its brightness.
hover() {
  xdotool mousemove --window "$W" "$2" "$3"
  for _ in $(seq 40); do
    sleep 0.25
    shoot "$1"
    LIT=$(brightness $(colour "$1" "$4" "$5"))
    [ "$LIT" -gt $((normal + 60)) ] && return 0
  done
  return 1
}

# no_buttons NAME: until no menu is on screen.
no_buttons() {
  for _ in $(seq 50); do
    sleep 0.2
    shoot "$1"
    $screen buttons "$work/$1.png" "$X" "$Y" "$WIDTH" "$HEIGHT" >/dev/null || return 0
  done
  fail "$1: a menu is still on screen"
}
# click_button N: a click on the Nth button of the last menu found.
click_button() {
  read -r bx by _ < <(echo "$BUTTONS" | sed -n "$1p")
  xdotool mousemove --window "$W" "$bx" "$by" click 1
  sleep 0.3
  xdotool mousemove --window "$W" 5 5
}
# checked NAME N: 1 when the Nth button's mark is gold in the screenshot, else 0.
checked() {
  read -r _ _ _ _ mx my < <(echo "$BUTTONS" | sed -n "$2p")
  $screen gold "$work/$1.png" "$X" "$Y" "$WIDTH" "$HEIGHT" "$mx" "$my" && echo 1 || echo 0
}
# wait_checked NAME N STATE: screenshots until the Nth button's mark shows STATE.
wait_checked() {
  for _ in $(seq 40); do
    sleep 0.25
    shoot "$1"
    [ "$(checked "$1" "$2")" = "$3" ] && return 0
  done
  fail "$1: button $2 not shown $3"
}

(cd "$work" && exec wine "$data/game.exe" -720 >"$log" 2>&1) &
pid=$!
W=
for _ in $(seq 300); do
  grep -q "total start-up time" "$log" && W=$(xdotool search --name '^Velmora 0.15 DEMO$' 2>/dev/null | head -1)
  [ -n "$W" ] && break
  kill -0 "$pid" 2>/dev/null || fail "game.exe exited during start-up"
  sleep 0.2
done
[ -n "$W" ] || fail "no window after start-up"

# 1. The main menu over the world: Play and Quit.
xdotool mousemove --window "$W" 5 5
find_buttons menu 2
read -r px py pfx pfy _ < <(echo "$BUTTONS" | sed -n 1p)
read -r qx qy qfx qfy _ < <(echo "$BUTTONS" | sed -n 2p)
echo "Play at ($px, $py), Quit at ($qx, $qy)"
normal=$(brightness $(colour menu "$qfx" "$qfy"))

# 2. Under the pointer Quit lights up and its tooltip shows; Play stays as it was.
hover hover "$qx" "$qy" "$qfx" "$qfy" || fail "Quit did not light up under the pointer"
play=$(brightness $(colour hover "$pfx" "$pfy"))
echo "Quit: $normal, under the pointer $LIT; Play $play"
[ "$play" -lt $((normal + 20)) ] || fail "Play lit up though the pointer is on Quit"
$screen tooltip "$work/hover.png" "$X" "$Y" "$WIDTH" "$HEIGHT" "$qx" "$qy" || fail "no tooltip beside the pointer"

# 3. Play: a new world, the menu gone.
worlds=$(lines "generated world in")
xdotool mousemove --window "$W" "$px" "$py" click 1
wait_lines "generated world in" $((worlds + 1))
no_buttons play

# 4. Esc: the game menu over the world standing still; Options: Fog, Low, Medium, High and Back.
# (the pointer, which steered the view in play, is moved off the menu)
xdotool key --window "$W" Escape
xdotool mousemove --window "$W" 5 5
find_buttons game-menu 4
click_button 2
find_buttons options 5
fog=$(checked options 1)
radio=0
for r in 2 3 4; do [ "$(checked options $r)" = 1 ] && radio=$r; done
echo "options: fog $fog, land shadows button $radio"
[ "$radio" != 0 ] || fail "no land-shadow setting checked"
# The fog's checkbox and the radio group move their marks.
click_button 1
wait_checked options-fog 1 $((1 - fog))
other=$(( radio == 2 ? 4 : 2 ))
click_button $other
wait_checked options-shadows $other 1
[ "$(checked options-shadows $radio)" = 0 ] || fail "two land-shadow settings checked"
# Back, then Resume: into the world again.
click_button 5
find_buttons game-menu-again 4
click_button 1
no_buttons resumed

# 5. Esc, Main menu: a new menu world and the main menu.
xdotool key --window "$W" Escape
xdotool mousemove --window "$W" 5 5
find_buttons game-menu-last 4
worlds=$(lines "generated world in")
click_button 3
wait_lines "generated world in" $((worlds + 1))
xdotool mousemove --window "$W" 5 5
find_buttons main-again 2

# 6. A changed source: the library is rebuilt and swapped in while the menu is open.
echo "// changed while the game runs" >> "$work/compiler/menu.ls"
touch "$work/compiler/menu.ls"
for _ in $(seq 1200); do
  grep -q "entity reload" "$log" && break
  grep -q "failed to rebuild entity DLL" "$log" && fail "the rebuild failed"
  kill -0 "$pid" 2>/dev/null || fail "game.exe exited during the reload"
  sleep 0.2
done
grep -q "entity reload ok" "$log" || fail "no reload of the rebuilt library"
grep -q "=== DLL rebuild done in" "$log" || fail "no rebuild"

# 7. The menu as before, working: Play lights up under the pointer, Quit ends the game.
xdotool mousemove --window "$W" 5 5
find_buttons reloaded 2
hover reloaded-hover "$px" "$py" "$pfx" "$pfy" || fail "Play did not light up after the reload"
echo "Play after the reload, under the pointer: $LIT"
xdotool mousemove --window "$W" "$qx" "$qy" click 1
for _ in $(seq 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "Quit did not end the game"
wait "$pid"; rc=$?; pid=
[ "$rc" = 0 ] || fail "Quit exited with $rc"
at=0
for line in "closing..." "closed all systems"; do
  n=$(grep -nF -- "$line" "$log" | awk -F: -v at="$at" '$1 > at { print $1; exit }')
  [ -n "$n" ] || fail "log line '$line' missing or out of order"
  at=$n
done
pgrep -f "$data/game.exe" >/dev/null && fail "a game.exe process is left"
echo "PASS"
