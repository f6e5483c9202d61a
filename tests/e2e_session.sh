# e2e_session.sh -- what every end-to-end test under Wine starts from, sourced by them: a fresh
# copy of a Wine prefix (made once as WORKDIR/template-prefix) on an Xvfb display of the test's
# own, so that no other test's window can cover its windows or take its clicks; both are gone
# when the test ends, with the program in $pid and a sound server pulse.sh started.
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES=d3dcompiler_43=n

pid= xvfb=
e2e_cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "${PULSE_PID:-}" ] && pulse_stop
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$WINEPREFIX"
}

# e2e_session WORKDIR WIDTHxHEIGHT: the display (its screen that size) and the prefix
# WORKDIR/prefix; exits the test when there is no display.
e2e_session() {
  local work=$1
  export WINEPREFIX=$work/prefix
  trap e2e_cleanup EXIT
  trap 'exit 1' INT TERM HUP
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "$2x24" -nolisten tcp 3>"$work/display" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "FAIL: no Xvfb"; exit 1; }
  export DISPLAY=:$(head -1 "$work/display")
  "$(dirname "${BASH_SOURCE[0]}")/../scripts/wine-prefix" "$work/template-prefix"
  rm -rf "$WINEPREFIX"
  cp -a "$work/template-prefix" "$WINEPREFIX"
  wineserver -p0 </dev/null >/dev/null 2>&1
}

# What the tests share while a session runs. A failure names fail_tag when set and shows the end
# of the program's log, $log; W is the window looked at, and a log line is waited for
# wait_seconds (15 unless set).
log=
fail() {
  echo "FAIL${fail_tag:+ ($fail_tag)}: $*"
  [ -n "$log" ] && [ -f "$log" ] && grep -v '^ALSA\|XGetInputFocus' "$log" | tail -40 | sed 's/^/  log: /'
  exit 1
}
geometry() { eval "$(xdotool getwindowgeometry --shell "$W")"; }
shoot() { import -window root "$work/$1.png" 2>/dev/null || fail "no screenshot"; }
lines() { grep -c -F -- "$1" "$log"; }
# wait_lines TEXT COUNT: until the log holds COUNT lines with TEXT.
wait_lines() {
  for _ in $(seq $((${wait_seconds:-15} * 10))); do [ "$(lines "$1")" -ge "$2" ] && return 0; sleep 0.1; done
  fail "no log line '$1' (want $2, have $(lines "$1"))"
}

# e2e_start_launcher DATA LOG: prelude.exe of the data folder DATA started in the test's $work,
# its output in LOG; sets pid, and L to its window once that shows (empty when none came in 30 s).
e2e_start_launcher() {
  (cd "$work" && exec wine "$1/prelude.exe" >"$2" 2>&1) &
  pid=$!
  L=
  for _ in $(seq 150); do
    L=$(xdotool search --name '^Velmora Launcher$' 2>/dev/null | head -1)
    [ -n "$L" ] && return 0
    sleep 0.2
  done
}
