#!/bin/bash
# e2e.sh -- the launcher end to end: prelude.exe in a fresh Wine prefix under its own Xvfb,
# driven with xdotool, checked by screenshots, the registry and a stand-in game.exe.
# Usage: e2e.sh PRELUDE.exe FONT.tga STANDIN_GAME.exe WORKDIR
set -u
prelude=$(readlink -f "$1") font=$(readlink -f "$2") game=$(readlink -f "$3")
mkdir -p "$4" && work=$(cd "$4" && pwd)
here=$(dirname "$(readlink -f "$0")")
screen="/usr/bin/python3 $here/e2e_screen.py"
export E2E_FONT=$font # the layout unit follows its cell height

. "$here/../e2e_session.sh"
e2e_session "$work" 1280x720 # a fresh registry each run, without the first start's cost
rm -rf "$work/run"
# A data folder whose name has a space and reads like one of the game's options.
data="$work/run/Velmora Games -gfx-low"
mkdir -p "$data"
cp "$prelude" "$font" "$data/"

fail() { echo "FAIL: $*"; [ -f "$work/prelude.log" ] && sed 's/^/  log: /' "$work/prelude.log"; exit 1; }

key='HKCU\Software\Korvath Games\Velmora'

# Starts the launcher, waits for its window and first picture; sets W X Y WIDTH HEIGHT.
start_launcher() {
  (cd "$work" && exec wine "$data/prelude.exe" >"$work/prelude.log" 2>&1) &
  pid=$!
  W=
  for _ in $(seq 150); do
    W=$(xdotool search --name '^Velmora Launcher$' 2>/dev/null | head -1)
    [ -n "$W" ] && break
    kill -0 "$pid" 2>/dev/null || fail "launcher exited before its window showed"
    sleep 0.2
  done
  [ -n "$W" ] || fail "no launcher window"
  local seen="no screenshot"
  for _ in $(seq 50); do
    # Read again each time: a window that has just appeared may still be placed and sized.
    eval "$(xdotool getwindowgeometry --shell "$W")"
    read -r bx by < <($screen point background "$WIDTH" "$HEIGHT")
    xdotool mousemove --window "$W" "$bx" "$by"
    import -window root "$work/shot.png" 2>/dev/null &&
      seen=$(/usr/bin/python3 -c "from PIL import Image; print('%02X%02X%02X' % Image.open('$work/shot.png').convert('RGB').getpixel(($X + $bx, $Y + $by)))") &&
      [ "$seen" = 222222 ] && return 0
    sleep 0.2
  done
  fail "the screen was never painted: $seen at ($((X + bx)), $((Y + by))) of the ${WIDTH}x${HEIGHT} window" \
    "at ($X, $Y), now $(xdotool getwindowgeometry "$W" 2>&1 | tr -s '\n ' ' '); last screenshot $work/shot.png"
}

click_on() {
  read -r cx cy < <($screen point "$1" "$WIDTH" "$HEIGHT")
  xdotool mousemove --window "$W" "$cx" "$cy" click 1
}

wait_exit() {
  for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid"; rc=$?; pid=; return 0; }
    sleep 0.1
  done
  fail "launcher did not exit"
}

# The screen matches STATE, retried while the launcher catches up with the input.
expect_screen() {
  for _ in $(seq 25); do
    import -window root "$work/shot.png" && $screen check "$work/shot.png" "$X" "$Y" "$WIDTH" "$HEIGHT" "$1" >/dev/null && return 0
    sleep 0.2
  done
  $screen check "$work/shot.png" "$X" "$Y" "$WIDTH" "$HEIGHT" "$1"
  fail "screen: $1"
}

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# 1. Fresh prefix: the defaults on screen; idle without spinning a core; options change the
# screen; closing the window saves nothing.
start_launcher
echo "window ${WIDTH}x${HEIGHT} at ($X, $Y)"
lpid=$(xdotool getwindowpid "$W")
t0=$(cpu_ticks "$lpid")
sleep 2
t1=$(cpu_ticks "$lpid")
echo "idle launcher: $((t1 - t0)) of $((2 * $(getconf CLK_TCK))) clock ticks in 2 s"
[ $((t1 - t0)) -lt "$(getconf CLK_TCK)" ] || fail "the idle launcher keeps a core busy"
expect_screen defaults
click_on fullscreen
expect_screen fullscreen-hovered
click_on quality-low
expect_screen low-quality
xdotool key --window "$W" alt+F4
wait_exit
[ "$rc" = 0 ] || fail "closed launcher exited with $rc"
grep -q "closed all systems" "$work/prelude.log" || fail "no shutdown in the log"
wine reg query "$key" >/dev/null 2>&1 && fail "closing the window wrote settings"

# 2. Options, then Start: the settings are saved and the game starts from the data folder.
cp "$game" "$data/game.exe"
start_launcher
click_on fullscreen
click_on land0
click_on start
wait_exit
[ "$rc" = 0 ] || fail "launcher exited with $rc after Start"
for _ in $(seq 300); do [ -f "$data/started.txt" ] && break; sleep 0.1; done
[ -f "$data/started.txt" ] || fail "the game was not started"
sleep 0.2
started=$(tr -d '\r' <"$data/started.txt")
echo "$started"
folder=$(echo "$started" | sed -n 's/^folder=//p')
case "$folder" in *'\Velmora Games -gfx-low\') ;; *) fail "game ran from '$folder'" ;; esac
echo "$started" | grep -qx "argc=1" || fail "the game got arguments"
echo "$started" | grep -qxF "argv[0]=${folder}game.exe" || fail "argv[0] is not the game's path"
settings=$(wine reg query "$key" 2>/dev/null | tr -d '\r')
echo "$settings"
echo "$settings" | grep -Eq 'flags +REG_DWORD +0xd$' || fail "flags (want fullscreen, vsync, object shadows)"
echo "$settings" | grep -Eq 'land_shadows +REG_DWORD +0x0$' || fail "land_shadows"
echo "$settings" | grep -Eq 'gfx_quality +REG_SZ +high$' || fail "gfx_quality"
echo "PASS"
